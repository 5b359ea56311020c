# Runs during `cmake --install` of the MinGW build (deploy/windows/CMakeLists.txt includes it):
# puts beside velmo.exe every library that it or a plugin placed beside it loads, found in
# VELMO_LIBRARY_DIRS, read from their import tables with VELMO_OBJDUMP. What none of those folders
# has must be part of Windows: Wine's own copies of the system libraries say which names those are.
set(velmo_exe "${CMAKE_INSTALL_PREFIX}/velmo.exe")

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM "windows+pe")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL "objdump")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${VELMO_OBJDUMP}")

# The lookup asks for each library by its lower-case name, as Windows knows no case in names;
# this file system does, so it looks through a folder of lower-case links to the libraries.
file(REMOVE_RECURSE "${VELMO_NAMES_DIR}")
file(MAKE_DIRECTORY "${VELMO_NAMES_DIR}")
foreach(velmo_dir IN LISTS VELMO_LIBRARY_DIRS)
    file(GLOB velmo_libraries LIST_DIRECTORIES false "${velmo_dir}/*.dll")
    foreach(velmo_library IN LISTS velmo_libraries)
        get_filename_component(velmo_name "${velmo_library}" NAME)
        string(TOLOWER "${velmo_name}" velmo_name)
        if(NOT EXISTS "${VELMO_NAMES_DIR}/${velmo_name}")
            file(CREATE_LINK "${velmo_library}" "${VELMO_NAMES_DIR}/${velmo_name}" SYMBOLIC)
        endif()
    endforeach()
endforeach()

file(GLOB_RECURSE velmo_plugins "${CMAKE_INSTALL_PREFIX}/*/*.dll")
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${velmo_exe}"
    LIBRARIES ${velmo_plugins}
    DIRECTORIES "${VELMO_NAMES_DIR}"
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    RESOLVED_DEPENDENCIES_VAR velmo_resolved
    UNRESOLVED_DEPENDENCIES_VAR velmo_unresolved)

file(GLOB velmo_system_libraries LIST_DIRECTORIES false
    /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll)
list(TRANSFORM velmo_system_libraries REPLACE ".*/" "")
list(TRANSFORM velmo_system_libraries TOLOWER)
set(velmo_missing "")
foreach(velmo_name IN LISTS velmo_unresolved)
    string(TOLOWER "${velmo_name}" velmo_lower)
    # list(FIND), not if(IN_LIST): the install script runs without the project's policies.
    list(FIND velmo_system_libraries "${velmo_lower}" velmo_index)
    if(velmo_index EQUAL -1)
        list(APPEND velmo_missing "${velmo_name}")
    endif()
endforeach()
if(velmo_missing)
    message(FATAL_ERROR "Velmo would not start: it or a Qt plugin needs ${velmo_missing}, "
        "which is in none of ${VELMO_LIBRARY_DIRS} nor in Windows")
endif()

foreach(velmo_library IN LISTS velmo_resolved)
    # The library itself, by its own name.
    file(REAL_PATH "${velmo_library}" velmo_library)
    file(INSTALL "${velmo_library}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
endforeach()

set(VELMO_SHIPPED_DIR "${CMAKE_INSTALL_PREFIX}")
include("${CMAKE_CURRENT_LIST_DIR}/check_tls_runtime.cmake")
