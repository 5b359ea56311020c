// The error handler's mapping, row by row, its layer handlers, and the sign-out reaction that the
// authorised scope adds.
#include "core/async/tasks.h"
#include "core/di/service_locator.h"
#include "core/diagnostics/diagnostics_report.h"
#include "core/exception/format_exception.h"
#include "core/network/network_access.h"
#include "data/api_core/http_client_exception.h"
#include "data/exception/exception_di.h"
#include "protocol/velmo_be_client.h"
#include "rpc/rpc_exceptions.h"
#include "support/fake_connectivity_monitor.h"
#include "support/manual_clock.h"
#include "support/test_support.h"

#include <QNetworkProxy>
#include <QScopeGuard>
#include <QTest>

#include <typeindex>

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;
using core::ConnectivityReading;

namespace {

struct Row {
    const char* name;
    std::function<std::exception_ptr()> failure;
    std::type_index expected;
    std::optional<QString> message;
    std::optional<QString> details;
};

template <class T>
std::function<std::exception_ptr()> failing(T value) {
    return [value] { return std::make_exception_ptr(value); };
}

protocol::ServerException serverException(protocol::ServerExceptionType type) {
    return protocol::ServerException(u"backend says"_s, type);
}

const std::vector<Row>& rows() {
    using namespace core;
    using Type = protocol::ServerExceptionType;
    static const std::vector<Row> table = {
        {"platform channel",
         failing(PlatformChannelException(u"E1"_s, u"native says"_s)),
         typeid(AppPlatformException),
         {},
         u"native says"_s},
        {"platform channel without message",
         failing(PlatformChannelException(u"E1"_s)),
         typeid(AppPlatformException),
         {},
         u""_s},
        {"http 401",
         failing(HttpClientException(401, u"x"_s)),
         typeid(UnauthorizedException),
         {},
         {}},
        {"http 403",
         failing(HttpClientException(403, u"x"_s)),
         typeid(UnauthorizedException),
         {},
         {}},
        {"http 500",
         failing(HttpClientException(500, u"x"_s)),
         typeid(InternalServerException),
         {},
         {}},
        {"http 502",
         failing(HttpClientException(502, u"x"_s)),
         typeid(BadGatewayException),
         {},
         {}},
        {"http 404",
         failing(HttpClientException(404, u"Not found"_s)),
         typeid(UnknownAppException),
         {},
         u"HttpClientException: Not found, statusCode = 404"_s},
        {"http without answer",
         failing(HttpClientException(std::nullopt, u"Connection refused"_s)),
         typeid(UnknownAppException),
         {},
         u"HttpClientException: Connection refused"_s},
        {"rpc 401",
         failing(rpc::RpcClientException(u"<html/>"_s, 401)),
         typeid(UnauthorizedException),
         {},
         {}},
        {"rpc 403",
         failing(rpc::RpcClientException(u""_s, 403)),
         typeid(UnauthorizedException),
         {},
         {}},
        {"rpc 500",
         failing(rpc::RpcClientException(u""_s, 500)),
         typeid(InternalServerException),
         {},
         {}},
        {"rpc 502",
         failing(rpc::RpcClientException(u""_s, 502)),
         typeid(BadGatewayException),
         {},
         {}},
        {"rpc 404",
         failing(rpc::RpcClientException(u"<html>secret page</html>"_s, 404)),
         typeid(UnknownAppException),
         {},
         u"RpcClientException, statusCode = 404"_s},
        {"refused certificate",
         failing(CertificateFailure(CertificateProblem::wrongHost, u"api.example.com"_s)),
         typeid(UntrustedCertificateException),
         {},
         u"api.example.com: the certificate belongs to another server"_s},
        {"proxy asking for credentials",
         failing(ProxyAuthenticationFailure()),
         typeid(ProxyAuthenticationException),
         {},
         {}},
        {"server asking for a Windows sign-in",
         failing(WindowsSignInRefused()),
         typeid(WindowsSignInRefusedException),
         {},
         {}},
        {"socket",
         failing(rpc::SocketException(u"Connection refused"_s)),
         typeid(AppSocketException),
         {},
         {}},
        {"userNotFound",
         failing(serverException(Type::userNotFound)),
         typeid(UserNotFoundException),
         {},
         {}},
        {"userAlreadyExists",
         failing(serverException(Type::userAlreadyExists)),
         typeid(AppException),
         u"backend says"_s,
         {}},
        {"deviceSessionNotCreated",
         failing(serverException(Type::deviceSessionNotCreated)),
         typeid(DeviceSessionNotCreatedException),
         {},
         {}},
        {"deviceSessionNotFound",
         failing(serverException(Type::deviceSessionNotFound)),
         typeid(DeviceSessionNotFoundException),
         {},
         {}},
        {"internal",
         failing(serverException(Type::internal)),
         typeid(InternalServerException),
         {},
         {}},
        {"AuthException",
         failing(protocol::authorization::AuthException(
             u"m"_s, protocol::authorization::AuthExceptionType::tokenNotValid)),
         typeid(UnknownAppException),
         {},
         u"AuthException"_s},
        {"decoding failure",
         failing(core::FormatException(u"Expected text, got null"_s)),
         typeid(UnknownAppException),
         {},
         u"FormatException: Expected text, got null"_s},
        {"application exception again",
         failing(UnauthorizedException()),
         typeid(UnknownAppException),
         {},
         u"errors.unauthorized"_s},
        {"standard exception",
         failing(std::runtime_error("boom")),
         typeid(UnknownAppException),
         {},
         u"boom"_s},
        {"anything else", failing(42), typeid(UnknownAppException), {}, u"Unknown failure"_s},
    };
    return table;
}

// Counts executions of the sign-out use case.
class FakeLogOutUseCase final : public domain::FutureUseCase<void> {
public:
    int started = 0;
    QCoro::Task<void> execute(const domain::NoParams&) override {
        ++started;
        co_return;
    }
};

class RecordingLayerHandler final : public LayerErrorHandler {
public:
    QStringList seen;
    [[noreturn]] void proceedError(const core::AppException& exception) override {
        seen.append(exception.toString());
        exception.raise();
        Q_UNREACHABLE();
    }
};

std::shared_ptr<core::InternetConnectionManager> internet(ConnectivityReading reading) {
    auto manager = std::make_shared<core::InternetConnectionManager>(
        std::make_shared<test::FakeConnectivityMonitor>(reading));
    // The first reading arrives in a later turn of the event loop.
    test::spinEventLoop(3);
    return manager;
}

// The exception handleError throws for `failure`, caught by its exact class.
std::exception_ptr handled(const ErrorHandler& handler, std::exception_ptr failure) {
    try {
        handler.handleError(std::move(failure));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template <class T>
bool isExactly(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const core::AppException& exception) {
        return typeid(exception) == typeid(T);
    } catch (...) {
        return false;
    }
}

}  // namespace

class TestErrorHandler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { core::getIt().reset(); }

