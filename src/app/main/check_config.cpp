// Refuses at build time a deployment file that the program would refuse at start-up, naming the
// first bad field (never a secret's value). The development deployment (the stand-in's signing
// key, loopback services) passes only with --development: it must never reach employees.
#include "core/config/app_config.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <stdexcept>

int main(int argc, char* argv[]) {
    const bool development = argc == 3 && std::strcmp(argv[1], "--development") == 0;
    if (argc != 2 && !development) {
        std::fprintf(stderr, "usage: velmo-check-config [--development] DEPLOYMENT_FILE\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return 1;
    }
    try {
        const auto config = velmo::core::AppConfig::fromJson(file.readAll());
        if (!development && config.isDevelopment()) {
            std::fprintf(stderr,
                         "%s: the development deployment (%s); a company build needs its own "
                         "file, and only --development accepts this one\n",
                         path, config.developmentReason().toLocal8Bit().constData());
            return 1;
        }
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s: %s\n", path, error.what());
        return 1;
    }
    return 0;
}
