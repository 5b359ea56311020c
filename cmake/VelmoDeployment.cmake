# The development deployment file (the stand-in's release-signing key, whose private half is in
# the repository, and services on loopback, where any user of the computer may listen first) is
# for the demo and the tests. A build for distribution and the package refuse it.
set(VELMO_STAND_IN_UPDATE_KEY "HdmTMqA55Aef7GKbtqFqoi+1Y2MMOMJMHY4t58TPyTk=")

# Sets `out` to why `file` is the development deployment, or to "" when it is not.
function(velmo_development_reason file out)
    file(READ "${file}" json)
    set(reason "")
    string(JSON key ERROR_VARIABLE missing GET "${json}" updatePublicKey)
    if(NOT missing AND key STREQUAL VELMO_STAND_IN_UPDATE_KEY)
        set(reason "its updatePublicKey is the stand-in's release-signing key")
    endif()
    foreach(field backendBaseUrl keycloakBaseUrl updateFeedBaseUrl googleAuthorizationEndpoint
            googleTokenEndpoint)
        string(JSON url ERROR_VARIABLE missing GET "${json}" ${field})
        if(NOT reason AND NOT missing AND
           url MATCHES "^[A-Za-z]+://(127\\.[0-9.]+|localhost|\\[::1\\])([:/]|$)")
            set(reason "its ${field} is a loopback address")
        endif()
    endforeach()
    set(${out} "${reason}" PARENT_SCOPE)
endfunction()

function(velmo_refuse_development_deployment file what)
    velmo_development_reason("${file}" reason)
    if(reason)
        message(FATAL_ERROR "${what} needs the company's deployment file, but ${file} is the "
            "development one (${reason}). Set VELMO_DEPLOY_CONFIG to the company's file "
            "(deploy/app_config.company.json is its template).")
    endif()
endfunction()
