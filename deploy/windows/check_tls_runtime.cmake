# Fails when a folder that ships (VELMO_SHIPPED_DIR: the install step's, the MSI's stage) holds an
# OpenSSL library or a Qt TLS plugin other than Schannel's. OpenSSL reads openssl.cnf from the
# folder compiled into it, which on Windows any user may create (vcpkg's build folder), and a
# "module =" line there loads a library into every Velmo; Qt prefers OpenSSL when its plugin is
# there. Both install steps include this; `cmake -DVELMO_SHIPPED_DIR=<folder> -P` checks a folder.
if(NOT IS_DIRECTORY "${VELMO_SHIPPED_DIR}")
    message(FATAL_ERROR "No folder to check: '${VELMO_SHIPPED_DIR}'")
endif()
file(GLOB_RECURSE velmo_shipped LIST_DIRECTORIES false RELATIVE "${VELMO_SHIPPED_DIR}"
    "${VELMO_SHIPPED_DIR}/*")
set(velmo_refused "")
foreach(velmo_file IN LISTS velmo_shipped)
    string(TOLOWER "${velmo_file}" velmo_lower)
    get_filename_component(velmo_name "${velmo_lower}" NAME)
    get_filename_component(velmo_folder "${velmo_lower}" DIRECTORY)
    if(NOT velmo_name MATCHES "\\.dll$")
        continue()
    endif()
    # OpenSSL 1.1 and 3 (libssl-3-x64.dll, libcrypto-1_1.dll) and 1.0's names.
    if(velmo_name MATCHES "^(libssl|libcrypto|ssleay32|libeay32)")
        list(APPEND velmo_refused "${velmo_file}")
    elseif(velmo_folder MATCHES "(^|/)tls$" AND NOT velmo_name MATCHES "^qschannelbackendd?\\.dll$")
        list(APPEND velmo_refused "${velmo_file}")
    endif()
endforeach()
if(velmo_refused)
    list(JOIN velmo_refused ", " velmo_refused)
    message(FATAL_ERROR "Velmo ships with Schannel as its only TLS; ${VELMO_SHIPPED_DIR} also "
        "holds ${velmo_refused}. Build Qt without OpenSSL (vcpkg.json, scripts/windows-deps).")
endif()
