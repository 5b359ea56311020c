# Runs during `cmake --install` of the MinGW build (deploy/windows/CMakeLists.txt includes it):
# puts beside velmo.exe every library that it or a plugin placed beside it loads, found in
# VELMO_LIBRARY_DIRS, read from their import tables with VELMO_OBJDUMP. What none of those folders
# has must be part of Windows: Wine's own copies of the system libraries say which names those are.
set(velmo_exe "${CMAKE_INSTALL_PREFIX}/velmo.exe")

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM "windows+pe")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL "objdump")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${VELMO_OBJDUMP}")

file(GLOB_RECURSE velmo_plugins "${CMAKE_INSTALL_PREFIX}/*/*.dll")
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${velmo_exe}"
    LIBRARIES ${velmo_plugins}
    DIRECTORIES ${VELMO_LIBRARY_DIRS}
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
    if(NOT velmo_lower IN_LIST velmo_system_libraries)
        list(APPEND velmo_missing "${velmo_name}")
    endif()
endforeach()
if(velmo_missing)
    message(FATAL_ERROR "Velmo would not start: it or a Qt plugin needs ${velmo_missing}, "
        "which is in none of ${VELMO_LIBRARY_DIRS} nor in Windows")
endif()

foreach(velmo_library IN LISTS velmo_resolved)
    file(INSTALL "${velmo_library}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
endforeach()
