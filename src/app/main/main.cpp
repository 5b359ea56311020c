// Velmo Desktop entry point.
#include "app/main/main_common.h"
#include "app/main/process_start.h"

int main(int argc, char* argv[]) {
    velmo::app::prepareProcess();
    return velmo::app::runApplication(argc, argv, QStringLiteral(VELMO_VERSION),
                                      QStringLiteral(VELMO_BUILD_NUMBER));
}
