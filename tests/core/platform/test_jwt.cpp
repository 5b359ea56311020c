// JWT payloads: the three-part shape, base64url with or without padding, a JSON object inside.
#include "core/utilities/jwt.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo::core;
using namespace Qt::StringLiterals;

namespace {

QString part(const QByteArray& json, bool padded) {
    QByteArray::Base64Options options = QByteArray::Base64UrlEncoding;
    if (!padded) {
        options |= QByteArray::OmitTrailingEquals;
    }
    return QString::fromLatin1(json.toBase64(options));
}

}  // namespace

class TestJwt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesThePayload_data() {
        QTest::addColumn<bool>("padded");
        QTest::newRow("unpadded") << false;
        QTest::newRow("padded") << true;
    }
    void decodesThePayload() {
        QFETCH(bool, padded);
        // 'ü' and '>' push the encoding into the url-safe alphabet ('-', '_').
        const QByteArray payload = R"({"exp":1700000000.75,"iat":1699999700,"name":"Jürgen>?"})";
        const QString token = u"eyJhbGciOiJIUzI1NiJ9."_s + part(payload, padded) + u".c2ln"_s;
        const auto claims = decodeJwtPayload(token);
        QCOMPARE(claims.value(u"iat"_s).toInteger(), 1699999700);
        QCOMPARE(claims.value(u"exp"_s).toDouble(), 1700000000.75);
        QCOMPARE(claims.value(u"name"_s).toString(), u"Jürgen>?"_s);
    }

    void malformedTokensAreRefused_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("failure");
        const QString threeParts = u"Invalid token: expected three parts"_s;
        const QString notBase64 = u"Invalid token: payload is not base64url"_s;
        const QString notAnObject = u"Invalid token: payload is not a JSON object"_s;
        QTest::newRow("empty") << QString() << threeParts;
        QTest::newRow("two parts") << u"a.b"_s << threeParts;
        QTest::newRow("four parts") << u"a.e30.c.d"_s << threeParts;
        QTest::newRow("empty payload") << u"a..c"_s << notBase64;
        QTest::newRow("not base64") << u"a.!!!.c"_s << notBase64;
        QTest::newRow("not json") << u"a."_s + part("not json", false) + u".c"_s << notAnObject;
        QTest::newRow("json array") << u"a."_s + part("[1,2]", false) + u".c"_s << notAnObject;
        // Payloads QJsonDocument read: refused like any other that is not JSON.
        for (const auto& [name, payload] : velmo::test::strictReaderRefusals(
                 "{\"sub\":\"anna\",\"exp\":1700000000}", "\"sub\":\"admin\"")) {
            QTest::newRow(name.constData())
                << u"a."_s + part(payload, false) + u".c"_s << notAnObject;
        }
    }
    void malformedTokensAreRefused() {
        QFETCH(QString, token);
        QFETCH(QString, failure);
        try {
            (void)decodeJwtPayload(token);
            QFAIL("the token was read");
        } catch (const std::invalid_argument& error) {
            QCOMPARE(QString::fromUtf8(error.what()), failure);
        }
    }
};

QTEST_GUILESS_MAIN(TestJwt)
#include "test_jwt.moc"
