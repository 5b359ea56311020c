// Sign-in, start-up check, renewal and sign-out against velmo-devstack on loopback over TLS: the
// real providers and repositories, Google consent given by the one request the stand-in offers;
// then the same traffic through a proxy. The program's log file is written throughout, debug
// lines included, and at the end holds none of the secrets the run held.
#include "core/di/scope/app_scopes.h"
#include "core/exception/app_exception.h"
#include "core/logging/app_log.h"
#include "core/managers/internet_connection_manager.h"
#include "core/network/system_proxy.h"
#include "data/auth/auth_repository_impl.h"
#include "data/exception/error_handler.h"
#include "data/exception/post_login_layer_error_handler.h"
#include "data/keycloak/keycloak_api_provider.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/server_pod/server_pod_key_manager.h"
#include "data/server_pod/server_pod_provider.h"
#include "data/session/session_repository_impl.h"
#include "data/user/user_provider_impl.h"
#include "devstack/devstack_fixture.h"
#include "domain/auth/use_cases/auth_use_cases.h"
#include "support/connect_proxy.h"
#include "support/fake_connectivity_monitor.h"
#include "support/recording_navigation.h"
#include "support/test_support.h"
#include "update/updater.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// Used as the login hint for the consent page, as the address expected in the stored user, and as
// a text the logs must not contain.
constexpr auto employee = "anna.ivanova@corvane.com";

// One folder for the whole run, created on first use. The log is installed into it once, and its
// files are deleted when the static is destroyed at exit.
QTemporaryDir& logDir() {
    static QTemporaryDir dir;
    return dir;
}

// Every line of the log files, oldest first.
QStringList logLines() {
    const QDir folder(logDir().path());
    QStringList lines;
    // Names come sorted, and each file's lines are put in front of those already read. With
    // velmo.log and velmo.log.1 the second is read last and therefore comes first in the result.
    for (const QString& name : folder.entryList({u"velmo.log*"_s}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts) + lines;
        }
    }
    return lines;
}

// Every secret the run held: tokens, codes, the PKCE challenge and state, client secrets.
QStringList& heldSecrets() {
    // Grows over all tests and is not reset between them, because the last test compares the whole
    // run's log with it.
    static QStringList secrets;
    return secrets;
}

// Empty values are skipped because every line contains the empty string, which would make the log
// check fail at once. Duplicates are skipped so that the list's size counts distinct secrets.
void hold(const QString& secret) {
    if (!secret.isEmpty() && !heldSecrets().contains(secret)) {
        heldSecrets() << secret;
    }
}

// The employee in the browser: asks the stand-in's consent page to approve (or deny) at once and
// follows its redirect to the program's loopback listener.
class ConsentingBrowser final : public core::BrowserLauncher {
public:
    // Returns before anything has been answered; the consent request and the redirect after it run
    // later in the event loop, as with a real browser. Nothing reaches the listener unless the
    // caller keeps that loop turning.
    bool open(const QUrl& url) override {
        ++opened;
        QUrl consent = url;
        // The employee's browser reaches the stand-in directly, whatever name the program uses.
        consent.setHost(u"127.0.0.1"_s);
        QUrlQuery query(url);
        // State and challenge leave the program only in this address, so this is where the run can
        // get hold of them.
        hold(query.queryItemValue(u"state"_s));
        hold(query.queryItemValue(u"code_challenge"_s));
        query.addQueryItem(u"login_hint"_s, QString::fromLatin1(employee));
        // The flag is read when the address is opened, so a test has to change it before it starts
        // the sign-in.
        query.addQueryItem(approve ? u"auto_approve"_s : u"auto_deny"_s, u"1"_s);
        consent.setQuery(query);
        auto* reply = network.get(QNetworkRequest(consent));
        // The reply is also the context object of the connection, so the callback cannot run once
        // the reply is gone.
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            const auto location = reply->header(QNetworkRequest::LocationHeader).toUrl();
            // The code is noted before the redirect is followed, so it is on the list by the time
            // the program receives and uses it.
            hold(QUrlQuery(location).queryItemValue(u"code"_s));
            // The reply is still emitting its signal here, so it may only be deleted once control
            // is back in the event loop.
            reply->deleteLater();
            if (location.isValid()) {
                // Delivers code or denial to the program. The answer is of no interest, so the
                // reply is simply left to the network manager as its parent. Without a valid
                // location no request is made.
                network.get(QNetworkRequest(location))->setParent(&network);
            }
        });
        return true;
    }
    bool approve = true;
    int opened = 0;
    QNetworkAccessManager network;
};

