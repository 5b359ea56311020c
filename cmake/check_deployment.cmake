# cmake -DVELMO_DEPLOY_CONFIG=<file> -DWHAT=<what is built> -P check_deployment.cmake
# Fails when the file is the development deployment; the package's build runs it first.
include("${CMAKE_CURRENT_LIST_DIR}/VelmoDeployment.cmake")
velmo_refuse_development_deployment("${VELMO_DEPLOY_CONFIG}" "${WHAT}")
