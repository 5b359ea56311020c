// The tray: the state table with its minute of grace before "no server connection" (told once,
// and its end told too), the icons (a shape and a colour of their own per state, a tint per
// taskbar), the notification gate, the tray menu and clicks, the window's close going to the tray
// (or quitting where there is none), and the log-in start argument.
#include "app/app_window.h"
#include "app/main/main_common.h"
#include "app/notifications/notification_gate.h"
#include "app/presence/clean_quit.h"
#include "app/presence/close_to_tray.h"
#include "app/presence/tray_presence.h"
#include "app/tray/tray_controller.h"
#include "core/async/tasks.h"
#include "core/localization/app_localization.h"
#include "support/manual_clock.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace velmo;
using namespace velmo::app;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using data::NotificationKind;
using domain::ServerConnectionStatus;

namespace {

// Drives the tray code with a hand-moved clock and replaced presenters, so minutes pass at once
// and no desktop has to show anything. State cases are lists of steps replayed into a fresh
// TrayStateTracker, whose callbacks are counted and compared with the row. Icon tests draw
// pictures and compare their opaque pixels and main colours. The window tests put an AppWindow
// into a Desktop, which joins presence, clean quit and close handling over one clock, and then
// wait for quitFinished in the event loop.
struct Step {
    enum Kind { signIn, signOut, update, wait } kind;
    ServerConnectionStatus status = ServerConnectionStatus::connecting;
    bool internet = true;
    std::chrono::seconds duration{};
};

// Only the kind matters here: the replay reads status and internet for update steps alone, and
// duration for wait steps alone.
Step signIn() {
    return {Step::signIn};
}
Step signOut() {
    return {Step::signOut};
}
// The internet flag becomes a wifi or a none reading in the replay, so a row can lose the network
// apart from the server.
Step server(ServerConnectionStatus status, bool internet = true) {
    return {Step::update, status, internet};
}
// Status and internet are mere fillers to reach the duration, the last member of the aggregate.
Step wait(std::chrono::seconds duration) {
    return {Step::wait, {}, true, duration};
}

// lost and back are how often each callback must have run by the end of the steps, not whether it
// ran, so a loss told twice fails the row.
struct TrackerCase {
    const char* name;
    std::vector<Step> steps;
    TrayState state;
    int lost;
    int back;
};

// The share of the square where one picture is opaque and the other is not.
double shapeDifference(const QImage& a, const QImage& b) {
    // Both pictures must have the same size, since b is read at the coordinates of a. Alpha above
    // 128 counts as opaque, which settles soft edges one way or the other. At 32 by 32 there are
    // 1024 pixels, so a share above 0.1 takes at least 103 differing ones.
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            differing += (qAlpha(a.pixel(x, y)) > 128) != (qAlpha(b.pixel(x, y)) > 128) ? 1 : 0;
        }
    }
    return double(differing) / (a.width() * a.height());
}

// The colour of the picture's most used opaque pixel.
QColor mainColor(const QImage& image) {
    // Keyed by exact colour value and kept in order, so when two colours are equally frequent the
    // lower value wins and the result is repeatable.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Partly transparent edge pixels are left out, as their blended values are not the
            // colour the shape was filled with.
            if (qAlpha(pixel) == 255) {
                ++counts[pixel];
            }
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    // A picture without a fully opaque pixel gives an invalid QColor, which callers can detect
    // with isValid().
    return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

// Background work that takes a while, like a sign-out's clean-up of the credential store.
QCoro::Task<void> slowCleanUp(std::shared_ptr<bool> done) {
    // The flag turns true only after the delay, so a caller that finds it true knows the work ran
    // to its end. The shared pointer is taken by value, which keeps the flag alive for as long as
    // the coroutine is suspended.
    co_await core::delay(std::chrono::milliseconds(300));
    *done = true;
}

// Settings of their own in a temporary folder.
struct TemporarySettings {
    // The folder is declared before the settings and so destroyed after them; QSettings may still
    // write its file while it is being destroyed.
    QTemporaryDir folder;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(folder.filePath(u"settings.ini"_s), QSettings::IniFormat);
};

// The window's tray, clean quit and close handling, wired as the program wires them.
struct Desktop {
    // A null tray stands for a desktop without one. An empty closeSession means there is no
    // session to close.
    Desktop(AppWindow& window, std::unique_ptr<TrayController> tray,
            std::shared_ptr<QSettings> settings, CleanQuit::SessionCloser closeSession = {})
        : presence(window, std::move(tray), clock),
          quit(window, presence, std::move(closeSession), clock),
          closing(window, presence, quit, std::move(settings)) {}

    // Members are initialised in this order, whatever the constructor's list says: the clock goes
    // into presence and quit, presence into quit, and both into closing. Moving one above what it
    // depends on would hand over an object not yet constructed.
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    TrayPresence presence;
    CleanQuit quit;
    CloseToTray closing;
};

}  // namespace