// The same service by a name that only the proxy resolves: loopback and "localhost" never go
// through a proxy. The stand-in's certificate covers the name.
const QString kProxiedName = u"devstack.test"_s;

QUrl byName(QUrl url) {
    url.setHost(kProxiedName);
    return url;
}

// Builds the form in which the proxy lists a tunnel: port 8443 gives "devstack.test:8443". The
// address must name its port, since QUrl::port() returns -1 when none is given.
QString tunnelTo(const QUrl& url) {
    return kProxiedName + u':' + QString::number(url.port());
}

// The program's proxy factory, with https_proxy set to `proxy` and nothing else.
void useProxy(const QString& proxy) {
    // Qt takes ownership of the factory and drops the one set before. The factory outlives this
    // call, so the lambda holds its own copy of the address.
    QNetworkProxyFactory::setApplicationProxyFactory(
        new core::SystemProxyFactory([proxy](const char* name) {
            // Any other variable the factory asks for reads as empty, so the settings of the
            // machine running the test have no influence.
            return qstrcmp(name, "https_proxy") == 0 ? proxy.toUtf8() : QByteArray();
        }));
}

// Real time plus an offset, which lets a test age the tokens without waiting. Coarser durations
// such as seconds(95) convert to the microsecond offset without loss.
class ShiftedClock final : public core::SystemClock {
public:
    TimePoint now() const override { return core::SystemClock().now() + shift; }
    microseconds shift{0};
};

}  // namespace

class TestSignInFlow : public QObject {
    Q_OBJECT

    test::DevStackProcess _stack;
    QTemporaryDir _settingsDir;
    // Kept as a member so that a test can report a lost connection after the objects are built.
    std::shared_ptr<test::FakeConnectivityMonitor> _monitor;
    std::shared_ptr<ErrorHandler> _errors;
    std::shared_ptr<SharedPreferencesProvider> _preferences;
    std::shared_ptr<ServerPodClientProvider> _clients;
    std::shared_ptr<ServerPodProvider> _serverPod;
    std::shared_ptr<KeycloakApiProvider> _keycloak;
    std::shared_ptr<ConsentingBrowser> _browser;
    std::shared_ptr<GoogleSignInProviderImpl> _google;
    std::shared_ptr<ShiftedClock> _clock;
    std::shared_ptr<AuthRepositoryImpl> _auth;

    // Created in init() and not in build(), so that a second build within one test finds the
    // secrets the first one stored.
    std::shared_ptr<MemorySecureStore> _secrets;

