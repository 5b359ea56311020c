// A program that claims the single instance under the key in argv[1] and prints its role:
// "primary", "secondary" or "failed". A primary prints "activated" when a later start hands
// over to it, and then ends.
#include "app/main/single_instance.h"

#include <QCoreApplication>

#include <cstdio>

using velmo::app::SingleInstance;

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fputs("usage: single_instance_probe KEY\n", stderr);
        return 2;
    }
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    const auto say = [](const char* word) {
        std::puts(word);
        std::fflush(stdout);
    };
    switch (instance.claim(std::chrono::milliseconds(2000))) {
        case SingleInstance::Role::secondary:
            say("secondary");
            return 0;
        case SingleInstance::Role::failed:
            say("failed");
            return 1;
        case SingleInstance::Role::primary:
            break;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &application, [&] {
        say("activated");
        QCoreApplication::quit();
    });
    say("primary");
    return QCoreApplication::exec();
}