// Each test makes its own tray, clock and settings where it needs them, so no notice or repeat
// limit from one test holds back another.
class TestTray : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        theme::installTheme(*qApp);
        core::AppLocalization::initialize();
    }

    void stateTable() {
        using enum ServerConnectionStatus;
        // Each row gives a name, the steps, the final state, the losses told and the returns told.
        // The minute is measured over the whole outage, not per status: 30s of waitingToRetry plus
        // 30s of connecting makes 60s and tells one loss. 59s tells none, and a drop of 50s ended
        // by connected leaves nothing behind to fire in the following 120s. A return is told only
        // after a told loss, so signing out after the loss gives 1 and 0.
        const std::vector<TrackerCase> cases{
            {"signed out at start", {}, TrayState::signedOut, 0, 0},
            {"signed in, not yet connected", {signIn()}, TrayState::connecting, 0, 0},
            {"connected", {signIn(), server(connected)}, TrayState::connected, 0, 0},
            {"retrying within the minute",
             {signIn(), server(waitingToRetry), wait(59s)},
             TrayState::connecting,
             0,
             0},
            {"down for a minute",
             {signIn(), server(connected), server(waitingToRetry), wait(30s), server(connecting),
              wait(30s)},
             TrayState::noServer,
             1,
             0},
            {"still down after the loss was told",
             {signIn(), server(waitingToRetry), wait(60s), server(connecting), wait(300s)},
             TrayState::noServer,
             1,
             0},
            {"back after the loss",
             {signIn(), server(waitingToRetry), wait(60s), server(connected)},
             TrayState::connected,
             1,
             1},
            {"a brief drop is not told",
             {signIn(), server(connected), server(waitingToRetry), wait(50s), server(connected),
              wait(120s)},
             TrayState::connected,
             0,
             0},
            {"no internet is its own state and no loss",
             {signIn(), server(waitingToRetry, false), wait(120s)},
             TrayState::noInternet,
             0,
             0},
            {"the minute starts again with the internet",
             {signIn(), server(waitingToRetry, false), wait(120s), server(connecting), wait(59s)},
             TrayState::connecting,
             0,
             0},
            {"signing out forgets a loss",
             {signIn(), server(waitingToRetry), wait(60s), signOut(), wait(120s), signIn(),
              server(connected)},
             TrayState::connected,
             1,
             0},
            {"signed out is signed out whatever the connection",
             {signIn(), server(connected), signOut()},
             TrayState::signedOut,
             0,
             0},
        };
        for (const auto& testCase : cases) {
            // A new clock and tracker per row, so neither elapsed time nor an untold loss leaks
            // into the next one.
            auto clock = std::make_shared<test::ManualClock>();
            TrayStateTracker tracker(clock);
            int lost = 0;
            int back = 0;
            std::vector<TrayState> told;
            tracker.onServerLost = [&lost] { ++lost; };
            tracker.onServerBack = [&back] { ++back; };
            tracker.onStateChanged = [&told](TrayState state) { told.push_back(state); };
            for (const Step& step : testCase.steps) {
                switch (step.kind) {
                    case Step::signIn:
                        tracker.setSignedIn();
                        break;
                    case Step::signOut:
                        tracker.setSignedOut();
                        break;
                    case Step::update:
                        tracker.update({step.internet ? core::ConnectivityReading::wifi
                                                      : core::ConnectivityReading::none,
                                        step.status,
                                        {}});
                        break;
                    case Step::wait:
                        // No event loop runs during the replay, so a row ending in a wait needs
                        // the loss told from within this call.
                        clock->advance(step.duration);
                        break;
                }
            }
            const QByteArray name(testCase.name);
            QVERIFY2(tracker.state() == testCase.state, name);
            QVERIFY2(lost == testCase.lost, name);
            QVERIFY2(back == testCase.back, name);
            // Every change was told, and nothing but changes.
            QVERIFY2(told.empty() || told.back() == testCase.state, name);
            // adjacent_find looks for two equal neighbours; reaching the end means no state was
            // announced twice in a row.
            QVERIFY2(std::adjacent_find(told.begin(), told.end()) == told.end(), name);
        }
    }

    void tooltipsSayTheStateInWords() {
        QCOMPARE(trayToolTip(TrayState::connected), u"Velmo — connected to the server"_s);
        QSet<QString> seen;
        for (const TrayState state : allTrayStates) {
            const QString tip = trayToolTip(state);
            QVERIFY2(tip.startsWith(u"Velmo — "_s), qPrintable(tip));
            seen.insert(tip);
        }
        // The set drops duplicates, so equal sizes prove that no two states share a text.
        QCOMPARE(seen.size(), int(std::size(allTrayStates)));
    }

    void eachStateHasItsOwnShapeAndColour() {
        for (const TrayTheme theme : {TrayTheme::light, TrayTheme::dark}) {
            for (const TrayState a : allTrayStates) {
                const QImage first = drawTrayIcon(a, theme, 32);
                // An invalid colour would mean nothing fully opaque was drawn, and the colour
                // comparison below would then say little.
                QVERIFY(mainColor(first).isValid());
                for (const TrayState b : allTrayStates) {
                    if (a == b) {
                        continue;
                    }
                    const QImage second = drawTrayIcon(b, theme, 32);
                    const QString pair = trayStateName(a) + u" / "_s + trayStateName(b);
                    // Told apart without colour: at least a tenth of the square differs.
                    QVERIFY2(shapeDifference(first, second) > 0.1, qPrintable(pair));
                    // Colours are compared exactly, so this proves them different but not by how
                    // much; the shape check carries the burden of telling states apart.
                    QVERIFY2(mainColor(first) != mainColor(second), qPrintable(pair));
                }
            }
        }
    }

    void iconsTakeTheTaskbarsTint() {
        for (const TrayState state : allTrayStates) {
            const QColor light = mainColor(drawTrayIcon(state, TrayTheme::light, 32));
            const QColor dark = mainColor(drawTrayIcon(state, TrayTheme::dark, 32));
            // Lighter on a dark taskbar, darker on a light one.
            QVERIFY2(dark.lightness() > light.lightness(), qPrintable(trayStateName(state)));
        }
        // Every size a tray may ask for is drawn, not scaled.
        const QIcon icon = trayIcon(TrayState::connected, TrayTheme::dark);
        // The smallest and largest sizes checked must be in the icon itself, because
        // availableSizes lists the pixmaps it was given.
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
        QVERIFY(icon.availableSizes().contains(QSize(64, 64)));
    }

    void gateHoldsBackWhileInFrontAndRepeats() {
        auto clock = std::make_shared<test::ManualClock>();
        NotificationGate gate(clock);
        // The second argument says whether the window is in front. This refusal leaves no trace,
        // as the same kind is allowed on the next line.
        QVERIFY(!gate.allows(NotificationKind::serverLost, true));  // the window is in front
        QVERIFY(gate.allows(NotificationKind::serverLost, false));
        // Asking does not start the pause; only remember does. That lets a caller ask, try to
        // show, and record the notice only if it appeared.
        gate.remember(NotificationKind::serverLost);
        QVERIFY(!gate.allows(NotificationKind::serverLost, false));
        // Another kind is not held back by this one.
        QVERIFY(gate.allows(NotificationKind::serverBack, false));
        // The pause is five minutes with its end included: 299s after remember is still refused,
        // and one second more, 300s, is allowed. The refused question in between must not restart
        // it.
        clock->advance(4min + 59s);
        QVERIFY(!gate.allows(NotificationKind::serverLost, false));
        clock->advance(1s);
        QVERIFY(gate.allows(NotificationKind::serverLost, false));
    }

    void trayMenuAndClicks() {
        TrayController tray(std::make_shared<NotificationGate>(), TrayTheme::dark);
        QStringList labels;
        for (QAction* action : tray.menu()->actions()) {
            if (!action->isSeparator()) {
                labels << action->text();
            }
        }
        QCOMPARE(labels, (QStringList{u"Open Velmo"_s, u"Sign out"_s, u"Quit Velmo"_s}));
        QCOMPARE(tray.icon()->toolTip(), u"Velmo — not signed in"_s);
        // Visibility follows the state: a new tray starts signed out and hides the entry, and
        // setState brings it back.
        QVERIFY(!tray.signOutAction()->isVisible());
        tray.setState(TrayState::connected);
        QVERIFY(tray.signOutAction()->isVisible());
        QCOMPARE(tray.icon()->toolTip(), u"Velmo — connected to the server"_s);

        QSignalSpy open(&tray, &TrayController::openRequested);
        QSignalSpy signOut(&tray, &TrayController::signOutRequested);
        QSignalSpy quit(&tray, &TrayController::quitRequested);
        // The signal is emitted by hand, so the click handling is tested without a system tray.
        // Trigger and DoubleClick each ask to open, Context does not, hence the count of 2.
        Q_EMIT tray.icon()->activated(QSystemTrayIcon::Trigger);
        Q_EMIT tray.icon()->activated(QSystemTrayIcon::DoubleClick);
        Q_EMIT tray.icon()->activated(QSystemTrayIcon::Context);  // opens the menu only
        QCOMPARE(open.count(), 2);
        tray.signOutAction()->trigger();
        tray.quitAction()->trigger();
        QCOMPARE(signOut.count(), 1);
        QCOMPARE(quit.count(), 1);
    }

    void notificationsPassTheGateAndCountOnlyWhenShown() {
        auto clock = std::make_shared<test::ManualClock>();
        TrayController tray(std::make_shared<NotificationGate>(clock), TrayTheme::dark);
        QStringList shown;
        bool canShow = false;
        bool windowActive = true;
        // The presenter's return value says whether the notice was shown, and notify must treat
        // false as not shown.
        tray.setPresenter([&](const QString& title, const QString&) {
            if (canShow) {
                shown << title;
            }
            return canShow;
        });
        tray.setWindowActiveCheck([&windowActive] { return windowActive; });

        // Four calls of the same kind, each with one thing changed: refused for the active window,
        // then for the failed presenter, then shown, then held back by the gate as a repeat. Only
        // the third may reach the list.
        QVERIFY(!tray.notify(NotificationKind::sessionEnded, u"Signed out"_s, {}));
        windowActive = false;
        // Nowhere to show it: not counted against the next one.
        QVERIFY(!tray.notify(NotificationKind::sessionEnded, u"Signed out"_s, {}));
        canShow = true;
        QVERIFY(tray.notify(NotificationKind::sessionEnded, u"Signed out"_s, {}));
        QVERIFY(!tray.notify(NotificationKind::sessionEnded, u"Signed out"_s, {}));
        QCOMPARE(shown, QStringList{u"Signed out"_s});
    }

    void closingGoesToTheTrayAndTellsOnce() {
        TemporarySettings store;
        AppWindow window;
        window.resize(400, 300);
        auto tray =
            std::make_unique<TrayController>(std::make_shared<NotificationGate>(), TrayTheme::dark);
        QStringList shown;
        tray->setPresenter([&shown](const QString& title, const QString&) {
            shown << title;
            return true;
        });
        Desktop desktop(window, std::move(tray), store.settings);
        QSignalSpy quit(&desktop.quit, &CleanQuit::quitFinished);
        // Two rounds, because the notice belongs to the first close only: the second must hide the
        // window again without adding to the list.
        for (int i = 0; i < 2; ++i) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // close() returns false since the close event is refused, yet the window is hidden;
            // both together mean it went to the tray.
            QVERIFY(!window.close());
            QVERIFY(window.isHidden());
        }
        QVERIFY(!desktop.quit.isQuitting());
        QCOMPARE(shown, QStringList{u"Velmo is still running"_s});
        // The told notice is stored in the settings, not just in the running object.
        QVERIFY(store.settings->value(CloseToTray::trayNoticeShownKey).toBool());

        // The tray's Open shows the window again; its Quit ends the run.
        Q_EMIT desktop.presence.tray()->openRequested();
        QVERIFY(window.isVisible());
        desktop.presence.tray()->quitAction()->trigger();
        // Quitting finishes through the event loop, so the count is polled instead of read at
        // once.
        QTRY_COMPARE(quit.count(), 1);
        QVERIFY(window.isHidden());
        QVERIFY(!desktop.presence.tray()->icon()->isVisible());
        // Once quitting, closing closes.
        QVERIFY(window.close());
    }

    void withoutATrayClosingQuits() {
        TemporarySettings store;
        AppWindow window;
        Desktop desktop(window, nullptr, store.settings);
        QSignalSpy quit(&desktop.quit, &CleanQuit::quitFinished);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.close());  // the clean quit takes it from here
        QVERIFY(desktop.quit.isQuitting());
        QTRY_COMPARE(quit.count(), 1);
        QVERIFY(window.isHidden());
        // Without a tray, notify reports false and must not touch the missing controller.
        QVERIFY(!desktop.presence.notify(NotificationKind::updateAvailable, u"Update"_s, {}));
    }

    // Quitting right after a sign-out must not cut its clean-up short: the next start would find
    // the session still stored.
    void quitWaitsForWorkStartedInTheBackground() {
        TemporarySettings store;
        AppWindow window;
        Desktop desktop(window, nullptr, store.settings);
        QSignalSpy quit(&desktop.quit, &CleanQuit::quitFinished);
        auto cleaned = std::make_shared<bool>(false);
        // Started before quit and left unawaited, so only the quit itself can hold the end back
        // for it.
        core::runDetached(slowCleanUp(cleaned), "clean-up");
        desktop.quit.quit();
        QTRY_COMPARE(quit.count(), 1);
        // Checked as soon as quitFinished is seen, with no further waiting: the work takes 300ms,
        // so a quit that did not wait would find the flag still false.
        QVERIFY(*cleaned);
    }

    // The session's connection is closed before the run ends; a close that fails is logged and
    // the program still quits.
    void quitClosesTheSessionFirst_data() {
        QTest::addColumn<bool>("closeFails");
        QTest::newRow("closed") << false;
        QTest::newRow("close fails") << true;
    }
    void quitClosesTheSessionFirst() {
        QFETCH(bool, closeFails);
        TemporarySettings store;
        AppWindow window;
        auto closed = std::make_shared<bool>(false);
        // The closer is a coroutine with captures, and closeFails is read after the suspension, so
        // the closure object has to outlive the running coroutine.
        Desktop desktop(window, nullptr, store.settings,
                        [closed, closeFails]() -> QCoro::Task<void> {
                            co_await slowCleanUp(closed);
                            if (closeFails) {
                                // Thrown after the flag is set, so the closed check below holds
                                // for both rows and shows that the close really ran before it
                                // failed.
                                throw std::runtime_error("the server went away");
                            }
                        });
        QSignalSpy quit(&desktop.quit, &CleanQuit::quitFinished);
        if (closeFails) {
            // The warning must match to the letter, including the exception's own text at its end.
            // An expected message that never arrives fails the test, so this also proves the
            // failure is logged.
            QTest::ignoreMessage(QtWarningMsg,
                                 "Quitting without closing the connection cleanly: the server "
                                 "went away");
        }
        desktop.quit.quit();
        // The second call comes while the first is still waiting for the session, and must neither
        // start another close nor announce a second end.
        desktop.quit.quit();  // once is enough
        QTRY_COMPARE(quit.count(), 1);
        QVERIFY(*closed);
    }

    void logInStartArgument() {
        QVERIFY(readStartOptions({u"/opt/velmo/velmo"_s, u"--autostart"_s}).loginStart);
        // The argument is found behind an unknown one, so neither its position nor strange
        // neighbours matter.
        QVERIFY(readStartOptions({u"/opt/velmo/velmo"_s, u"-x"_s, u"--autostart"_s}).loginStart);
        QVERIFY(!readStartOptions({u"/opt/velmo/velmo"_s}).loginStart);
        // The program's own name is not an argument.
        QVERIFY(!readStartOptions({u"--autostart"_s}).loginStart);
    }
};

// Creates a QApplication, which the widgets, the icons and the qApp used in the set-up need.
QTEST_MAIN(TestTray)
#include "test_tray.moc"
