// The plain HTTP core against a loopback server: body encodings, answer wrapping, failures
// mapped by the error handler, and a debug log free of bodies and header values.
#include "data/api_core/api_provider_core.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fixture_servers.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QTest>

class TestApiProviderCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sendsFormOrJsonBodies();
    void wrapsAnswersThatAreNotObjects();
    void failuresBecomeApplicationExceptions_data();
    void failuresBecomeApplicationExceptions();
    void debugLogHoldsNoBodyOrHeaderValue();
};

#ifndef Q_MOC_RUN

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;

namespace {

QStringList logLines;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    logLines.append(message);
}

class Provider final : public ApiProviderCore {
public:
    using ApiProviderCore::ApiProviderCore;
};

std::unique_ptr<Provider> provider(const QString& baseUrl) {
    auto manager = std::make_shared<core::InternetConnectionManager>(
        std::make_shared<test::FakeConnectivityMonitor>(core::ConnectivityReading::ethernet));
    test::spinEventLoop(3);
    // The base URL given here has no trailing "/"; paths start with one.
    return std::make_unique<Provider>(baseUrl.chopped(1), std::make_shared<ErrorHandler>(manager));
}

const ApiQueryCore formQuery(u"/auth/token"_s,
                             {{u"content-type"_s, u"application/x-www-form-urlencoded"_s},
                              {u"X-Trace"_s, u"trace-value-123"_s}},
                             {{u"grant_type"_s, u"refresh_token"_s},
                              {u"client_secret"_s, u"s3cr&t =é"_s}});

ApiProviderCore::Parser<QJsonObject> identity() {
    return [](const QJsonObject& object) { return object; };
}

}  // namespace

void TestApiProviderCore::init() {
    logLines.clear();
    qInstallMessageHandler(captureLog);
}

void TestApiProviderCore::cleanup() {
    qInstallMessageHandler(nullptr);
}

void TestApiProviderCore::sendsFormOrJsonBodies() {
    test::FixtureHttpServer server;
    server.respond({200, R"({"access_token": "t"})"});
    server.respond({200, R"({"ok": true})"});
    auto api = provider(server.baseUrl());

    auto form = test::await(api->post(formQuery, identity()));
    QVERIFY(!form.error);
    QCOMPARE(form.value->value(u"access_token"_s).toString(), u"t"_s);
    const auto& first = server.requests().at(0);
    QCOMPARE(first.target, QByteArray("/auth/token"));
    QCOMPARE(first.body, QByteArray("grant_type=refresh_token&client_secret=s3cr%26t%20%3D%C3%A9"));
    QCOMPARE(first.headers.value("x-trace"), QByteArray("trace-value-123"));

    auto json =
        test::await(api->post(ApiQueryCore(u"/json"_s, {}, {{u"a"_s, u"b"_s}}), identity()));
    QVERIFY(!json.error);
    QCOMPARE(server.requests().at(1).body, QByteArray(R"({"a":"b"})"));
    QCOMPARE(server.requests().at(1).headers.value("content-type"), QByteArray("application/json"));
}

void TestApiProviderCore::wrapsAnswersThatAreNotObjects() {
    test::FixtureHttpServer server;
    server.respond({200, "[1, 2]"});
    server.respond({200, "plain text", "text/plain"});
    auto api = provider(server.baseUrl());
    const auto array = test::awaitValue(api->post(formQuery, identity()));
    QCOMPARE(array.value(u"results"_s).toArray(), (QJsonArray{1, 2}));
    const auto text = test::awaitValue(api->post(formQuery, identity()));
    QCOMPARE(text.value(u"results"_s).toString(), u"plain text"_s);
}

void TestApiProviderCore::failuresBecomeApplicationExceptions_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // The start of the failure's details; not checked when empty.
    QTest::addColumn<QString>("details");
    QTest::newRow("401") << 401 << QByteArray(R"({"error": "invalid_grant"})")
                         << u"errors.unauthorized"_s << QString();
    QTest::newRow("500") << 500 << QByteArray("{}") << u"errors.internalError"_s << QString();
    QTest::newRow("502") << 502 << QByteArray("{}") << u"errors.serverNotResponding"_s << QString();
    QTest::newRow("parser fails") << 200 << QByteArray("{}") << u"errors.unknownException"_s
                                  << u"access_token missing"_s;
    QTest::newRow("no answer") << 0 << QByteArray() << u"errors.unknownException"_s
                               << u"HttpClientException: "_s;
    const QString notJson =
        u"HttpClientException: The answer is not valid JSON, statusCode = 200"_s;
    QTest::newRow("answer cut short")
        << 200 << QByteArray(R"({"access_token": "t)") << u"errors.unknownException"_s << notJson;
    // Answers that QJsonDocument read: not JSON either.
    for (const auto& [name, answer] : test::strictReaderRefusals(
             R"({"access_token": "t", "expires_in": 300})", R"("access_token": "other")")) {
        QTest::newRow(name.constData()) << 200 << answer << u"errors.unknownException"_s << notJson;
    }
}

void TestApiProviderCore::failuresBecomeApplicationExceptions() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QFETCH(QString, details);
    test::FixtureHttpServer server;
    QString baseUrl = server.baseUrl();
    if (status == 0) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        baseUrl = u"http://127.0.0.1:%1/"_s.arg(probe.serverPort());
    } else {
        server.respond({status, body});
    }
    auto api = provider(baseUrl);
    const ApiProviderCore::Parser<QString> needsToken = [](const QJsonObject& object) {
        if (!object.value(u"access_token"_s).isString()) {
            throw std::invalid_argument("access_token missing");
        }
        return object.value(u"access_token"_s).toString();
    };
    auto outcome = test::await(api->post(formQuery, needsToken));
    QCOMPARE(test::errorMessage(outcome.error), expected);
    if (!details.isEmpty()) {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const core::UnknownAppException& exception) {
            QVERIFY2(exception.details()->startsWith(details), qPrintable(*exception.details()));
        }
    }
}

void TestApiProviderCore::debugLogHoldsNoBodyOrHeaderValue() {
    test::FixtureHttpServer server;
    server.respond({401, R"({"error": "body-secret"})"});
    auto api = provider(server.baseUrl());
    (void)test::await(api->post(formQuery, identity()));
    const QString log = logLines.join(u'\n');
    QVERIFY(log.contains(u"POST "_s + server.baseUrl() + u"auth/token"_s));
    QVERIFY(log.contains(u"401 "_s + server.baseUrl() + u"auth/token"_s));
    for (const QString& secret :
         {u"trace-value-123"_s, u"s3cr"_s, u"refresh_token"_s, u"body-secret"_s}) {
        QVERIFY2(!log.contains(secret), qPrintable(secret));
    }
}

#endif

QTEST_GUILESS_MAIN(TestApiProviderCore)
#include "test_api_provider_core.moc"
