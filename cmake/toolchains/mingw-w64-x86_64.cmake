# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix thread model, which has
# std::mutex) and running the results under Wine. VELMO_WINDOWS_DEPS (cache or environment) names
# the folder scripts/windows-deps installed Qt, QCoro, QtKeychain and libsodium into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMO_MINGW_TRIPLE}-windres)

if(NOT VELMO_WINDOWS_DEPS AND DEFINED ENV{VELMO_WINDOWS_DEPS})
    set(VELMO_WINDOWS_DEPS "$ENV{VELMO_WINDOWS_DEPS}")
endif()
# try_compile projects inherit the folder through this list.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMO_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${VELMO_MINGW_TRIPLE})
if(VELMO_WINDOWS_DEPS)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${VELMO_WINDOWS_DEPS}")
    list(APPEND CMAKE_PREFIX_PATH "${VELMO_WINDOWS_DEPS}")
    # pkg-config reads only the Windows libraries' .pc files, never the host's.
    set(ENV{PKG_CONFIG_LIBDIR} "${VELMO_WINDOWS_DEPS}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Qt's host tools (moc, rcc, uic) are the Linux ones of the same version.
# Debian keeps their CMake packages under the multiarch folder.
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr)
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR AND EXISTS /usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()

# Test programs and build-time tools run under Wine, with the libraries above on their path.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env "VELMO_WINDOWS_DEPS=${VELMO_WINDOWS_DEPS}"
    "${CMAKE_CURRENT_LIST_DIR}/wine-run")
