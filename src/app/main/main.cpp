// Velmo Desktop entry point: sets up the application object and runs the start-up sequence.
#include "app/app_window.h"
#include "app/main/main_common.h"

#include <QApplication>
#include <QCoroTask>
#include <QDebug>
#include <QTimer>

namespace {

QCoro::Task<void> start(QApplication& application, std::unique_ptr<velmo::app::AppWindow>& window) {
    try {
        window = co_await velmo::app::mainCommon(application);
    } catch (const std::exception& error) {
        qCritical().noquote() << "Velmo could not start:" << error.what();
        QTimer::singleShot(0, &application, [] { QCoreApplication::exit(1); });
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmo"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    application.setProperty("buildNumber", QStringLiteral(VELMO_BUILD_NUMBER));

    std::unique_ptr<velmo::app::AppWindow> window;
    [[maybe_unused]] auto started = start(application, window);
    const int code = QApplication::exec();
    window.reset();
    return code;
}
