// The backend's employee record mapped to the program's user, from literal backend JSON.
#include "core/utilities/json.h"
#include "data/user/user_mapper.h"

#include <QTest>

using namespace velmo;
using namespace velmo::data;
using namespace Qt::StringLiterals;

namespace {

// Splices extra in just before the closing brace, so it must be empty or start with a comma:
// ",\"a\":1" ends the object as ...Z","a":1}, while "" leaves a record with identity, names and
// dates only. Each test adds just the fields it is about.
protocol::employee::User wire(const QByteArray& extra) {
    const QByteArray json =
        "{\"id\":77,\"hrmId\":5012,\"email\":\"anna@corvane.example\","
        "\"firstNameRu\":\"\\u0410\\u043d\\u043d\\u0430\",\"firstNameEn\":\"Anna\","
        "\"lastNameRu\":\"\\u0418\\u0432\\u0430\\u043d\\u043e\\u0432\\u0430\","
        "\"lastNameEn\":\"Ivanova\",\"createdAt\":\"2024-03-09T07:05:00.000Z\","
        "\"updatedAt\":\"2024-03-09T07:05:00.000Z\"" +
        extra + "}";
    core::JsonReader reader(json);
    auto user = protocol::employee::User::readJson(reader);
    reader.finish();
    return user;
}

}  // namespace

class TestUserMapper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fullRecordUsesEnglishNamesAndDisplayTexts() {
        const auto user = UserMapper::fromEntity(
            wire(",\"jobPosition\":{\"id\":1,\"translation\":\"QA engineer\",\"value\":\"qa\"},"
                 "\"workFormat\":{\"id\":2,\"translation\":\"Hybrid\",\"value\":\"hybrid\"},"
                 "\"office\":{\"id\":3,\"countryCode\":\"RS\",\"address\":\"Belgrade, Knez "
                 "Mihailova 1\"},"
                 "\"department\":{\"id\":4,\"typeId\":1,\"name\":\"Engineering\"},"
                 "\"unit\":{\"id\":5,\"typeId\":2,\"name\":\"Desktop\"},"
                 "\"division\":{\"id\":6,\"typeId\":3,\"name\":\"Products\"},"
                 "\"linkProfilePicture\":\"http://127.0.0.1:8787/p/anna.png\""));
        // The record holds the name in Russian and in English; only the English pair gives this
        // text.
        QCOMPARE(user.fullName(), u"Anna Ivanova"_s);
        QCOMPARE(user.hrmId, 5012);
        QCOMPARE(user.id, std::optional<qint64>(77));
        QCOMPARE(user.jobTitle, std::optional<QString>(u"QA engineer"_s));
        QCOMPARE(user.formatOfWork, std::optional<QString>(u"Hybrid"_s));
        QCOMPARE(user.officeAddress, std::optional<QString>(u"Belgrade, Knez Mihailova 1"_s));
        QCOMPARE(user.department, std::optional<QString>(u"Engineering"_s));
        QCOMPARE(user.unit, std::optional<QString>(u"Desktop"_s));
        QCOMPARE(user.division, std::optional<QString>(u"Products"_s));
        // The JSON has no patronymic, and a full-size picture link alone must not fill the mini
        // one.
        QVERIFY(!user.patronymic);
        QVERIFY(user.linkProfilePicture && !user.linkProfilePictureMini);
    }

    void missingOrganisationLeavesSixFieldsAbsentAndNullInJson() {
        const auto user = UserMapper::fromEntity(wire(""));
        const auto json = user.toJson();
        for (const auto& key : {u"jobTitle"_s, u"formatOfWork"_s, u"officeAddress"_s,
                                u"department"_s, u"unit"_s, u"division"_s}) {
            // Both checks are needed: contains() tells a key written as null from one left out of
            // the object.
            QVERIFY2(json.contains(key) && json.value(key).isNull(), qPrintable(key));
        }
        // Reading the nulls back must give absent values again, not empty strings, or the two
        // users would differ.
        QCOMPARE(domain::User::fromJson(json), user);
    }
};

QTEST_GUILESS_MAIN(TestUserMapper)
#include "test_user_mapper.moc"
