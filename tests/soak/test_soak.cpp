// Soak: 1,000 drops and reconnections of the streaming connection and 200 sign-ins and sign-outs
// against the stand-in, each after a warm-up; resident memory must grow by less than 2 MB and
// open file descriptors not at all. Runs under the sanitizers (LeakSanitizer checks at exit).
#include "core/managers/internet_connection_manager.h"
#include "data/auth/auth_repository_impl.h"
#include "data/exception/error_handler.h"
#include "data/keycloak/keycloak_api_provider.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/server_pod/server_pod_client_provider.h"
#include "data/server_pod/server_pod_key_manager.h"
#include "data/server_pod/server_pod_provider.h"
#include "data/session/session_repository_impl.h"
#include "data/user/user_provider_impl.h"
#include "data/web_sockets/server_pod_web_socket_provider.h"
#include "devstack/devstack_fixture.h"
#include "support/fake_connectivity_monitor.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <unistd.h>

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;
using namespace std::chrono;
using rpc::RpcStreamStatus;

// Live heap bytes as the sanitizer's allocator counts them (absent without it).
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer runtime's own name
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

namespace {

constexpr auto employee = "anna.ivanova@corvane.com";
constexpr qint64 maxResidentGrowth = 2 * 1024 * 1024;

struct Usage {
    qint64 residentBytes = 0;
    qint64 heapBytes = 0;
    int descriptors = 0;
};

Usage usageOf(qint64 pid) {
    Usage usage;
    const QString proc = u"/proc/"_s + QString::number(pid);
    QFile statm(proc + u"/statm"_s);
    if (statm.open(QIODevice::ReadOnly)) {
        usage.residentBytes =
            statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
    }
    usage.descriptors =
        static_cast<int>(QDir(proc + u"/fd"_s)
                             .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                             .size());
    return usage;
}

// This process, once the background work of the last cycle (closing its connections) is over
// and what was left for deletion is gone.
Usage ownUsage() {
    if (!test::finishDetachedTasks()) {
        qWarning("background tasks were still running when memory was measured");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::spinEventLoop(5);
    Usage usage = usageOf(QCoreApplication::applicationPid());
    if (__sanitizer_get_current_allocated_bytes) {
        usage.heapBytes = static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
    }
    return usage;
}

void report(const char* what, int cycles, const Usage& before, const Usage& after,
            const Usage& standInBefore, const Usage& standInAfter,
            const QList<qint64>& residentAtQuarters) {
    QStringList quarters;
    for (const qint64 resident : residentAtQuarters) {
        quarters << QString::number((resident - before.residentBytes) / 1024);
    }
    qInfo(
        "%s: %d cycles after the warm-up; resident memory %+lld KiB (%lld -> %lld KiB; at each "
        "quarter %s KiB), live heap %+lld KiB, descriptors %+d (%d -> %d); stand-in: resident "
        "%+lld KiB, descriptors %+d",
        what, cycles, (after.residentBytes - before.residentBytes) / 1024,
        before.residentBytes / 1024, after.residentBytes / 1024, qPrintable(quarters.join(u", "_s)),
        (after.heapBytes - before.heapBytes) / 1024, after.descriptors - before.descriptors,
        before.descriptors, after.descriptors,
        (standInAfter.residentBytes - standInBefore.residentBytes) / 1024,
        standInAfter.descriptors - standInBefore.descriptors);
}

// Runs the event loop until `done` holds; false after `timeoutMs`.
template <class Condition>
bool waitFor(Condition done, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

class SignedInSession final : public StoredSessionReader {
public:
    explicit SignedInSession(const test::BackendSession& session)
        : _session(session.access, session.refresh) {}
    std::optional<protocol::authorization::AuthSession> getSession() const override {
        return _session;
    }

private:
    protocol::authorization::AuthSession _session;
};

// The employee in the browser: approves at once and follows the redirect back to the listener.
// Each sign-in gets a browser of its own: every listener has a new port, and one browser keeping
// a connection to each would grow here, not in the program.
class ConsentingBrowser final : public core::BrowserLauncher {
public:
    bool open(const QUrl& url) override {
        QUrl consent = url;
        QUrlQuery query(url);
        query.addQueryItem(u"login_hint"_s, QString::fromLatin1(employee));
        query.addQueryItem(u"auto_approve"_s, u"1"_s);
        consent.setQuery(query);
        auto* network = new QNetworkAccessManager;
        auto* reply = network->get(QNetworkRequest(consent));
        QObject::connect(reply, &QNetworkReply::finished, network, [network, reply] {
            const auto location = reply->header(QNetworkRequest::LocationHeader).toUrl();
            reply->deleteLater();
            if (!location.isValid()) {
                network->deleteLater();
                return;
            }
            auto* back = network->get(QNetworkRequest(location));
            QObject::connect(back, &QNetworkReply::finished, network, &QObject::deleteLater);
        });
        return true;
    }
};

// The product's countdown of 5 one-second ticks, run 200 times faster.
class FastClock final : public core::SystemClock {
public:
    [[nodiscard]] std::unique_ptr<Timer> startTimer(
        milliseconds interval, std::function<void()> onTimeout) const override {
        return SystemClock::startTimer(interval / 200, std::move(onTimeout));
    }
};

}  // namespace

class TestSoak : public QObject {
    Q_OBJECT

    test::DevStackProcess _stack;

    [[nodiscard]] Usage standInUsage() const { return usageOf(_stack.processId()); }

    // Runs `warmUp` cycles, then `cycles` measured ones; resident memory may grow by less than
    // 2 MB over them, open descriptors (ours and the stand-in's) not at all.
    void soak(const char* what, int warmUp, int cycles, const std::function<bool(int)>& cycle) {
        for (int i = 0; i < warmUp; ++i) {
            QVERIFY2(cycle(i), qPrintable(u"warm-up cycle "_s + QString::number(i)));
        }
        const Usage before = ownUsage();
        const Usage standInBefore = standInUsage();
        QList<qint64> quarters;
        for (int i = 0; i < cycles; ++i) {
            QVERIFY2(cycle(i), qPrintable(u"cycle "_s + QString::number(i)));
            if ((i + 1) % (cycles / 4) == 0) {
                quarters << ownUsage().residentBytes;
            }
        }
        // The last connections close on their own time on either side (the browser's, the
        // stand-in's end of ours): given a few seconds, so that only what stays open counts.
        waitFor(
            [&] {
                return usageOf(QCoreApplication::applicationPid()).descriptors <=
                           before.descriptors &&
                       standInUsage().descriptors <= standInBefore.descriptors;
            },
            5000);
        const Usage after = ownUsage();
        const Usage standInAfter = standInUsage();
        report(what, cycles, before, after, standInBefore, standInAfter, quarters);
        QVERIFY2(after.residentBytes - before.residentBytes < maxResidentGrowth,
                 "resident memory grew by 2 MB or more");
        QVERIFY2(after.descriptors <= before.descriptors, "descriptors were left open");
        QVERIFY2(standInAfter.descriptors <= standInBefore.descriptors,
                 "the stand-in left descriptors open");
    }

private Q_SLOTS:
    void initTestCase() {
        const QString error = _stack.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Closing and clean-ups run in the background; none may outlive the test.
    void cleanup() { QVERIFY(test::finishDetachedTasks()); }

    void streamingDropAndReconnect() {
        const test::BackendSession session = _stack.signIn(QString::fromLatin1(employee));
        QVERIFY(!session.access.isEmpty());
        auto monitor =
            std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi);
        auto internet = std::make_shared<core::InternetConnectionManager>(monitor);
        QVERIFY(waitFor([&] { return internet->hasInternet(); }));
        auto clients = std::make_shared<ServerPodClientProvider>(
            _stack.backend().toString(),
            std::make_shared<ServerPodKeyManager>(std::make_shared<SignedInSession>(session)));
        auto provider = std::make_shared<ServerPodWebSocketProvider>(
            internet, clients, []() -> QCoro::Task<bool> { co_return false; },
            std::make_shared<FastClock>());

        RpcStreamStatus status = RpcStreamStatus::disconnected;
        int drops = 0;
        auto statuses = provider->onConnectionStatusChanged().listen([&](RpcStreamStatus s) {
            if (s == RpcStreamStatus::waitingToRetry && status != RpcStreamStatus::waitingToRetry) {
                ++drops;
            }
            status = s;
        });
        int pushes = 0;
        auto messages = provider->onDeviceConnectionStatusChanged().listen(
            [&](const protocol::StreamMessage&) { ++pushes; });

        const auto cycle = [&](int index) {
            if (!waitFor([&] { return status == RpcStreamStatus::connected; })) {
                return false;
            }
            const int dropsBefore = drops;
            // Half closed by the server, half cut without a closing handshake.
            const auto dropped =
                _stack.control(u"dropConnections"_s, index % 2 ? u"abort=1"_s : QString());
            return dropped.status == 200 && waitFor([&] { return drops > dropsBefore; }) &&
                   waitFor([&] { return status == RpcStreamStatus::connected; });
        };
        constexpr int warmUp = 100;
        constexpr int cycles = 1000;
        soak("streaming drop and reconnect", warmUp, cycles, cycle);
        provider->dispose();
        QCOMPARE(drops, warmUp + cycles);
        QVERIFY(pushes >= warmUp + cycles);
    }

    void signInAndSignOut() {
        QTemporaryDir settingsDir;
        auto monitor =
            std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi);
        auto internet = std::make_shared<core::InternetConnectionManager>(monitor);
        QVERIFY(waitFor([&] { return internet->hasInternet(); }));
        auto errors = std::make_shared<ErrorHandler>(internet);
        auto preferences = std::make_shared<SharedPreferencesProvider>(
            std::make_unique<QSettings>(settingsDir.filePath(u"velmo.ini"_s), QSettings::IniFormat),
            std::make_shared<MemorySecureStore>());
        VELMO_AWAIT_SUCCESS(preferences->initialize());
        auto serverPod = std::make_shared<ServerPodProvider>(
            std::make_shared<ServerPodClientProvider>(
                _stack.backend().toString(), std::make_shared<ServerPodKeyManager>(preferences)),
            errors);
        auto keycloak = std::make_shared<KeycloakApiProvider>(
            _stack.keycloak().toString(QUrl::StripTrailingSlash),
            test::DevStackProcess::keycloakSecret(), errors);
        auto sessions = std::make_shared<SessionRepositoryImpl>(
            std::make_shared<SessionApiProviderImpl>(serverPod), keycloak, preferences,
            std::make_shared<core::SystemClock>());
        core::GoogleSignInConfig google;
        google.clientId = test::DevStackProcess::googleClientId();
        google.authorizationEndpoint = _stack.google().resolved(QUrl(u"/o/oauth2/v2/auth"_s));
        google.tokenEndpoint = _stack.google().resolved(QUrl(u"/token"_s));
        auto googleSignIn = std::make_shared<GoogleSignInProviderImpl>(
            google, std::make_shared<ConsentingBrowser>());
        VELMO_AWAIT_SUCCESS(googleSignIn->initialise());
        auto auth = std::make_shared<AuthRepositoryImpl>(
            preferences, std::make_shared<AuthApiProviderImpl>(googleSignIn), sessions,
            std::make_shared<UserProviderImpl>(serverPod), []() -> QCoro::Task<core::DeviceInfo> {
                co_return core::DeviceInfo{u"SN-SOAK-1"_s, u"4C4C4544-0042"_s, u"Latitude 7440"_s,
                                           u"WS-SOAK"_s, core::OperatingSystem::windows};
            });

        const auto cycle = [&] {
            const auto signedIn = test::await(auth->signIn(), 20000);
            if (!signedIn.finished || signedIn.error || !preferences->isAuthorized()) {
                qWarning("sign-in: %s", qPrintable(test::errorMessage(signedIn.error)));
                return false;
            }
            const auto signedOut = test::await(auth->logOut(), 20000);
            return signedOut.finished && !signedOut.error && !preferences->isAuthorized() &&
                   !preferences->getSession();
        };
        soak("sign-in and sign-out", 60, 200, [&](int) { return cycle(); });
    }
};

QTEST_GUILESS_MAIN(TestSoak)
#include "test_soak.moc"
