// The stored session under faults, against velmo-devstack on loopback with the program's real
// providers and repositories: damaged entries never lock anyone out, and a credential store that
// refuses a write or a removal neither breaks a sign-in nor lets a signed-out session back in, a
// storm of refused calls signs out once, and a sign-out racing a new sign-in keeps what it should.
#include "core/async/tasks.h"
#include "core/di/scope/app_scopes.h"
#include "core/managers/internet_connection_manager.h"
#include "data/auth/auth_repository_impl.h"
#include "data/exception/error_handler.h"
#include "data/exception/post_login_layer_error_handler.h"
#include "data/keycloak/keycloak_api_provider.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/server_pod/server_pod_provider.h"
#include "data/session/session_repository_impl.h"
#include "data/user/user_provider_impl.h"
#include "devstack/devstack_fixture.h"
#include "domain/auth/use_cases/auth_use_cases.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fault_servers.h"
#include "support/recording_navigation.h"
#include "support/test_support.h"

#include <QFile>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;

namespace {

// Sent as the login hint by ConsentingBrowser and expected as the stored email in expectSignedIn,
// so the two have to agree.
constexpr auto employee = "anna.ivanova@corvane.com";

// The employee in the browser: the stand-in's consent page approves at once and redirects to the
// program's loopback listener.
class ConsentingBrowser final : public core::BrowserLauncher {
public:
    // Returns before the consent page has answered; the rest happens in the caller's event loop.
    // The two added query items stand for the employee choosing an account and pressing the
    // button, so no page needs to be shown.
    bool open(const QUrl& url) override {
        QUrl consent = url;
        QUrlQuery query(url);
        query.addQueryItem(u"login_hint"_s, QString::fromLatin1(employee));
        query.addQueryItem(u"auto_approve"_s, u"1"_s);
        consent.setQuery(query);
        auto* reply = network.get(QNetworkRequest(consent));
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            const auto location = reply->header(QNetworkRequest::LocationHeader).toUrl();
            reply->deleteLater();
            // A finished reply without a redirect target sends nothing more. The sign-in then gets
            // no callback, and the test's own time limit ends the wait.
            if (location.isValid()) {
                network.get(QNetworkRequest(location))->setParent(&network);
            }
        });
        return true;
    }
    QNetworkAccessManager network;
};

// The credential store of this computer, refusing writes or removals on request.
class FlakySecureStore final : public SecureStore {
public:
    // The key is taken by value so that it lives in the coroutine's frame and stays valid across
    // the suspension. Reads are never refused; only writes and removals can be.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        auto read = entries.read(std::move(key));
        co_return co_await std::move(read);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        // Thrown inside a coroutine, the error reaches whoever awaits the task, as a failure of a
        // real store would. Nothing has been written to entries by then.
        if (refuseWrites) {
            throw SecureStoreError("Credential store: write refused");
        }
        auto write = entries.write(std::move(key), std::move(value));
        co_await std::move(write);
    }
    QCoro::Task<void> remove(QString key) override {
        if (refuseRemovals) {
            throw SecureStoreError("Credential store: delete refused");
        }
        // Counted after the refusal check, so removals holds only those that were let through.
        ++removals;
        auto remove = entries.remove(std::move(key));
        co_await std::move(remove);
    }
    bool refuseWrites = false;
    bool refuseRemovals = false;
    int removals = 0;
    // Public so that a test can look at what is really stored, past the refusals and past the
    // preferences' own view of the session.
    MemorySecureStore entries;
};

// The backend's side of the session, with a logout that waits while the test holds it.
class GatedSessionApi final : public SessionApiProvider {
public:
    explicit GatedSessionApi(std::shared_ptr<SessionApiProvider> inner)
        : _inner(std::move(inner)) {}
    QCoro::Task<protocol::authorization::AuthSession> startSession(
        protocol::devices::DeviceInfo deviceInfo, KeycloakSession keycloakSession) override {
        auto start = _inner->startSession(std::move(deviceInfo), std::move(keycloakSession));
        co_return co_await std::move(start);
    }
    QCoro::Task<protocol::authorization::AuthSession> refreshSession(
        KeycloakSession keycloakSession) override {
        auto refresh = _inner->refreshSession(std::move(keycloakSession));
        co_return co_await std::move(refresh);
    }
    // While the gate is held the inner call has not been made, so the backend still knows the
    // session. Each wait of 10 ms hands control back to the event loop, which lets a second
    // sign-in run meanwhile. After the gate opens the logout goes on at the next tick.
    QCoro::Task<void> endSession() override {
        while (holdLogout) {
            co_await core::delay(std::chrono::milliseconds(10));
        }
        auto end = _inner->endSession();
        co_await std::move(end);
    }
    bool holdLogout = false;

private:
    std::shared_ptr<SessionApiProvider> _inner;
};

