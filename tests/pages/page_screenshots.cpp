// Draws the pages offscreen with fake services and saves each as a PNG in the given folder.
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "core/exception/app_exception.h"
#include "core/localization/app_localization.h"
#include "core/platform/device_info/platform_info.h"
#include "core_ui/footer/app_footer_widget.h"
#include "domain/connection/use_cases/observe_connection_data_use_case.h"
#include "general/general_fixture.h"
#include "page_fakes.h"
#include "pages/auth/sign_in_screen.h"
#include "pages/home/bloc/home_bloc.h"
#include "pages/home/home_screen.h"
#include "pages/my_devices/my_devices_screen.h"
#include "pages/splash/splash_screen.h"
#include "theme/app_theme.h"
#include "ui_kit/gesture_area/gesture_area.h"
#include "ui_kit/menu/menu_wrapper.h"
#include "ui_kit/side_bar/app_side_bar.h"
#include "ui_kit/side_bar/side_bar_list_item.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

using namespace velmo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Drives the real pages through one scripted run over fake repositories and grabs the window, or
// one page of it, after each step. The use cases and page factories go into the global locator and
// the router first, because pages are built later, when their route or tab opens. After that the
// steps follow one rhythm: change a fake or a bloc, let the event loop run with settle, then save.
// The fakes keep what was changed, so later pictures depend on earlier steps and the order
// matters.
domain::User employee() {
    domain::User user;
    user.hrmId = 1042;
    user.firstName = u"Ann"_s;
    user.lastName = u"Whitaker"_s;
    user.email = u"ann.whitaker@corvane.example"_s;
    user.jobTitle = u"Product designer"_s;
    return user;
}

// Builds a new list on every call, so run can append copies to the repository's list without
// changing this source. The third serial number must stay equal to the one Workstation answers, or
// no row would be found to be this computer.
QList<domain::Device> devices() {
    // Fixed UTC times in February 2024, so the pictures do not change with the day of the run:
    // at(3, 8, 5) is 3 February, 08:05.
    const auto at = [](int day, int hour, int minute) {
        return QDateTime(QDate(2024, 2, day), QTime(hour, minute), QTimeZone::utc());
    };
    return {
        {1, u"ANN-LAPTOP"_s, u"PF3ABC12"_s, u"4C4C4544-0042"_s, u"ThinkPad T14 Gen 3"_s,
         core::OperatingSystem::windows, at(3, 8, 5), at(14, 16, 42), true},
        {2, u"Ann's MacBook"_s, u"C02XK1ZJMD6M"_s, std::nullopt, u"MacBook Pro 14\""_s,
         core::OperatingSystem::macos, at(5, 9, 30), at(12, 11, 3), false},
        {3, u"ann-workstation"_s, u"MXL9382KQ1"_s, std::nullopt, u"HP Z2 Tower G9"_s,
         core::OperatingSystem::linux, at(8, 14, 0), at(20, 7, 55), false},
    };
}

// The office connection: Wi-Fi, the server reached, the address located in Berlin.
class ConnectedOffice final : public domain::ConnectionRepository {
public:
    // The stream is seeded before anyone listens. The General page subscribes only once the home
    // page opens, and the replay stream hands it this picture then.
    ConnectedOffice()
        : _data(test::connectionPicture(core::ConnectivityReading::wifi,
                                        domain::ServerConnectionStatus::connected,
                                        test::berlinReport())) {}

    core::Stream<domain::DeviceConnectionData> observeConnectionData() override {
        return _data.stream();
    }
    // A retry changes nothing here: the data moves only when run calls show.
    void retryNow() override {}
    // The picture the pages see next.
    void show(const domain::DeviceConnectionData& picture) { _data.add(picture); }

private:
    core::ReplayStream<domain::DeviceConnectionData> _data;
};

// This computer is the workstation: its native host answers its serial number.
class Workstation final : public core::BasePlatformInfo {
public:
    // Answers the serial number alone, the same value as the third entry of devices(), so the
    // match rests on the serial.
    QCoro::Task<QVariantMap> getDeviceInfo() override {
        co_return QVariantMap{{u"serialNumber"_s, u"MXL9382KQ1"_s}};
    }
};

// Keeps the event loop running for the whole time, so timers, posted layouts and the fakes'
// coroutines can proceed. It waits for a time and not for a condition, so a step that takes longer
// needs a larger value.
void settle(int ms = 500) {
    QTest::qWait(ms);
}

}  // namespace

