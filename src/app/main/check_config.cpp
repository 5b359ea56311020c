// Refuses at build time a deployment file that the program would refuse at start-up, naming the
// first bad field (never a secret's value).
#include "core/config/app_config.h"

#include <QFile>

#include <cstdio>
#include <stdexcept>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmo-check-config DEPLOYMENT_FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    try {
        (void)velmo::core::AppConfig::fromJson(file.readAll());
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