class ShiftedClock final : public core::SystemClock {
public:
    // Real time plus the shift, so time still passes while a test runs. With a shift of 3500 s, a
    // token issued a moment ago looks almost an hour old.
    TimePoint now() const override { return core::SystemClock().now() + shift; }
    std::chrono::microseconds shift{0};
};

}  // namespace

class TestFaultSession : public QObject {
    Q_OBJECT

    test::DevStackProcess _stack;
    // One directory serves the whole class. velmo.ini in it outlives each start(), which makes a
    // second start() act as a restart; init() removes it between tests.
    QTemporaryDir _settingsDir;
    // Kept across start() like the settings file. A test that wants another store has to assign it
    // before start(), which hands it to the new preferences.
    std::shared_ptr<SecureStore> _secrets;
    std::shared_ptr<test::FakeConnectivityMonitor> _monitor;
    std::shared_ptr<ErrorHandler> _errors;
    std::shared_ptr<SharedPreferencesProvider> _preferences;
    std::shared_ptr<ServerPodProvider> _serverPod;
    std::shared_ptr<AuthRepositoryImpl> _auth;
    std::shared_ptr<GatedSessionApi> _sessionApi;
    // Shared by all starts, so a shift set before start() also holds for the providers built by
    // it.
    std::shared_ptr<ShiftedClock> _clock = std::make_shared<ShiftedClock>();

    // One start of the program: the stores opened afresh, the providers built over them.
    void start(const std::optional<QUrl>& keycloak = std::nullopt,
               std::chrono::milliseconds renewalLimit = core::limits::sessionRenewal) {
        // All that is built from here on replaces what the previous start left, so nothing held in
        // memory by the old providers counts as remembered. Only the settings file, _secrets and
        // _clock carry over.
        _monitor = std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi);
        auto internet = std::make_shared<core::InternetConnectionManager>(_monitor);
        test::spinEventLoop(3);
        _errors = std::make_shared<ErrorHandler>(internet);
        _preferences = std::make_shared<SharedPreferencesProvider>(
            std::make_unique<QSettings>(_settingsDir.filePath(u"velmo.ini"_s),
                                        QSettings::IniFormat),
            _secrets);
        // Has to succeed before the rest is built, because the backend client and the session
        // repository both work on these preferences.
        VELMO_AWAIT_SUCCESS(_preferences->initialize());
        _serverPod = std::make_shared<ServerPodProvider>(
            std::make_shared<ServerPodClientProvider>(
                _stack.backend().toString(), std::make_shared<ServerPodKeyManager>(_preferences)),
            _errors);
        const auto config = test::DevStackProcess::deployConfig();
        // Wraps the real provider. With holdLogout false, as it is after each start, calls go
        // straight through.
        _sessionApi =
            std::make_shared<GatedSessionApi>(std::make_shared<SessionApiProviderImpl>(_serverPod));
        // The clock and the renewal limit are passed in so that a test can bring a token close to
        // expiry and cut a stalled renewal short without waiting for either in real time.
        auto sessions = std::make_shared<SessionRepositoryImpl>(
            _sessionApi,
            std::make_shared<KeycloakApiProvider>(
                keycloak.value_or(_stack.keycloak()).toString(QUrl::StripTrailingSlash),
                config.value(u"keycloakClientSecret"_s).toString(), _errors),
            _preferences, _clock, renewalLimit);
        core::GoogleSignInConfig google;
        google.clientId = config.value(u"googleClientId"_s).toString();
        google.authorizationEndpoint = _stack.google().resolved(QUrl(u"/o/oauth2/v2/auth"_s));
        google.tokenEndpoint = _stack.google().resolved(QUrl(u"/token"_s));
        auto googleProvider = std::make_shared<GoogleSignInProviderImpl>(
            google, std::make_shared<ConsentingBrowser>());
        VELMO_AWAIT_SUCCESS(googleProvider->initialise());
        // The device details are fixed values, so the result does not depend on the computer that
        // runs the test.
        _auth = std::make_shared<AuthRepositoryImpl>(
            _preferences, std::make_shared<AuthApiProviderImpl>(googleProvider), sessions,
            std::make_shared<UserProviderImpl>(_serverPod), []() -> QCoro::Task<core::DeviceInfo> {
                co_return core::DeviceInfo{u"SN-FAULT-1"_s, u"4C4C4544-0042"_s, u"Latitude 7440"_s,
                                           u"WS-FAULT"_s, core::OperatingSystem::windows};
            });
    }

    // Looks first at what is stored, then asks the repository, which may need the backend; hence
    // the long limit. A failed check returns from this helper only: QtTest records the failure,
    // but the calling test runs on.
    void expectSignedIn() {
        QVERIFY(_preferences->getSession());
        QCOMPARE(_preferences->getUser()->email, QString::fromLatin1(employee));
        QVERIFY(_preferences->isAuthorized());
        QCOMPARE(test::awaitValue(_auth->isAuthorized(), 20000), true);
    }

