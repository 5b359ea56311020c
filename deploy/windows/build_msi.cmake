# Builds the Velmo MSI from a folder laid out as the program installs (velmo.exe at its top):
#   cmake -DSTAGE_DIR=<folder> -DVERSION=<x.y.z> -DOUTPUT=<file.msi> [-DTOOLSET=wixl|wix]
#         [-DWORK_DIR=<folder>] -P build_msi.cmake
# It lists every file of the folder in payload.wxs beside velmo.wxs's own entries, then runs wixl
# (Linux) or the WiX Toolset 3 (candle and light, Windows). TOOLSET defaults to wix on Windows.
cmake_minimum_required(VERSION 3.25)

foreach(required STAGE_DIR VERSION OUTPUT)
    if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
        message(FATAL_ERROR "build_msi: ${required} is not set")
    endif()
endforeach()
if(NOT DEFINED TOOLSET)
    if(CMAKE_HOST_WIN32)
        set(TOOLSET wix)
    else()
        set(TOOLSET wixl)
    endif()
endif()
get_filename_component(STAGE_DIR "${STAGE_DIR}" ABSOLUTE)
get_filename_component(OUTPUT "${OUTPUT}" ABSOLUTE)
if(NOT DEFINED WORK_DIR)
    get_filename_component(WORK_DIR "${OUTPUT}" DIRECTORY)
    set(WORK_DIR "${WORK_DIR}/msi-work")
endif()

# Windows Installer compares major.minor.build, at most 255.255.65535.
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" OR CMAKE_MATCH_1 GREATER 255
        OR CMAKE_MATCH_2 GREATER 255 OR CMAKE_MATCH_3 GREATER 65535)
    message(FATAL_ERROR "build_msi: ${VERSION} is not a package version (major.minor.build, "
        "at most 255.255.65535)")
endif()
if(NOT EXISTS "${STAGE_DIR}/velmo.exe")
    message(FATAL_ERROR "build_msi: ${STAGE_DIR} has no velmo.exe")
endif()

function(xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REPLACE "\"" "&quot;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Identifiers from the path inside the folder: the same file keeps its identifiers (and with them
# its component's GUID) from one version to the next.
function(msi_id out kind path)
    string(SHA1 hash "${path}")
    string(SUBSTRING "${hash}" 0 24 hash)
    set(${out} "${kind}${hash}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${STAGE_DIR}" "${STAGE_DIR}/*")
list(REMOVE_ITEM files velmo.exe)  # velmo.wxs declares it, with the shortcut
list(SORT files)

# Every folder that holds a file, with the folders above it.
set(folders "")
foreach(file IN LISTS files)
    get_filename_component(parent "${file}" DIRECTORY)
    while(NOT parent STREQUAL "")
        list(APPEND folders "${parent}")
        get_filename_component(parent "${parent}" DIRECTORY)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES folders)
list(SORT folders)

# The files of one folder, then its subfolders, nested as the folder is ("" is the top).
set(components "")
function(write_folder out folder indent)
    set(xml "")
    foreach(file IN LISTS files)
        get_filename_component(parent "${file}" DIRECTORY)
        if(parent STREQUAL folder)
            get_filename_component(name "${file}" NAME)
            msi_id(component c "${file}")
            msi_id(file_id f "${file}")
            xml_escape(name_xml "${name}")
            xml_escape(source_xml "${file}")
            string(APPEND xml "${indent}<Component Id=\"${component}\" Guid=\"*\" Win64=\"yes\">\n"
                "${indent}  <File Id=\"${file_id}\" Name=\"${name_xml}\" "
                "Source=\"$(var.StageDir)/${source_xml}\" KeyPath=\"yes\"/>\n"
                "${indent}</Component>\n")
            list(APPEND components "${component}")
        endif()
    endforeach()
    foreach(child IN LISTS folders)
        get_filename_component(parent "${child}" DIRECTORY)
        if(parent STREQUAL folder)
            get_filename_component(name "${child}" NAME)
            msi_id(dir_id d "${child}")
            xml_escape(name_xml "${name}")
            write_folder(inner "${child}" "${indent}  ")
            string(APPEND xml "${indent}<Directory Id=\"${dir_id}\" Name=\"${name_xml}\">\n"
                "${inner}${indent}</Directory>\n")
        endif()
    endforeach()
    set(${out} "${xml}" PARENT_SCOPE)
    set(components "${components}" PARENT_SCOPE)
