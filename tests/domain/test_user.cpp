// The stored form of the signed-in employee.
#include "domain/user/models/user.h"

#include <QJsonDocument>
#include <QTest>

using namespace velmo::domain;
using namespace Qt::StringLiterals;

namespace {

// patronymic, department and the picture links stay unset so that the stored text has to show them
// as null. The quotes in jobTitle and the Cyrillic address put escaping and non-ASCII text through
// the round trip.
User anna() {
    User user;
    user.hrmId = 5012;
    user.firstName = u"Anna"_s;
    user.lastName = u"Berg"_s;
    user.email = u"anna.berg@corvane.example"_s;
    user.id = 77;
    user.jobTitle = u"QA \"lead\""_s;
    user.officeAddress = u"Невский проспект, 1"_s;
    return user;
}

// Text that is not JSON gives a null document and so an empty object. A typo in a row would
// therefore look like missing fields, not like a parse failure.
QJsonObject parse(const QByteArray& text) {
    return QJsonDocument::fromJson(text).object();
}

}  // namespace

class TestUser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedTextKeepsFieldOrderAndReadsBackEqual() {
        const auto text = anna().toJsonText();
        // The raw text is compared because QJsonObject sorts its keys, so the field order would be
        // lost once the text is parsed.
        QVERIFY(text.startsWith(
            "{\"hrmId\":5012,\"firstName\":\"Anna\",\"lastName\":\"Berg\",\"email\":"));
        QVERIFY(text.contains(
            "\"patronymic\":null,\"jobTitle\":\"QA \\\"lead\\\"\",\"department\":null"));
        QVERIFY(text.endsWith("\"linkProfilePicture\":null,\"linkProfilePictureMini\":null}"));
        QCOMPARE(User::fromJson(parse(text)), anna());
        QCOMPARE(anna().fullName(), u"Anna Berg"_s);
        QCOMPARE(qHash(anna()), qHash(User::fromJson(parse(text))));
    }

    void missingOptionalKeysReadAsAbsent() {
        const auto user =
            User::fromJson(parse("{\"hrmId\":1,\"firstName\":\"Ivan\",\"lastName\":\"Petrov\","
                                 "\"email\":\"i@c.example\"}"));
        QVERIFY(!user.patronymic && !user.id && !user.jobTitle);
    }

    // The rows break one field each of an otherwise complete minimal user. The last shows that an
    // optional key may be absent but not of the wrong type.
    void badStoredUserIsRefused_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no hrmId") << QByteArray(
            "{\"firstName\":\"a\",\"lastName\":\"b\",\"email\":\"c\"}");
        QTest::newRow("hrmId as text") << QByteArray(
            "{\"hrmId\":\"1\",\"firstName\":\"a\",\"lastName\":\"b\",\"email\":\"c\"}");
        // 1.5 is a valid JSON number, so checking only the value's type would let it through.
        QTest::newRow("hrmId not whole")
            << QByteArray("{\"hrmId\":1.5,\"firstName\":\"a\",\"lastName\":\"b\",\"email\":\"c\"}");
        QTest::newRow("email missing")
            << QByteArray("{\"hrmId\":1,\"firstName\":\"a\",\"lastName\":\"b\"}");
        QTest::newRow("firstName a number")
            << QByteArray("{\"hrmId\":1,\"firstName\":2,\"lastName\":\"b\",\"email\":\"c\"}");
        QTest::newRow("jobTitle a list") << QByteArray(
            "{\"hrmId\":1,\"firstName\":\"a\",\"lastName\":\"b\",\"email\":\"c\",\"jobTitle\":[]}");
    }
    void badStoredUserIsRefused() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)User::fromJson(parse(json)));
    }
};

QTEST_GUILESS_MAIN(TestUser)
#include "test_user.moc"