private Q_SLOTS:
    void initTestCase() {
        const QString error = _stack.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void init() {
        QFile::remove(_settingsDir.filePath(u"velmo.ini"_s));
        _secrets = std::make_shared<MemorySecureStore>();
        _clock->shift = {};
    }

    void aStalledRenewalDoesNotHoldTheStart() {
        start();
        QVERIFY(!test::await(_auth->signIn(), 20000).error);
        const auto session = _preferences->getSession();

        // Next start, close to the access token's expiry, with Keycloak accepting and stalling.
        test::FaultHttpServer keycloak(test::FaultHttpServer::Fault::silent);
        _clock->shift = std::chrono::seconds(3500);
        // Same settings and secrets as before, so this is a restart with a signed-in employee.
        // Only Keycloak is swapped for the silent server; the backend is still the working one.
        // The renewal may take 300 ms, well inside the 5 s allowed below.
        start(QUrl(keycloak.baseUrl()), std::chrono::milliseconds(300));
        QCOMPARE(test::awaitValue(_auth->isAuthorized(), 5000),
                 true);  // on with the old session, as after a failed renewal
        // Proves that a renewal was really tried. Had the token not been due, the start would have
        // succeeded without meeting the stall, and the test would show nothing.
        QCOMPARE(keycloak.requests(), 1);
        QCOMPARE(_preferences->getSession(), session);
    }

    // Covers three runs over one store. The first signs in while writes are refused, the second
    // finds no session and signs in with writes allowed, and the third is signed in from what was
    // stored.
    void storeRefusingTheSessionStillSignsInForThisRun() {
        auto store = std::make_shared<FlakySecureStore>();
        store->refuseWrites = true;
        _secrets = store;
        start();
        const auto signIn = test::await(_auth->signIn(), 20000);
        QVERIFY2(signIn.finished && !signIn.error, qPrintable(test::errorMessage(signIn.error)));
        expectSignedIn();  // for this run
        // Read from entries directly: the preferences hold the session for this run, so asking
        // them would not show that the write failed.
        QVERIFY(!test::awaitValue(store->entries.read(u"session"_s)).has_value());
        // Told once, not at every later sign-in of the run.
        QVERIFY(_auth->takeSignInNotSavedNotice());
        QVERIFY(!_auth->takeSignInNotSavedNotice());

        start();  // the next run asks again, with nothing half-stored in its way
        QCOMPARE(test::awaitValue(_auth->isAuthorized(), 20000), false);
        store->refuseWrites = false;
        QVERIFY(!test::await(_auth->signIn(), 20000).error);
        QVERIFY(!_auth->takeSignInNotSavedNotice());
        // A fresh start drops what the last run held in memory, so being signed in afterwards has
        // to come from the store.
        start();
        expectSignedIn();
    }

    void removalRefusedAtSignOutIsRetriedAtNextStart() {
        auto store = std::make_shared<FlakySecureStore>();
        _secrets = store;
        start();
        QVERIFY(!test::await(_auth->signIn(), 20000).error);
        // Set only after the sign-in, so that a session is in the store when the sign-out tries to
        // remove it.
        store->refuseRemovals = true;
        VELMO_AWAIT_SUCCESS(_auth->logOut(), 20000);
        // The two views differ on purpose here: the preferences report no session, while the next
        // line finds the entry still in the store. The sign-out itself reports success.
        QVERIFY(!_preferences->getSession() && !_preferences->isAuthorized());
        QVERIFY(test::awaitValue(store->entries.read(u"session"_s)).has_value());

        start();  // the store still refuses: the session stays absent all the same
        QVERIFY(!_preferences->getSession());
        QCOMPARE(test::awaitValue(_auth->isAuthorized(), 20000), false);
        store->refuseRemovals = false;
        // No sign-out is called again. The start alone has to remove the leftover entry, as the
        // read two lines below shows.
        start();
        QVERIFY(!_preferences->getSession());
        QVERIFY(!test::awaitValue(store->entries.read(u"session"_s)).has_value());
        // One more start, to show that the session does not come back once the removal has gone
        // through.
        start();
        QVERIFY(!_preferences->getSession());
    }

    void aStormOfRefusedCallsSignsOutOnce() {
        auto store = std::make_shared<FlakySecureStore>();
        _secrets = store;
        start();
        QVERIFY(!test::await(_auth->signIn(), 20000).error);
        core::ServiceLocator locator;
        auto navigation = std::make_shared<test::RecordingNavigation>();
        // Declared before it is assigned because the auth scope's function below captures it by
        // reference. That function runs only in pushAuth(), when scopes already holds the object
        // that the log-out use case needs.
        std::shared_ptr<core::AppScopes> scopes;
        scopes = std::make_shared<core::AppScopes>(
            std::vector<core::AppScope>{
                {core::AppScopeType::preAuth, [] {}, {}},
                {core::AppScopeType::auth,
                 [&] {
                     auto logOut =
                         std::make_shared<domain::LogOutUseCase>(_auth, navigation, scopes);
                     locator.registerSingleton<domain::LogOutUseCase>(logOut);
                     // Added to the same ErrorHandler that _serverPod was built with, so the
                     // refusals of all the calls below reach this one handler.
                     _errors->addLayerHandler(std::make_shared<PostLoginLayerErrorHandler>(logOut));
                 },
                 {}}},
            locator);
        scopes->pushPreAuth();
        scopes->pushAuth();

        // Twenty calls in flight, every one refused.
        QCOMPARE(_stack.control(u"expireSession"_s, u"session=all"_s).status / 100, 2);
        std::vector<std::shared_ptr<test::Outcome<QList<protocol::devices::UserDevice>>>> calls;
        for (int i = 0; i < 20; ++i) {
            // Each outcome is shared between this list and its coroutine, so it stays valid
            // whichever of the two lets go first.
            calls.push_back(
                std::make_shared<test::Outcome<QList<protocol::devices::UserDevice>>>());
            // The lambda captures nothing and takes what it needs as parameters. Parameters are
            // kept in the coroutine's frame, whereas captures would be gone with the temporary
            // lambda at its first suspension. A call starts at once and suspends on the network,
            // so all twenty are sent before the loop below waits for the first.
            [](auto serverPod, auto outcome) -> QCoro::Task<void> {
                try {
                    auto devices = serverPod->myDevices();
                    outcome->value = co_await std::move(devices);
                } catch (...) {
                    outcome->error = std::current_exception();
                }
                outcome->finished = true;
            }(_serverPod, calls.back());
        }
        for (const auto& call : calls) {
            QTRY_VERIFY_WITH_TIMEOUT(call->finished, 20000);
            // Every caller still gets its own error, even though only one sign-out follows from
            // all of them.
            QCOMPARE(test::errorMessage(call->error), u"errors.unauthorized"_s);
        }
        // The sign-out is not awaited by the calls, so it may still be running when the last of
        // them has failed.
        QTRY_COMPARE(navigation->signInPages, 1);
        QTRY_VERIFY(!_preferences->isAuthorized());
        // Every sign-out started has run to its end: a second one would have shown by now.
        QVERIFY(test::finishDetachedTasks());
        QCOMPARE(navigation->signInPages, 1);
        QCOMPARE(locator.scopeCount(), 2);
        // Counts for the whole test, sign-in included, so a second sign-out that removed the
        // session again would raise it to 2.
        QCOMPARE(store->removals, 1);
        QVERIFY(!_preferences->getSession() && !_preferences->getUser());
        // Undoes by hand what the auth scope's function added, as that scope was given no clean-up
        // of its own.
        _errors->removeLayerHandler<PostLoginLayerErrorHandler>();
    }

    void signOutRacingANewSignIn_data() {
        QTest::addColumn<bool>("newSignInFails");
        QTest::newRow("the new sign-in succeeds: its session is kept") << false;
        QTest::newRow("the new sign-in fails: the sign-out clears everything") << true;
    }

    void signOutRacingANewSignIn() {
        QFETCH(bool, newSignInFails);
        start();
        QVERIFY(!test::await(_auth->signIn(), 20000).error);
        const auto first = _preferences->getSession();

        // The sign-out's clean-up waits on the backend logout while the new sign-in runs.
        _sessionApi->holdLogout = true;
        auto cleanUp = std::make_shared<test::Outcome<void>>();
        // Starts the sign-out without waiting for it. It runs as far as the held backend logout
        // and then leaves the event loop to the sign-in below. As in the storm test, parameters
        // instead of captures keep auth and outcome alive.
        [](auto auth, auto outcome) -> QCoro::Task<void> {
            auto logOut = auth->logOut();
            co_await std::move(logOut);
            outcome->finished = true;
        }(_auth, cleanUp);
        // Ordered after the first sign-in and before the second, so that the single failure hits
        // the second one.
        if (newSignInFails) {
            QCOMPARE(
                _stack.control(u"failNext"_s, u"endpoint=authorization.login&status=500"_s).status /
                    100,
                2);
        }
        const auto again = test::await(_auth->signIn(), 20000);
        // An exception_ptr converts to bool only explicitly, hence the cast. It is true when the
        // sign-in failed.
        QCOMPARE(static_cast<bool>(again.error), newSignInFails);
        // Opened only after the new sign-in has ended, so the clean-up finishes last and has the
        // chance to wipe the newer session.
        _sessionApi->holdLogout = false;
        QTRY_VERIFY_WITH_TIMEOUT(cleanUp->finished, 20000);

        if (newSignInFails) {
            QVERIFY(!_preferences->getSession() && !_preferences->getUser());
            QVERIFY(!_preferences->isAuthorized());
        } else {
            // The stored session has to be the new one. Merely finding a session would not do,
            // since the first one left in place would pass as well.
            QVERIFY(_preferences->getSession() != first);
            expectSignedIn();
        }
    }

    void damagedStoredEntryStillSignsIn_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("user");
        // A marker for writing no session entry at all, which is a different case from an entry
        // that is present but damaged.
        const QString noSession = u"-"_s;
        // A readable user whose email differs from the employee's, so expectSignedIn passes only
        // if the sign-in has replaced it.
        const QString user =
            u"{\"hrmId\":1,\"firstName\":\"Anna\",\"lastName\":\"Ivanova\",\"email\":\"a@b\"}"_s;
        QTest::newRow("session not JSON") << u"{oops"_s << user;
        QTest::newRow("session without refresh") << u"{\"access\":\"x\"}"_s << user;
        QTest::newRow("session of wrong types") << u"{\"access\":1,\"refresh\":[]}"_s << user;
        QTest::newRow("session empty") << u""_s << user;
        QTest::newRow("session very long")
            << u"{\"access\":\""_s + QString(100'000, u'x') + u"\",\"refresh\":\"r\"}"_s << user;
        // Valid JSON with both keys as text, so the damage shows only when the tokens themselves
        // are looked at.
        QTest::newRow("session tokens not JWTs")
            << u"{\"access\":\"x\",\"refresh\":\"y\"}"_s << user;
        QTest::newRow("user not JSON") << noSession << u"{oops"_s;
        QTest::newRow("user missing fields") << noSession << u"{\"hrmId\":1}"_s;
    }

    void damagedStoredEntryStillSignsIn() {
        QFETCH(QString, session);
        QFETCH(QString, user);
        if (session != u"-"_s) {
            QVERIFY(!test::await(_secrets->write(u"session"_s, session)).error);
        }
        {
            // The block ends the life of this QSettings before start() opens the same file; its
            // destructor writes out any pending changes.
            QSettings settings(_settingsDir.filePath(u"velmo.ini"_s), QSettings::IniFormat);
            settings.setValue(u"user"_s, user);
            // The flag claims that somebody is signed in. The false expected after start()
            // therefore shows that the flag alone is not believed when the session or the user
            // cannot be used.
            settings.setValue(u"isAuthorized"_s, true);
        }
        start();
        QCOMPARE(test::awaitValue(_auth->isAuthorized(), 20000), false);

        const auto signIn = test::await(_auth->signIn(), 20000);
        QVERIFY2(signIn.finished && !signIn.error, qPrintable(test::errorMessage(signIn.error)));
        expectSignedIn();
        // The sign-in must have overwritten the damaged entry as well, or this start would stumble
        // over it again.
        start();  // and the next start still knows the employee
        expectSignedIn();
    }
};

// No widgets are created here; an event loop is enough for the network and the coroutines.
QTEST_GUILESS_MAIN(TestFaultSession)
#include "test_fault_session.moc"
