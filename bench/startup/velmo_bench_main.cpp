// Velmo as the start-up benchmark runs it: the shipped program's start-up and deployment file,
// with a probe that reports the moments the employee sees (see startup_probe.h) and, on the
// commands below read from standard input, the clicks an employee would make. Only this program
// reads them; the shipped velmo has neither the probe nor the commands.
//
//   sign-in   presses "Sign in with Google" (the browser is the benchmark's shim), waits for
//             General to say "connected", opens My devices once and goes back to General:
//             reports "connected", "devices" and "ready".
// It reports "home" when it starts signed in (a session left stored by an earlier run).
//
//   sign-out  signs out as the employee's menu does, reports "signed-out" on the sign-in page
//             (so the next run starts there again) and quits.
#include "app/main/main_common.h"
#include "core/async/tasks.h"
#include "core/di/service_locator.h"
#include "core/localization/app_localization.h"
#include "core/platform/window/app_controls.h"
#include "domain/auth/use_cases/auth_use_cases.h"
#include "navigation/app_router.h"
#include "startup_probe.h"
#include "ui_kit/gesture_area/gesture_area.h"

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>

#include <cstdio>

namespace {

using velmo::bench::StartupProbe;
using namespace Qt::StringLiterals;

StartupProbe::Match named(const QString& name) {
    return [name](QWidget* widget) { return widget->objectName() == name; };
}

StartupProbe::Match statusSays(const char* key) {
    return [key](QWidget* widget) {
        auto* label = qobject_cast<QLabel*>(widget);
        return label && label->objectName() == u"connectionStatusTitle"_s &&
               label->text() == velmo::core::AppLocalization::translate(key);
    };
}

// Presses the visible clickable element with that object or accessible name, as Enter would.
bool press(const QString& name) {
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* area = qobject_cast<velmo::ui_kit::GestureArea*>(widget);
        if (area && area->isVisible() &&
            (area->objectName() == name || area->accessibleName() == name)) {
            area->activate();
            return true;
        }
    }
    std::fprintf(stderr, "velmo-bench: nothing to press named \"%s\"\n", qPrintable(name));
    return false;
}

QCoro::Task<void> signOut() {
    auto& locator = velmo::core::getIt();
    auto logOut = locator.get<velmo::domain::LogOutUseCase>();
    co_await logOut->execute(velmo::domain::noParams);
    auto router = locator.get<velmo::navigation::AppRouter>();
    co_await router->goToNonAuthZone();
}

class Driver final : public QObject {
public:
    explicit Driver(QObject* parent)
        : QObject(parent), _probe(this), _commands(STDIN_FILENO, QSocketNotifier::Read, this) {
        _probe.watch("frame", velmo::bench::anyWindow());
        _probe.watch("sign-in", named(u"googleAuthButton"_s));
        // A session left in the credential store by an earlier run opens home instead.
        _probe.watch("home", named(u"headerItem"_s));
        connect(&_commands, &QSocketNotifier::activated, this, &Driver::readCommand);
    }

private:
    void readCommand() {
        char line[64] = {};
        const ssize_t size = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (size <= 0) {
            _commands.setEnabled(false);
            return;
        }
        const QByteArray command = QByteArray(line, static_cast<int>(size)).trimmed();
        if (command == "sign-in") {
            signIn();
        } else if (command == "sign-out") {
            leave();
        }
    }

    void signIn() {
        const char* connected = "generalScreen.connectedToTheServer";
        _probe.watch("connected", statusSays(connected), [this, connected] {
            _probe.watch("devices", named(u"deviceName"_s), [this, connected] {
                _probe.watch("ready", statusSays(connected));
                press(velmo::core::AppLocalization::translate("sideBar.general"));
            });
            press(velmo::core::AppLocalization::translate("sideBar.myDevices"));
        });
        press(u"googleAuthButton"_s);
    }

    void leave() {
        _probe.watch("signed-out", named(u"googleAuthButton"_s),
                     [] { velmo::core::getIt().get<velmo::core::AppControls>()->quit(); });
        velmo::core::runDetached(signOut(), "benchmark sign-out");
    }

    StartupProbe _probe;
    QSocketNotifier _commands;
};

}  // namespace

int main(int argc, char* argv[]) {
    // The driver belongs to the application, which is made inside runApplication.
    return velmo::app::runApplication(argc, argv, QStringLiteral(VELMO_VERSION),
                                      QStringLiteral(VELMO_BUILD_NUMBER), [] { new Driver(qApp); });
}