    void mapsEveryKindOfFailure_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < static_cast<int>(rows().size()); ++i) {
            QTest::newRow(rows()[static_cast<std::size_t>(i)].name) << i;
        }
    }

    void mapsEveryKindOfFailure() {
        QFETCH(int, row);
        const Row& expected = rows()[static_cast<std::size_t>(row)];
        ErrorHandler handler(internet(ConnectivityReading::wifi));
        const auto error = handled(handler, expected.failure());
        try {
            std::rethrow_exception(error);
        } catch (const core::AppException& exception) {
            QCOMPARE(std::type_index(typeid(exception)), expected.expected);
            QCOMPARE(exception.message(), expected.message);
            QCOMPARE(exception.details(), expected.details);
        } catch (...) {
            QFAIL("not an application exception");
        }
    }

    void withoutInternetEveryFailureIsNoInternet_data() { mapsEveryKindOfFailure_data(); }

    void withoutInternetEveryFailureIsNoInternet() {
        QFETCH(int, row);
        ErrorHandler handler(internet(ConnectivityReading::none));
        const auto error = handled(handler, rows()[static_cast<std::size_t>(row)].failure());
        QVERIFY(isExactly<core::NoInternetException>(error));
    }

    void beforeTheFirstReadingThereIsNoInternet() {
        auto manager = std::make_shared<core::InternetConnectionManager>(
            std::make_shared<test::FakeConnectivityMonitor>(ConnectivityReading::ethernet));
        ErrorHandler handler(manager);
        QVERIFY(isExactly<core::NoInternetException>(
            handled(handler, std::make_exception_ptr(rpc::SocketException(u"x"_s)))));
    }

    void textForms() {
        QCOMPARE(core::UnauthorizedException().toString(), u"errors.unauthorized"_s);
        QCOMPARE(core::AppException().toString(), u"errors.unknownException"_s);
        QCOMPARE(core::AppException(u"ready text"_s, u"errors.x"_s).toString(), u"ready text"_s);
        QCOMPARE(core::UnknownAppException(u"d"_s).toString(), u"errors.unknownException"_s);
    }

    void onlyTheLastLayerHandlerIsConsulted() {
        ErrorHandler handler(internet(ConnectivityReading::wifi));
        auto first = std::make_shared<RecordingLayerHandler>();
        auto last = std::make_shared<RecordingLayerHandler>();
        handler.addLayerHandler(first);
        handler.addLayerHandler(last);
        const auto error =
            handled(handler, std::make_exception_ptr(rpc::RpcClientException(u""_s, 500)));
        QVERIFY(isExactly<core::InternalServerException>(error));
        QVERIFY(first->seen.isEmpty());
        QCOMPARE(last->seen, QStringList{u"errors.internalError"_s});
    }

    void removeLayerHandlerRemovesEveryOneOfItsType() {
        ErrorHandler handler(internet(ConnectivityReading::wifi));
        auto logOut = std::make_shared<FakeLogOutUseCase>();
        auto keep = std::make_shared<RecordingLayerHandler>();
        handler.addLayerHandler(std::make_shared<PostLoginLayerErrorHandler>(logOut));
        handler.addLayerHandler(keep);
        handler.addLayerHandler(std::make_shared<PostLoginLayerErrorHandler>(logOut));
        handler.removeLayerHandler<PostLoginLayerErrorHandler>();
        QCOMPARE(handler.layerHandlers().size(), 1u);
        QCOMPARE(handler.layerHandlers().front(), keep);
    }

    void unauthorisedWhileSignedInStartsSignOut_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("signOuts");
        QTest::newRow("401") << 401 << true << 1;
        QTest::newRow("403") << 403 << true << 1;
        QTest::newRow("500") << 500 << true << 0;
        QTest::newRow("401 offline") << 401 << false << 0;
    }

    void unauthorisedWhileSignedInStartsSignOut() {
        QFETCH(int, status);
        QFETCH(bool, online);
        QFETCH(int, signOuts);
        ErrorHandler handler(
            internet(online ? ConnectivityReading::wifi : ConnectivityReading::none));
        auto logOut = std::make_shared<FakeLogOutUseCase>();
        int told = 0;
        handler.addLayerHandler(
            std::make_shared<PostLoginLayerErrorHandler>(logOut, [&told] { ++told; }));
        for (const auto& failure : {std::make_exception_ptr(rpc::RpcClientException(u""_s, status)),
                                    std::make_exception_ptr(HttpClientException(status, u""_s))}) {
            const auto error = handled(handler, failure);
            // The caller still receives the mapped exception.
            if (status == 401 || status == 403) {
                QCOMPARE(isExactly<core::UnauthorizedException>(error), online);
            }
        }
        test::spinEventLoop(3);
        QCOMPARE(logOut->started, 2 * signOuts);
        // The employee hears of each sign-out (the desktop's gate keeps it to one notice).
        QCOMPARE(told, 2 * signOuts);
    }

    // The report for the IT desk keeps each failure's kind and status and the addresses, and
    // never a secret, a token, a password or an answer's body.
    void diagnosticsHoldNoSecretNorBody() {
        auto& log = core::DiagnosticsLog::instance();
        log.clear();
        // Entries and the report are dated by the log's clock, in UTC.
        auto clock = std::make_shared<test::ManualClock>(
            test::ManualClock::TimePoint(std::chrono::milliseconds(1'797'500'097'500)));
        log.setClock(clock);
        const auto systemClock =
            qScopeGuard([&log] { log.setClock(std::make_shared<core::SystemClock>()); });
        const QString token = u"eyJhbGciOiJSUzI1NiJ9.c2VjcmV0.sig"_s;
        ErrorHandler handler(internet(ConnectivityReading::wifi));
        (void)handled(handler, std::make_exception_ptr(rpc::RpcClientException(
                                   u"{\"accessToken\":\""_s + token + u"\"}"_s, 500)));
        (void)handled(handler, std::make_exception_ptr(HttpClientException(
                                   401, u"refresh_token="_s + token + u" rejected"_s)));
        clock->advance(std::chrono::seconds(2));
        log.recordConnection(u"server: connected"_s);
        log.recordConnection(u"server: connected"_s);  // kept once
        clock->advance(std::chrono::minutes(1));

        core::AppConfig config;
        config.backendBaseUrl = u"https://svc:pa55word@backend.corvane.example/?key="_s + token;
        config.keycloakBaseUrl = u"https://id.corvane.example"_s;
        config.keycloakClientSecret = u"kc-client-s3cret"_s;
        config.googleClientId = u"1234-client.apps.example"_s;
        config.googleClientSecret = u"g-client-s3cret"_s;
        config.googleAuthorizationEndpoint = u"https://accounts.example/o/oauth2/v2/auth"_s;
        config.googleTokenEndpoint = u"https://oauth2.example/token#"_s + token;
        QNetworkProxy::setApplicationProxy(QNetworkProxy(
            QNetworkProxy::HttpProxy, u"proxy.corvane.example"_s, 3128, u"ann"_s, u"proxy-pa55"_s));
        core::DiagnosticsFacts facts{u"1.4.0"_s,
                                     u"27"_s,
                                     u"Test OS"_s,
                                     core::serviceAddresses(config),
                                     core::proxyFor(config.backendBaseUrl),
                                     false};
        facts.logFolder = u"~/.local/state/velmo/logs"_s;
        facts.recentLog = {u"2026-12-17T13:14:57.123Z INFO  velmo.app: Velmo 1.4.0 started"_s,
                           u"2026-12-17T13:14:58.001Z WARN  velmo.rpc: the last line"_s};
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        const QString report = core::diagnosticsReport(facts, log);

        for (const QString& secret :
             {token, u"pa55word"_s, u"kc-client-s3cret"_s, u"g-client-s3cret"_s, u"1234-client"_s,
              u"proxy-pa55"_s, u"accessToken"_s, u"refresh_token"_s}) {
            QVERIFY2(!report.contains(secret), qPrintable(secret));
        }
        for (const QString& fact :
             {u"Velmo diagnostics, 2026-12-17T09:35:59Z"_s,
              u"  2026-12-17T09:34:59Z  server: connected"_s, u"Version: 1.4.0 (build 27)"_s,
              u"Backend: https://backend.corvane.example/"_s,
              u"Keycloak: https://id.corvane.example"_s,
              u"Proxy: HTTP proxy.corvane.example:3128"_s, u"Credential store: not available"_s,
              u"errors.internalError (status 500)"_s, u"errors.unauthorized (status 401)"_s,
              u"Log (last 50 lines, oldest first; files in ~/.local/state/velmo/logs)\n"
              u"  2026-12-17T13:14:57.123Z INFO  velmo.app: Velmo 1.4.0 started\n"
              u"  2026-12-17T13:14:58.001Z WARN  velmo.rpc: the last line\n"_s}) {
            QVERIFY2(report.contains(fact), qPrintable(fact + u"\n---\n"_s + report));
        }
        QCOMPARE(report.count(u"server: connected"_s), 1);
        QVERIFY(!report.contains(u"development build"_s));
        facts.developmentBuild = true;
        QVERIFY(core::diagnosticsReport(facts, log)
                    .contains(u"Version: 1.4.0 (build 27), development build"_s));

        // Only the last twenty of each kind are kept.
        for (int i = 0; i < 25; ++i) {
            log.recordError(u"errors.notAbleToConnectToServer"_s);
        }
        QCOMPARE(log.errors().size(), qsizetype(core::DiagnosticsLog::capacity));
        log.clear();
    }

    void scopesAddAndRemoveTheSignOutReaction() {
        auto& locator = core::getIt();
        locator.pushNewScope(u"preAuth"_s, [] {
            core::getIt().registerSingleton<core::InternetConnectionManager>(
                internet(ConnectivityReading::wifi));
            ExceptionDI::setupPreAuth();
        });
        const auto handler = locator.get<ErrorHandler>();
        for (int signIn = 0; signIn < 2; ++signIn) {
            locator.pushNewScope(u"auth"_s, [] {
                core::getIt().registerSingleton<FakeLogOutUseCase>(
                    std::make_shared<FakeLogOutUseCase>());
                ExceptionDI::setupPostAuth<FakeLogOutUseCase>();
            });
            VELMO_AWAIT_SUCCESS(locator.allReady());
            QCOMPARE(handler->layerHandlers().size(), 1u);
            QVERIFY(
                dynamic_cast<PostLoginLayerErrorHandler*>(handler->layerHandlers().front().get()));
            VELMO_AWAIT_SUCCESS(locator.popScope());
            QVERIFY(handler->layerHandlers().empty());
        }
    }
};

QTEST_GUILESS_MAIN(TestErrorHandler)
#include "test_error_handler.moc"