endfunction()

write_folder(tree "" "      ")
set(refs "")
foreach(component IN LISTS components)
    string(APPEND refs "      <ComponentRef Id=\"${component}\"/>\n")
endforeach()
file(MAKE_DIRECTORY "${WORK_DIR}")
set(payload "${WORK_DIR}/payload.wxs")
file(WRITE "${payload}" "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<!-- Written by build_msi.cmake from ${STAGE_DIR}. -->
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Fragment>
    <DirectoryRef Id=\"INSTALLDIR\">
${tree}    </DirectoryRef>
    <ComponentGroup Id=\"VelmoRuntime\">
${refs}    </ComponentGroup>
  </Fragment>
</Wix>
")

set(product "${CMAKE_CURRENT_LIST_DIR}/velmo.wxs")
if(TOOLSET STREQUAL "wixl")
    find_program(WIXL wixl REQUIRED)
    # wixl looks for sources below its working folder only and refuses absolute paths: it runs
    # in / and gets the paths from there.
    string(REGEX REPLACE "^/" "" stage_from_root "${STAGE_DIR}")
    string(REGEX REPLACE "^/" "" deploy_from_root "${CMAKE_CURRENT_LIST_DIR}")
    execute_process(
        COMMAND "${WIXL}" --arch x64 -D "Version=${VERSION}" -D "StageDir=${stage_from_root}"
            -D "DeployDir=${deploy_from_root}" -D Toolset=wixl -o "${OUTPUT}" "${product}"
            "${payload}"
        WORKING_DIRECTORY /
        COMMAND_ERROR_IS_FATAL ANY)
    # The feature condition velmo.wxs gives the WiX Toolset: start at log-in stays off after an
    # upgrade when the employee turned it off.
    find_program(MSIBUILD msibuild REQUIRED)
    execute_process(
        COMMAND "${MSIBUILD}" "${OUTPUT}" -q
            "CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` SHORT NOT NULL, `Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)"
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(
        COMMAND "${MSIBUILD}" "${OUTPUT}" -q
            "INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) VALUES ('RunAtLogOn', 0, 'STARTATLOGIN = \"false\"')"
        COMMAND_ERROR_IS_FATAL ANY)
elseif(TOOLSET STREQUAL "wix")
    find_program(CANDLE candle HINTS "$ENV{WIX}/bin" REQUIRED)
    find_program(LIGHT light HINTS "$ENV{WIX}/bin" REQUIRED)
    execute_process(
        COMMAND "${CANDLE}" -nologo -arch x64 "-dVersion=${VERSION}" "-dStageDir=${STAGE_DIR}"
            "-dDeployDir=${CMAKE_CURRENT_LIST_DIR}" -dToolset=wix -out "${WORK_DIR}/" "${product}" "${payload}"
        COMMAND_ERROR_IS_FATAL ANY)
    # light also runs the installer's own consistency checks (ICE validation).
    execute_process(
        COMMAND "${LIGHT}" -nologo -out "${OUTPUT}" "${WORK_DIR}/velmo.wixobj"
            "${WORK_DIR}/payload.wixobj"
        COMMAND_ERROR_IS_FATAL ANY)
else()
    message(FATAL_ERROR "build_msi: TOOLSET is wixl or wix, not ${TOOLSET}")
endif()
message(STATUS "build_msi: ${OUTPUT} (Velmo ${VERSION}, ${TOOLSET})")