    void build(const QUrl& keycloak, const std::optional<QUrl>& backend = std::nullopt,
               const std::optional<QUrl>& googleBase = std::nullopt) {
        _monitor = std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi);
        auto internet = std::make_shared<core::InternetConnectionManager>(_monitor);
        test::spinEventLoop(3);
        _errors = std::make_shared<ErrorHandler>(internet);
        _preferences = std::make_shared<SharedPreferencesProvider>(
            std::make_unique<QSettings>(_settingsDir.filePath(u"velmo.ini"_s),
                                        QSettings::IniFormat),
            _secrets);
        // Waits for the stored values before anything that reads them is built.
        VELMO_AWAIT_SUCCESS(_preferences->initialize());
        _clients = std::make_shared<ServerPodClientProvider>(
            backend.value_or(_stack.backend()).toString(),
            std::make_shared<ServerPodKeyManager>(_preferences));
        _serverPod = std::make_shared<ServerPodProvider>(_clients, _errors);
        const auto config = test::DevStackProcess::deployConfig();
        // Keycloak's address is passed on without its trailing slash.
        _keycloak = std::make_shared<KeycloakApiProvider>(
            keycloak.toString(QUrl::StripTrailingSlash),
            config.value(u"keycloakClientSecret"_s).toString(), _errors);
        // The session repository gets this same object, so changing the shift later takes effect
        // at its next look at the time.
        _clock = std::make_shared<ShiftedClock>();
        auto sessions = std::make_shared<SessionRepositoryImpl>(
            std::make_shared<SessionApiProviderImpl>(_serverPod), _keycloak, _preferences, _clock);
        core::GoogleSignInConfig google;
        google.clientId = config.value(u"googleClientId"_s).toString();
        const QUrl googleUrl = googleBase.value_or(_stack.google());
        // Resolving a path that begins with a slash replaces the whole path of the base, so it
        // makes no difference whether the base ends in one.
        google.authorizationEndpoint = googleUrl.resolved(QUrl(u"/o/oauth2/v2/auth"_s));
        google.tokenEndpoint = googleUrl.resolved(QUrl(u"/token"_s));
        _browser = std::make_shared<ConsentingBrowser>();
        _google = std::make_shared<GoogleSignInProviderImpl>(google, _browser);
        VELMO_AWAIT_SUCCESS(_google->initialise());
        _auth = std::make_shared<AuthRepositoryImpl>(
            _preferences, std::make_shared<AuthApiProviderImpl>(_google), sessions,
            std::make_shared<UserProviderImpl>(_serverPod), []() -> QCoro::Task<core::DeviceInfo> {
                // Fixed values, so the tests do not depend on the machine. The lambda is a
                // coroutine without captures and so has nothing that could dangle if it outlived
                // the lambda object.
                co_return core::DeviceInfo{u"SN-INTEGRATION-1"_s, u"4C4C4544-0042"_s,
                                           u"Latitude 7440"_s, u"WS-TEST"_s,
                                           core::OperatingSystem::windows};
            });
    }

    // Runs the whole sign-in and notes the tokens it stored. A failed check leaves only this
    // helper, not the test that called it, so the tests check the stored state themselves.
    void signIn() {
        const auto outcome = test::await(_auth->signIn(), 20000);
        QVERIFY2(outcome.finished && !outcome.error, qPrintable(test::errorMessage(outcome.error)));
        if (const auto session = _preferences->getSession()) {
            hold(session->access());
            hold(session->refresh());
        }
    }

