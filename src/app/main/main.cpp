// Velmo Desktop entry point.
#include "app/main/main_common.h"

int main(int argc, char* argv[]) {
    return velmo::app::runApplication(argc, argv, QStringLiteral(VELMO_VERSION),
                                      QStringLiteral(VELMO_BUILD_NUMBER));
}