static int run(int argc, char** argv) {
    QApplication application(argc, argv);
    // Fixed version and build values, set before any widget is built, keep the pictures alike from
    // one build to the next.
    application.setApplicationVersion(u"1.4.0"_s);
    application.setProperty("buildNumber", u"27"_s);
    theme::installTheme(application);
    core::AppLocalization::initialize();
    // The folder is the first argument, decoded from the local encoding, or the current directory
    // without one. It must exist already: QDir does not create it, and saving into a missing
    // folder is reported as FAILED.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"."_s);

    auto& locator = core::getIt();
    auto log = std::make_shared<test::CallLog>();
    auto updates = std::make_shared<test::FakeUpdateRepository>(log);
    updates->supported = false;
    auto auth = std::make_shared<test::FakeAuthRepository>(log);
    // Far longer than the 100 ms waited after the sign-in starts, so that picture catches the page
    // while the sign-in is still running.
    auth->signInDuration = 60s;
    auto users = std::make_shared<test::FakeUserRepository>(employee());
    auto deviceRepository = std::make_shared<test::FakeDeviceRepository>();
    deviceRepository->devices = devices();
    // Set before a page can ask for the device information. The factory makes a new Workstation
    // whenever it is called.
    core::PlatformInfoService::setPlatformInfoFactory(
        [] { return std::make_unique<Workstation>(); });
    auto navigation = std::make_shared<test::FakeNavigation>(log);

    // Both scopes have empty callbacks, because run registers everything itself. They are here so
    // that the scope calls below and the log-out use case have something to work on.
    auto scopes = std::make_shared<core::AppScopes>(std::vector<core::AppScope>{
        {core::AppScopeType::preAuth, [] {}, {}}, {core::AppScopeType::auth, [] {}, {}}});
    scopes->initDI();
    scopes->pushPreAuth();
    auto router = std::make_shared<navigation::AppRouter>();
    // A factory runs when its route opens, not here, so the use cases may still be registered
    // below, as long as that happens before the navigator is built.
    router->setPageFactory(navigation::Route::splash, [] { return new pages::SplashScreen(); });
    router->setPageFactory(navigation::Route::signIn, [] { return new pages::SignInScreen(); });
    router->setPageFactory(navigation::Route::home, [] { return new pages::HomeScreen(); });
    locator.registerSingleton<navigation::AppRouter>(router);
    test::registerSplashUseCases(updates, auth);
    test::registerUseCase<domain::SignInUseCase>(auth);
    test::registerUseCase<domain::CancelSignInUseCase>(auth);
    test::registerUseCase<domain::TakeSignInNotSavedNoticeUseCase>(auth);
    test::registerUseCase<domain::GetCurrentUserUseCase>(users);
    test::registerUseCase<domain::ObserveUserUseCase>(users);
    // Built by hand because it takes three collaborators, while the registerUseCase calls around
    // it pass a single repository.
    locator.registerSingleton<domain::LogOutUseCase>(
        std::make_shared<domain::LogOutUseCase>(auth, navigation, scopes));
    test::registerUseCase<domain::FetchDevicesUseCase>(deviceRepository);
    // Both connection use cases share this object, and run keeps it too, so a later show reaches
    // the page that is already listening.
    auto office = std::make_shared<ConnectedOffice>();
    test::registerUseCase<domain::ObserveConnectionDataUseCase>(office);
    test::registerUseCase<domain::RetryConnectionUseCase>(office);

    // Declared after the application and the router, so it is destroyed before them, and its child
    // widgets go with it.
    QWidget window;
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* popups = new core_ui::PopupNotificationsWidget(router->buildNavigator(), &window);
    // The stretch of 1 gives the pages all the spare height; the footer below has no stretch and
    // keeps its own.
    layout->addWidget(popups, 1);
    layout->addWidget(new core_ui::AppFooterWidget(&window));
    window.resize(1150, 750);
    window.show();
    // Grabs the given part, or the whole window when none is given. A failed save is logged and
    // the run goes on. With the folder "shots", splash.png is written to shots/splash.png.
    const auto save = [&](const QString& name, QWidget* part = nullptr) {
        const bool saved = (part ? part : &window)->grab().save(out.filePath(name));
        qInfo("%s %s", saved ? "saved" : "FAILED", qPrintable(out.filePath(name)));
    };

    // Taken before the first settle: once the event loop runs, the splash page moves on.
    save(u"splash.png"_s);
    settle();  // the splash decides: the sign-in page
    save(u"sign-in.png"_s);
    // Keyboard focus belongs to the active window, so this comes before the Tab key is sent.
    QApplication::setActiveWindow(&window);
    // The focus ring, as a keyboard user sees it: the first Tab on the sign-in page.
    QTest::keyClick(&window, Qt::Key_Tab);
    settle(100);
    save(u"focus-sign-in.png"_s);
    // The cast gives null when another page is on top, and then the browser picture is skipped.
    auto* signIn = qobject_cast<pages::SignInScreen*>(router->navigatorKey().currentContext());
    if (signIn) {
        signIn->content()->signInAction();
        settle(100);
        save(u"sign-in-browser.png"_s);
    }

    // The fake sign-in is still pending, so the home page is opened directly and not as its
    // result.
    router->replaceAll(navigation::Route::home);
    settle();
    save(u"home-general.png"_s);
    auto* home = qobject_cast<pages::HomeScreen*>(router->navigatorKey().currentContext());
    // Entry 1 is My devices. Focusing it does not choose it, so General stays open behind the
    // focus ring.
    home->content()->sideBar()->entries().at(1)->setFocus(Qt::TabFocusReason);
    settle(100);
    save(u"focus-side-bar.png"_s);
    save(u"general-connected.png"_s, home->content()->generalPage());
    // The connection lost: waiting to retry with its countdown, then no network at all; the
    // address card keeps the last report, marked as such.
    auto waiting = test::connectionPicture(core::ConnectivityReading::wifi,
                                           domain::ServerConnectionStatus::waitingToRetry);
    waiting.retryInSeconds = 3;
    office->show(waiting);
    settle(300);
    save(u"general-waiting.png"_s, home->content()->generalPage());
    // The server status is the same as in the picture before; the connectivity reading goes from
    // Wi-Fi to none, and no countdown is set.
    office->show(test::connectionPicture(core::ConnectivityReading::none,
                                         domain::ServerConnectionStatus::waitingToRetry));
    settle(300);
    save(u"general-offline.png"_s, home->content()->generalPage());
    // Puts the starting picture back, so the remaining steps do not run with the connection lost.
    office->show(test::connectionPicture(core::ConnectivityReading::wifi,
                                         domain::ServerConnectionStatus::connected,
                                         test::berlinReport()));
    settle(300);

    home->bloc()->changeTab(pages::HomeBloc::myDevicesTab);
    settle();
    save(u"home-my-devices.png"_s);

    // The failure is used up by one fetch. General and back again builds a new My devices page,
    // whose first load is the one that fails.
    deviceRepository->nextFailure = std::make_exception_ptr(core::NoInternetException());
    home->bloc()->changeTab(pages::HomeBloc::generalTab);
    settle(100);
    home->bloc()->changeTab(pages::HomeBloc::myDevicesTab);
    settle(700);
    save(u"my-devices-error.png"_s);

    // Enough devices to scroll: the slim scroll bar.
    for (int copy = 0; copy < 4; ++copy) {
        // Four rounds of three devices on top of the three already there make 15 rows, with each
        // id present five times.
        for (const auto& device : devices()) {
            deviceRepository->devices.append(device);
        }
    }
    home->bloc()->changeTab(pages::HomeBloc::generalTab);
    settle(100);
    home->bloc()->changeTab(pages::HomeBloc::myDevicesTab);
    settle(700);
    save(u"my-devices-scrolling.png"_s);

    // The list is replaced, not appended to, so the next load finds no devices.
    deviceRepository->devices = {};
    home->bloc()->changeTab(pages::HomeBloc::generalTab);
    settle(100);
    home->bloc()->changeTab(pages::HomeBloc::myDevicesTab);
    settle(700);
    save(u"my-devices-empty.png"_s);
    // Without a toggle button this picture is skipped. Tab from the toggle leads out of the side
    // bar to the first control of the page.
    if (auto* toggle = home->content()->sideBar()->toggleButton()) {
        toggle->area()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(toggle->area(), Qt::Key_Tab);
        settle(100);
        save(u"focus-my-devices-button.png"_s);
    }

    home->content()->headerItem()->menu()->onOpenMenu();
    settle(400);
    save(u"home-menu.png"_s);
    home->content()->headerItem()->menu()->closeMenu();
    settle(300);
    // Opened from the keyboard: the first entry has the focus.
    auto* anchor = home->content()->headerItem()->menu()->anchor();
    anchor->setFocus(Qt::TabFocusReason);
    // Return on the anchor opens the menu. The Tab after it goes to whichever widget holds the
    // focus by then, not to the anchor.
    QTest::keyClick(anchor, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle(400);
    save(u"focus-menu.png"_s);
    home->content()->headerItem()->menu()->closeMenu();
    settle(300);
    window.close();
    // The locator is global and would otherwise hold the router and the use cases after the
    // QApplication in this function is gone.
    locator.reset();
    return 0;
}

// An exception from run ends as one line on stderr and exit code 1. By then the locals of run, the
// window and the application among them, have been destroyed.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "page_screenshots: %s\n", error.what());
        return 1;
    }
}
