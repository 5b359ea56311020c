# Runs during `cmake --install` on Windows (deploy/windows/CMakeLists.txt includes it): puts beside
# velmo.exe what it loads at run time. Given VELMO_WINDEPLOYQT, VELMO_DEBUG and VELMO_LIBRARY_DIRS.
set(velmo_exe "${CMAKE_INSTALL_PREFIX}/velmo.exe")

# Qt's libraries and plugins (platforms/, styles/, tls/, imageformats/ ...), as windeployqt lays
# them out. Software OpenGL and the Direct3D shader compiler serve Qt Quick and OpenGL only; the
# program draws with widgets. Qt's own translations: the program speaks English only.
if(VELMO_DEBUG)
    set(velmo_qt_build --debug)
else()
    set(velmo_qt_build --release)
endif()
execute_process(
    COMMAND "${VELMO_WINDEPLOYQT}" ${velmo_qt_build} --no-compiler-runtime --no-translations
        --no-system-d3d-compiler --no-opengl-sw "${velmo_exe}"
    COMMAND_ERROR_IS_FATAL ANY)
# TLS through Schannel alone: windeployqt places every TLS plugin Qt has (the certificate-only
# one, OpenSSL's where Qt was built with it), and the first one Qt finds may be used.
file(GLOB velmo_tls_plugins "${CMAKE_INSTALL_PREFIX}/tls/*.dll")
foreach(velmo_plugin IN LISTS velmo_tls_plugins)
    get_filename_component(velmo_name "${velmo_plugin}" NAME)
    if(NOT velmo_name MATCHES "^qschannelbackendd?\\.dll$")
        file(REMOVE "${velmo_plugin}")
    endif()
endforeach()

# windeployqt places Qt's own libraries only. QtKeychain, QCoro and the libraries Qt itself was
# built with are found from the program and from every plugin windeployqt placed.
file(GLOB_RECURSE velmo_libraries "${CMAKE_INSTALL_PREFIX}/*.dll")
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${velmo_exe}"
    LIBRARIES ${velmo_libraries}
    DIRECTORIES ${VELMO_LIBRARY_DIRS}
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    POST_EXCLUDE_REGEXES "^[A-Za-z]:[/\\\\][Ww][Ii][Nn][Dd][Oo][Ww][Ss][/\\\\]"
    RESOLVED_DEPENDENCIES_VAR velmo_resolved
    UNRESOLVED_DEPENDENCIES_VAR velmo_unresolved)
if(velmo_unresolved)
    message(FATAL_ERROR "Velmo would not start: it or a Qt plugin needs ${velmo_unresolved}, "
        "which is in none of ${VELMO_LIBRARY_DIRS} nor in Windows")
endif()
foreach(velmo_library IN LISTS velmo_resolved)
    get_filename_component(velmo_name "${velmo_library}" NAME)
    if(NOT EXISTS "${CMAKE_INSTALL_PREFIX}/${velmo_name}")
        file(INSTALL "${velmo_library}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
    endif()
endforeach()

set(VELMO_SHIPPED_DIR "${CMAKE_INSTALL_PREFIX}")
include("${CMAKE_CURRENT_LIST_DIR}/check_tls_runtime.cmake")
