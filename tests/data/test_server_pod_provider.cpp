// The backend client provider: URL normalisation, the key read afresh for every call, guarded
// calls that fail with application exceptions, and its registrations.
#include "core/config/app_config.h"
#include "core/di/service_locator.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/server_pod/server_pod_di.h"
#include "data/server_pod/server_pod_provider.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fixture_servers.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QTest>

// Follows backend calls from the configured URL to the bytes on the wire and back to the caller's
// result or exception. A `Fixture` joins a fake session store and a fake connectivity monitor to
// the real key manager, client and error handler, while a local HTTP server gives queued answers
// and records the requests. Answers must therefore be queued before the calls, in the order of the
// calls. The last test builds the same services through the global service locator, which is
// shared state and is reset after each test.
class TestServerPodProvider : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void fixesTheHostUrl_data();
    void fixesTheHostUrl();
    void unparsableUrlFails();
    void keyIsReadAfreshForEveryCall();
    void failuresLeaveAsApplicationExceptions_data();
    void failuresLeaveAsApplicationExceptions();
    void registersItsThreeServices();
};

#ifndef Q_MOC_RUN

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;

namespace {

class FakeSessionStore final : public StoredSessionReader {
public:
    // Public so that a test can sign in or out between two calls; the key manager shares this
    // object and sees the change.
    std::optional<protocol::authorization::AuthSession> session;
    std::optional<protocol::authorization::AuthSession> getSession() const override {
        return session;
    }
};

struct Fixture {
    std::shared_ptr<FakeSessionStore> store = std::make_shared<FakeSessionStore>();
    std::shared_ptr<ErrorHandler> errorHandler;
    std::unique_ptr<ServerPodProvider> provider;

    explicit Fixture(const QString& baseUrl) {
        auto manager = std::make_shared<core::InternetConnectionManager>(
            std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi));
        // Lets work queued by the new connection manager run before the error handler is built on
        // it.
        test::spinEventLoop(3);
        errorHandler = std::make_shared<ErrorHandler>(manager);
        provider = std::make_unique<ServerPodProvider>(
            std::make_shared<ServerPodClientProvider>(baseUrl,
                                                      std::make_shared<ServerPodKeyManager>(store)),
            errorHandler);
    }
};

const char* const userJson = R"({"id": 1, "hrmId": 2, "email": "e", "firstNameRu": "a",
    "firstNameEn": "b", "lastNameRu": "c", "lastNameEn": "d", "createdAt": "2023-01-10T08:00:00Z",
    "updatedAt": "2023-01-10T08:00:00Z"})";

protocol::authorization::LoginInput loginInput() {
    return protocol::authorization::LoginInput(
        u"kc.a"_s, u"kc.r"_s,
        protocol::devices::DeviceInfo(u"S"_s, u"U"_s, u"M"_s, u"N"_s,
                                      protocol::devices::OperatingSystem::windows));
}

}  // namespace

// Qt Test calls this by name after each test function and each data row, so registrations made in
// one test cannot reach the next.
void TestServerPodProvider::cleanup() {
    core::getIt().reset();
}

void TestServerPodProvider::fixesTheHostUrl_data() {
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("used");
    QTest::newRow("slash added") << u"https://api.corvane.com"_s << u"https://api.corvane.com/"_s;
    QTest::newRow("slash kept") << u"https://api.corvane.com/"_s << u"https://api.corvane.com/"_s;
    // The slash goes after the whole path, not just after the host and port.
    QTest::newRow("path") << u"http://127.0.0.1:8080/rpc"_s << u"http://127.0.0.1:8080/rpc/"_s;
    // Scheme and host ignore case and are lowered, but a path is case-sensitive, so `Rpc` keeps
    // its capital.
    QTest::newRow("lower case") << u"HTTPS://API.Corvane.COM/Rpc/"_s
                                << u"https://api.corvane.com/Rpc/"_s;
}

void TestServerPodProvider::fixesTheHostUrl() {
    QFETCH(QString, configured);
    QFETCH(QString, used);
    QCOMPARE(ServerPodClientProvider::_fixServerPodHostUrl(configured), used);
}

void TestServerPodProvider::unparsableUrlFails() {
    // The bracket of the IPv6 address is never closed, so the text cannot be parsed as a URL. The
    // cast discards a result that is of no interest here.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             (void)ServerPodClientProvider::_fixServerPodHostUrl(u"http://[::1"_s));
}