private Q_SLOTS:
    void initTestCase() {
        core::AppLog::Options log;
        log.folder = logDir().path();
        log.toStandardError = false;
        QVERIFY(core::AppLog::install(log));
        QLoggingCategory::setFilterRules(core::AppLog::debugRules(u"all"_s));
        hold(test::DevStackProcess::keycloakSecret());
        // Access tokens live 100 seconds, which is what the renewal test's arithmetic is based on.
        const QString error = _stack.start({u"--access-ttl"_s, u"100"_s});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Gives each test an empty settings file and an empty secure store; otherwise the session of
    // one test would count as a sign-in in the next.
    void init() {
        QFile::remove(_settingsDir.filePath(u"velmo.ini"_s));
        _secrets = std::make_shared<MemorySecureStore>();
        build(_stack.keycloak());
    }

    // Replaces the factory a test may have set. It also runs after a failed test, so a proxy that
    // no longer exists cannot break the tests that follow.
    void cleanup() { QNetworkProxyFactory::setUseSystemConfiguration(true); }

    void signInStoresSessionUserAndFlag() {
        QVERIFY(!_preferences->isAuthorized() && !_preferences->isAllSetForLogin());
        signIn();
        QCOMPARE(_browser->opened, 1);
        QVERIFY(_preferences->getSession());
        QCOMPARE(_preferences->getUser()->email, QString::fromLatin1(employee));
        QVERIFY(_preferences->isAuthorized());
        // Asks the repository as the start-up check does, which goes beyond reading the stored
        // flag.
        QCOMPARE(test::awaitValue(_auth->isAuthorized()), true);

        // The preferences file holds the user and the flag, never a token.
        _preferences.reset();
        QFile file(_settingsDir.filePath(u"velmo.ini"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(stored.contains("isAuthorized=true"));
        // Looks for the letters JWTs begin with, so a token of any kind would be found without
        // knowing its value.
        QVERIFY(!stored.contains("eyJ"));  // no JWT anywhere
        QVERIFY(!stored.contains("session"));
    }

    void deniedConsentLeavesTheStoreUntouched() {
        _browser->approve = false;
        const auto outcome = test::await(_auth->signIn(), 20000);
        // A refusal in the browser arrives as a missing Google user, not as a network or Keycloak
        // error.
        QCOMPARE(test::errorMessage(outcome.error), u"errors.googleUserIsEmpty"_s);
        QVERIFY(!_preferences->getSession() && !_preferences->getUser());
        QVERIFY(!_preferences->isAuthorized());
    }

    void unreachableKeycloakWithoutInternetIsAPlainAppException() {
        // Only Keycloak's address changes. Google still answers, so the sign-in gets as far as the
        // token exchange before it fails.
        build(QUrl(u"http://127.0.0.1:9"_s));  // nothing listens there
        // Has to come after build(), which creates a new monitor that reports wifi.
        _monitor->report(core::ConnectivityReading::none);
        const auto outcome = test::await(_auth->signIn(), 20000);
        QVERIFY(outcome.error);
        try {
            std::rethrow_exception(outcome.error);
        } catch (const core::NoInternetException&) {
            // This clause must stay ahead of the AppException one, which would also accept a
            // derived type and hide the difference being tested.
            QFAIL("the caller gets a plain AppException carrying the text");
        } catch (const core::AppException& error) {
            QCOMPARE(error.toString(), u"errors.noInternet"_s);
        }
        QVERIFY(!_preferences->getSession());
    }

    void sessionPastItsTenthIsRenewedAtStart() {
        signIn();
        const auto before = _preferences->getSession()->access();
        // The threshold is 10 seconds for a token that lives 100, and 95 have passed.
        _clock->shift = seconds(95);  // 5 s of 100 left: less than a tenth
        QCOMPARE(test::awaitValue(_auth->isAuthorized(), 20000), true);
        // A positive answer alone would also come from an unrenewed session; the changed access
        // token shows that the renewal took place.
        QVERIFY(_preferences->getSession()->access() != before);
    }

    void bothTokensExpiredIsNoWithoutARequest() {
        signIn();
        const auto before = _preferences->getSession();
        const auto logBefore = _stack.log().count('\n');
        // 400 days ahead, far enough for the refresh token to have run out as well, so there is
        // nothing left to renew with.
        _clock->shift = hours(24 * 400);
        QCOMPARE(test::awaitValue(_auth->isAuthorized(), 20000), false);
        // The answer is no, yet the stored session stays as it was: the check itself deletes
        // nothing.
        QCOMPARE(_preferences->getSession(), before);
        // Background work has to end before the lines are counted, or a request sent late would go
        // unnoticed.
        QVERIFY(test::finishDetachedTasks());
        QCOMPARE(_stack.log().count('\n'), logBefore);
    }

    void refusedCallSignsOutOnceAndClearsTheStore() {
        signIn();
        core::ServiceLocator locator;
        auto navigation = std::make_shared<test::RecordingNavigation>();
        std::shared_ptr<core::AppScopes> scopes;
        // The pointer is declared first because the auth scope's setup captures it by reference.
        // That setup runs only in pushAuth(), when the pointer has been assigned.
        scopes = std::make_shared<core::AppScopes>(
            std::vector<core::AppScope>{
                {core::AppScopeType::preAuth, [] {}, {}},
                {core::AppScopeType::auth,
                 [&] {
                     auto logOut =
                         std::make_shared<domain::LogOutUseCase>(_auth, navigation, scopes);
                     locator.registerSingleton<domain::LogOutUseCase>(logOut);
                     auto handler = std::make_shared<PostLoginLayerErrorHandler>(logOut);
                     // From here on the error handler passes failures to this layer as well, which
                     // is what turns a refused call into a sign-out.
                     _errors->addLayerHandler(handler);
                 },
                 {}}},
            locator);
        scopes->pushPreAuth();
        scopes->pushAuth();

        // Integer division keeps the class of the status: 200 and 204 both give 2, so any success
        // will do.
        QCOMPARE(_stack.control(u"expireSession"_s, u"session=all"_s).status / 100, 2);
        // Three refused calls in a row, each with the same error for its caller, must still lead
        // to a single sign-out.
        for (int i = 0; i < 3; ++i) {
            const auto refused = test::await(_serverPod->me());
            QCOMPARE(test::errorMessage(refused.error), u"errors.unauthorized"_s);
        }
        // The sign-out runs beside the failed calls and not within them, so its effects are polled
        // for.
        QTRY_COMPARE(navigation->signInPages, 1);
        QCOMPARE(locator.scopeCount(), 2);
        QTRY_VERIFY(!_preferences->isAuthorized());
        QVERIFY(!_preferences->getSession() && !_preferences->getUser());
        // Takes out the handler added by the auth scope, whose use case is tied to this test's
        // navigation and scopes.
        _errors->removeLayerHandler<PostLoginLayerErrorHandler>();
    }

    void signOutWithoutTheBackendStillClearsEverything() {
        signIn();
        // The same stored state, with the backend out of reach.
        build(_stack.keycloak(), QUrl(u"http://127.0.0.1:9/"_s));
        // The rebuild has just created a new monitor, so the loss of connection is reported after
        // it.
        _monitor->report(core::ConnectivityReading::none);
        // Shows that the rebuilt objects did read the old session back; without this the checks
        // after the sign-out would prove nothing.
        QVERIFY(_preferences->getSession());
        VELMO_AWAIT_SUCCESS(_auth->logOut(), 20000);
        QVERIFY(!_preferences->getSession() && !_preferences->getUser());
        QVERIFY(!_preferences->isAuthorized());
    }

    void signOutRacingANewSignInKeepsTheNewSession() {
        signIn();
        // Shared between test and coroutine, so the result has a place to go whichever of the two
        // ends first.
        auto cleanUp = std::make_shared<test::Outcome<void>>();
        // Everything is passed as a by-value parameter because those are copied into the
        // coroutine's frame. Captures would live in the temporary lambda object, which is gone
        // after this statement while the coroutine is still suspended. The task starts at once and
        // runs on although its handle is dropped. If logOut() throws, finished stays false and the
        // wait below times out.
        [](auto auth, auto outcome) -> QCoro::Task<void> {
            co_await auth->logOut();
            outcome->finished = true;
        }(_auth, cleanUp);
        signIn();  // signs in again while the backend logout is still on its way
        QTRY_VERIFY_WITH_TIMEOUT(cleanUp->finished, 20000);
        // The older sign-out has finished by now, so whatever it was going to clear is cleared;
        // session, user and flag must be those of the second sign-in.
        QVERIFY(_preferences->getSession());
        QVERIFY(_preferences->getUser());
        QVERIFY(_preferences->isAuthorized());
        QCOMPARE(test::awaitValue(_auth->isAuthorized(), 20000), true);
    }

    // Sign-in (Google's token, Keycloak's exchange), backend calls, the streaming connection and
    // the update feed each open their tunnel through the system's proxy.
    void everyKindOfTrafficGoesThroughTheProxy() {
        test::ConnectProxy proxy;
        proxy.resolve(kProxiedName, u"127.0.0.1"_s);
        // Set before build(), so that the connections of all objects built there are opened with
        // the proxy in place.
        useProxy(proxy.url());
        build(byName(_stack.keycloak()), byName(_stack.backend()), byName(_stack.google()));

        signIn();
        QVERIFY(proxy.tunnels().contains(tunnelTo(_stack.google())));
        QVERIFY(proxy.tunnels().contains(tunnelTo(_stack.keycloak())));
        QVERIFY(proxy.tunnels().contains(tunnelTo(_stack.backend())));

        auto& client = _clients->client();
        // Signing in has already opened tunnels to the backend, so only those added after this
        // point count. With three in the list, mid(3) gives just the new ones.
        qsizetype before = proxy.tunnels().size();
        QVERIFY(!test::await(client.openStream()).error);
        QTRY_COMPARE_WITH_TIMEOUT(client.streamStatus(), rpc::RpcStreamStatus::connected, 20000);
        QCOMPARE(proxy.tunnels().mid(before), QStringList{tunnelTo(_stack.backend())});
        VELMO_AWAIT_SUCCESS(client.closeStream());

        auto updater = std::make_shared<update::Updater>(
            byName(_stack.backend()).toString() + u"updates"_s, QString(), nullptr);
        updater->setUp();
        before = proxy.tunnels().size();
        // Being up to date is a result the updater can only reach by reading the feed, so this
        // shows that the proxied request was answered.
        QCOMPARE(test::awaitValue(updater->check(update::Updater::CheckKind::Foreground), 20000),
                 update::Updater::CheckResult::UpToDate);
        QCOMPARE(proxy.tunnels().mid(before), QStringList{tunnelTo(_stack.backend())});
        QCOMPARE(proxy.refusals(), 0);
    }

    void proxyAskingForCredentialsGivesItsOwnError() {
        test::ConnectProxy proxy(true);
        useProxy(proxy.url());
        build(byName(_stack.keycloak()), byName(_stack.backend()), byName(_stack.google()));
        const QString named = u"errors.proxyAuthenticationRequired"_s;

        // Backend, Keycloak and Google are tried one by one first, so a failure here tells which
        // of them maps the proxy's answer differently.
        QCOMPARE(test::errorMessage(test::await(_serverPod->me(), 20000).error), named);
        QCOMPARE(test::errorMessage(test::await(_keycloak->startSession(u"t"_s), 20000).error),
                 named);
        QCOMPARE(test::errorMessage(test::await(_google->signIn(), 20000).error), named);
        // Through the whole sign-in the employee sees the same text.
        QCOMPARE(test::errorMessage(test::await(_auth->signIn(), 20000).error), named);

        auto& client = _clients->client();
        QVERIFY(!test::await(client.openStream()).error);
        QTRY_COMPARE_WITH_TIMEOUT(client.streamStatus(), rpc::RpcStreamStatus::disconnected, 20000);
        const QStringList lines = logLines();
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
            // Compared from the end of the line, as the beginning holds parts that vary from run
            // to run.
            return line.endsWith(
                u" velmo.stream: Streaming connection refused: The network's proxy requires "
                u"authentication"_s);
        }));
        QVERIFY(proxy.tunnels().isEmpty());
        // One refusal at least for each attempt above: the backend call, Keycloak, Google, the
        // whole sign-in and the stream make five.
        QVERIFY(proxy.refusals() >= 5);
    }

    // Last: every secret the run held, pushed once more through the paths that log (a refused
    // call, a failing call, a streaming connection refused with its token in the address, the
    // Google and Keycloak token calls), and none of them in the log files.
    void logsNeverHoldASecretOrTheEmployee() {
        signIn();
        const auto account = test::await(_google->signIn(), 20000);
        // Two levels: the outer value says that the call returned, the inner one that it returned
        // an account.
        QVERIFY(account.value && *account.value);
        hold((*account.value)->accessToken);
        const auto keycloak = test::await(_keycloak->startSession((*account.value)->accessToken));
        QVERIFY(keycloak.value);
        hold(keycloak.value->accessToken);
        hold(keycloak.value->refreshToken);
        // A made-up refresh token that Keycloak turns down, so the path that logs a failed renewal
        // runs with a value that is easy to search for.
        QVERIFY(test::await(_keycloak->refreshSession(u"not-a-refresh-token-0042"_s)).error);
        hold(u"not-a-refresh-token-0042"_s);

        // Makes the next employee.me call fail with status 500, which logs a failing call as
        // opposed to the refused one after it.
        QCOMPARE(_stack.control(u"failNext"_s, u"endpoint=employee.me&status=500"_s).status / 100,
                 2);
        QVERIFY(test::await(_serverPod->me(), 20000).error);
        QCOMPARE(_stack.control(u"expireSession"_s, u"session=all"_s).status / 100, 2);
        QVERIFY(test::await(_serverPod->me(), 20000).error);
        auto& client = _clients->client();
        QVERIFY(!test::await(client.openStream()).error);
        // Either outcome will do; what matters is that the attempt is over and has been logged
        // before the files are read.
        QTRY_VERIFY_WITH_TIMEOUT(client.streamStatus() != rpc::RpcStreamStatus::connecting, 20000);
        test::await(client.closeStream());

        const QByteArray stack = _stack.log();
        QVERIFY(!stack.contains("eyJ"));
        QVERIFY(!stack.contains(employee));

        const QStringList lines = logLines();
        // Guards against an empty pass: with no lines or no secrets the loops below would find
        // nothing to object to.
        QVERIFY(lines.size() > 20);  // the run did log: HTTP lines, failed calls, the stream
        QVERIFY(heldSecrets().size() >= 10);
        // Matches an address whose query was written out. "://h/p?a=1" is caught, while
        // "://h/p?…", where the query was replaced by an ellipsis, is let through.
        const QRegularExpression queryKept(u"://[^\\s?]*\\?(?!…)"_s);
        for (const auto& line : lines) {
            for (const auto& secret : heldSecrets()) {
                QVERIFY2(!line.contains(secret), qPrintable(line.left(120)));
            }
            // Catches tokens and parameters the run did not note, by the marks they have in
            // common. Failure messages show only the first 120 characters of the line.
            QVERIFY2(!line.contains(u"eyJ"_s) && !line.contains(u"access_token"_s) &&
                         !line.contains(QString::fromLatin1(employee)),
                     qPrintable(line.left(120)));
            QVERIFY2(!queryKept.match(line).hasMatch(), qPrintable(line.left(120)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSignInFlow)
#include "test_sign_in_flow.moc"