void TestServerPodProvider::keyIsReadAfreshForEveryCall() {
    test::FixtureHttpServer server;
    // The three answers serve `login`, `me` and `logout`, in that order.
    server.respond({200, R"({"access": "session.access", "refresh": "session.refresh"})"});
    server.respond({200, userJson});
    // This is not JSON, yet `logout` must succeed, so its result cannot depend on the content of
    // the answer.
    server.respond({200, "whatever"});
    Fixture f(server.baseUrl().chopped(1));  // configured without the trailing "/"

    auto session = test::await(f.provider->login(loginInput()));
    QVERIFY(!session.error);
    // The provider can only read sessions through `StoredSessionReader`, so the test itself stores
    // what `login` returned. The next call has to pick up the new access token.
    f.store->session = *session.value;
    auto user = test::await(f.provider->me());
    QVERIFY(!user.error);
    QCOMPARE(user.value->email(), u"e"_s);
    // Dropping the session on the same provider shows that the key is not cached: a remembered key
    // would still appear in the body of `logout`.
    f.store->session.reset();
    QVERIFY(!test::await(f.provider->logout()).error);

    const auto& requests = server.requests();
    QCOMPARE(requests.at(0).target, QByteArray("/authorization.login"));
    // No session exists at login, and the field is then left out altogether, not sent empty.
    QVERIFY(!requests.at(0).body.contains("\"auth\""));
    QCOMPARE(requests.at(1).target, QByteArray("/employee.me"));
    // Compared byte for byte, so the order of the fields counts too. It is the access token that
    // travels as `auth`, not the refresh token.
    QCOMPARE(requests.at(1).body, QByteArray(R"({"auth":"session.access","method":"call"})"));
    QCOMPARE(requests.at(2).body, QByteArray(R"({"method":"call"})"));
}

void TestServerPodProvider::failuresLeaveAsApplicationExceptions_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("401") << 401 << QByteArray("Unauthorized") << u"errors.unauthorized"_s;
    // The status alone would not tell this case apart; the expected message depends on the
    // `errorType` carried in the body.
    QTest::newRow("userNotFound")
        << 400
        << QByteArray(R"({"className":"ServerException","data":{"message":"m","errorType":0}})")
        << u"errors.userNotFound"_s;
    // A successful status does not guarantee a usable answer: the list's only element has nothing
    // but an `id`, and the reading failure must also arrive as an application exception.
    QTest::newRow("bad list") << 200 << QByteArray(R"([{"id": 1}])")
                              << u"errors.unknownException"_s;
}

void TestServerPodProvider::failuresLeaveAsApplicationExceptions() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    test::FixtureHttpServer server;
    server.respond({status, body});
    Fixture f(server.baseUrl());
    // The call returns a list, which is what the malformed array in the last row needs.
    auto outcome = test::await(f.provider->myDevices());
    QCOMPARE(test::errorMessage(outcome.error), expected);
}

void TestServerPodProvider::registersItsThreeServices() {
    auto& locator = core::getIt();
    // The configuration and the error handler are registered in the new scope first, and `setup`
    // runs last, when both can be found.
    locator.pushNewScope(u"preAuth"_s, [] {
        auto& l = core::getIt();
        core::AppConfig config;
        // No request is sent in this test, so nothing has to listen at this address.
        config.backendBaseUrl = u"http://127.0.0.1:9"_s;
        l.registerSingleton<core::AppConfig>(std::make_shared<core::AppConfig>(config));
        auto manager = std::make_shared<core::InternetConnectionManager>(
            std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::wifi));
        l.registerSingleton<ErrorHandler>(std::make_shared<ErrorHandler>(manager));
        ServerPodDI::setup();
    });
    QVERIFY(!locator.isReady<ServerPodKeyManager>());
    // The key manager waits for the session store.
    QTemporaryDir settingsDir;
    const QString settingsFile = settingsDir.filePath(u"settings.ini"_s);
    locator.registerSingletonAsync<SharedPreferencesProvider>(
        [settingsFile]() -> QCoro::Task<std::shared_ptr<SharedPreferencesProvider>> {
            co_return std::make_shared<SharedPreferencesProvider>(
                std::make_unique<QSettings>(settingsFile, QSettings::IniFormat),
                std::make_shared<MemorySecureStore>());
        });
    // Waiting here lets the asynchronous session store finish, and with it the services that
    // depend on it, before `get` asks for them.
    QVERIFY(!test::await(locator.allReady()).error);
    // The added slash shows that the configured address went through the same URL fixing as above.
    QCOMPARE(locator.get<ServerPodClientProvider>()->client().baseUrl(), u"http://127.0.0.1:9/"_s);
    QVERIFY(locator.get<ServerPodProvider>());
}

#endif

QTEST_GUILESS_MAIN(TestServerPodProvider)
#include "test_server_pod_provider.moc"
