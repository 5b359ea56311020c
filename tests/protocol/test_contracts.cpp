// The backend contracts against JSON written by hand from the wire contract: every class read and
// written, required and optional fields, the endpoints' typed result decoders, enumeration
// indices, and the registries' class names.
#include "core/exception/format_exception.h"
#include "core/utilities/json.h"
#include "protocol/velmo_be_client.h"
#include "rpc/codec.h"

#include <QTest>

// Checks that JSON text becomes the right contract objects, that objects are written back as the
// expected bytes, and that wrong text is refused. Text enters through a class's own reader, an
// endpoint's result decoder, or the registry that picks a class by its "className" member; a few
// codec functions are called directly. A helper turns a thrown failure into a string, so a table
// row can state the outcome it expects. Slots ending in _data fill the table that Qt Test feeds,
// row by row, to the slot of the same name without the suffix. No state is shared between tests.
class TestContracts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAuthorizationClasses();
    void writesLoginInputInDeclaredOrder();
    void readsAndWritesUserDevice();
    void readsUserWithEveryCompanyClass();
    void readsUserWithoutOptionalParts();
    void readsRemainingClasses();
    void enumerationsByIndex_data();
    void enumerationsByIndex();
    void enumerationValuesInDeclarationOrder();
    void textReaderChecksTheWholeText_data();
    void textReaderChecksTheWholeText();
    void requiredValuesMustBePresent_data();
    void requiredValuesMustBePresent();
    void optionalValuesReadAsAbsent();
    void classNamesResolveWithTheirPrefixes_data();
    void classNamesResolveWithTheirPrefixes();
    void classTaggedObjectsReadInAnyOrder_data();
    void classTaggedObjectsReadInAnyOrder();
    void backendExceptionsAreRecognised();
    void baseTypes();
    void uuids_data();
    void uuids();
};

// Kept from moc, which misreads raw string literals holding JSON.
#ifndef Q_MOC_RUN

using namespace velmo;
using namespace velmo::protocol;
using namespace Qt::StringLiterals;

namespace {

// Serves the codec readers, which take an already parsed value, while the other paths tested here
// start from the text itself.
core::JsonValue json(QByteArrayView text) {
    return core::parseJson(text);
}

// A contract class read from the whole of `text`, as an endpoint reads its result.
template <class T>
T readObject(QByteArrayView text) {
    core::JsonReader reader(text);
    T value = T::readJson(reader);
    // Has to follow readJson: what is left in the text can be judged only once the object has been
    // consumed.
    reader.finish();
    return value;
}

// The result is a variant, so callers unpack it with std::get. That throws std::bad_variant_access
// when the registry chose another type than the test names.
StreamMessage byClassName(const char* text) {
    return Protocol::instance().deserializeByClassName(text);
}

// Reads `text` as the client reads each shape: a call's result through its endpoint's decoder,
// any other class through its own reader.
void readAs(const QString& type, const QByteArray& text) {
    if (type == u"List<UserDevice>") {
        (void)devices::EndpointMyDevices::readResult(text);
    } else if (type == u"AuthSession") {
        (void)authorization::EndpointLogin::readResult(text);
    } else if (type == u"User") {
        (void)employee::EndpointMe::readResult(text);
    } else if (type == u"ServerException") {
        (void)readObject<ServerException>(text);
    } else if (type == u"City") {
        (void)readObject<location::City>(text);
    } else if (type == u"Country") {
        (void)readObject<location::Country>(text);
    } else {
        // Ends the whole test program instead of throwing. The calling test expects a failure, so
        // a format failure thrown here would let a row with a mistyped type pass without its text
        // having been read.
        qFatal("no reader for %s in this test", qPrintable(type));
    }
}

// Gives the text of the failure the action threw, or an empty string when it returned normally;
// callers take emptiness as success. Exceptions other than the two caught here leave the helper
// and the calling test.
QString failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const rpc::RpcFailure& failure) {
        return failure.toString();
    } catch (const core::FormatException& failure) {
        return failure.toString();
    }
    return {};
}

// The rows of textReaderChecksTheWholeText are made from this text by exact replacement and by
// cutting its last character. Keep the spacing, and let it end in the closing brace. A replacement
// that finds nothing changes nothing, so the row with an escaped "model" would then pass without
// testing an escape.
const char* const userDevice = R"({"id": 7, "name": "Work laptop", "serialNumber": "C02XK1",
    "udid": "5f1c", "model": "MacBookPro18,1", "system": 0, "isDefault": true,
    "addedAt": "2024-03-01T09:15:00.000Z", "lastUpdated": "2024-03-02T10:00:00.123456Z"})";

// Department, unit and division have the same shape but different ids (30, 31, 32) and type ids
// (1, 2, 3), so a reader that mixed them up would give a wrong number.
const char* const fullUser = R"({"id": 12, "hrmId": 3400, "email": "anna@corvane.com",
    "firstNameRu": "Анна", "firstNameEn": "Anna", "lastNameRu": "Иванова", "lastNameEn": "Ivanova",
    "professionalLevel": {"id": 2, "translation": "Senior", "value": "senior"},
    "jobPosition": {"id": 5, "translation": "Engineer", "value": "engineer"},
    "workFormat": {"id": 1, "translation": "Remote", "value": "remote"},
    "office": {"id": 9, "countryCode": "PL", "address": "Warsaw, Prosta 20"},
    "department": {"id": 30, "typeId": 1, "name": "Platform"},
    "unit": {"id": 31, "typeId": 2, "name": "Desktop"},
    "division": {"id": 32, "typeId": 3, "name": "Engineering"},
    "linkProfilePicture": "https://img/anna.png", "linkProfilePictureMini": "https://img/anna_s.png",
    "createdAt": "2023-01-10T08:00:00.000Z", "updatedAt": "2024-02-11T08:30:00.000+02:00"})";

}  // namespace

void TestContracts::readsAuthorizationClasses() {
    const auto session =
        authorization::EndpointLogin::readResult(R"({"access": "a.b.c", "refresh": "r.s.t"})");
    QCOMPARE(session.access(), u"a.b.c"_s);
    QCOMPARE(session.refresh(), u"r.s.t"_s);

    const auto refresh =
        readObject<authorization::RefreshTokenInput>(R"({"access": "k1", "refresh": "k2"})");
    QCOMPARE(refresh, authorization::RefreshTokenInput(u"k1"_s, u"k2"_s));

    const auto login = readObject<authorization::LoginInput>(R"({"access": "k1",
        "refresh": "k2", "deviceInfo": {"serialNumber": "S1", "udid": "U1", "model": "M1",
        "name": "N1", "system": 1}})");
    // Index 1 must become windows. Index 0 is macos, so a reader that fell back to the first value
    // would be noticed.
    QCOMPARE(login.deviceInfo().system(), devices::OperatingSystem::windows);
}

void TestContracts::writesLoginInputInDeclaredOrder() {
    const authorization::LoginInput input(
        u"k1"_s, u"k2"_s,
        devices::DeviceInfo(u"S1"_s, u"U1"_s, u"M1"_s, u"Пк"_s, devices::OperatingSystem::windows));
    QCOMPARE(core::writeJson(input.toJson()),
             QByteArray(R"({"access":"k1","refresh":"k2","deviceInfo":{"serialNumber":"S1",)"
                        R"("udid":"U1","model":"M1","name":"Пк","system":1}})"));
}

void TestContracts::readsAndWritesUserDevice() {
    const auto device = readObject<devices::UserDevice>(userDevice);
    QCOMPARE(device.id(), 7);
    QCOMPARE(device.udid(), std::optional<QString>(u"5f1c"_s));
    QCOMPARE(device.system(), devices::OperatingSystem::macos);
    QVERIFY(device.isDefault());
    QCOMPARE(device.addedAt(), rpc::DateTime::utc(2024, 3, 1, 9, 15));
    QCOMPARE(device.lastUpdated(), rpc::DateTime::utc(2024, 3, 2, 10, 0, 0, 123456));
    // The spaced sample comes back in compact form with the same member order. The fraction has
    // three digits for whole milliseconds and six for 123456 microseconds.
    QCOMPARE(core::writeJson(device.toJson()),
             QByteArray(R"({"id":7,"name":"Work laptop","serialNumber":"C02XK1","udid":"5f1c",)"
                        R"("model":"MacBookPro18,1","system":0,"isDefault":true,)"
                        R"("addedAt":"2024-03-01T09:15:00.000Z",)"
                        R"("lastUpdated":"2024-03-02T10:00:00.123456Z"})"));
}

// The arrows reach into parts that may be absent, and nothing tests for presence first, so the
// sample must supply each part checked here.
void TestContracts::readsUserWithEveryCompanyClass() {
    const auto user = employee::EndpointMe::readResult(fullUser);
    QCOMPARE(user.firstNameRu(), u"Анна"_s);
    QCOMPARE(user.professionalLevel()->value(), u"senior"_s);
    QCOMPARE(user.jobPosition()->translation(), u"Engineer"_s);
    QCOMPARE(user.workFormat()->id(), 1);
    QCOMPARE(user.office()->countryCode(), u"PL"_s);
    QCOMPARE(user.department()->name(), u"Platform"_s);
    QCOMPARE(user.unit()->typeId(), 2);
    QCOMPARE(user.division()->id(), 32);
    QCOMPARE(user.linkProfilePictureMini(), std::optional<QString>(u"https://img/anna_s.png"_s));
    // "+02:00" converted to UTC.
    QCOMPARE(user.updatedAt(), rpc::DateTime::utc(2024, 2, 11, 6, 30));
}

// Covers both ways a part can be missing: "office" is given as null, the other optional members
// are left out.
void TestContracts::readsUserWithoutOptionalParts() {
    const auto user = readObject<employee::User>(R"({"id": 1, "hrmId": 2, "email": "e",
        "firstNameRu": "a", "firstNameEn": "b", "lastNameRu": "c", "lastNameEn": "d",
        "office": null, "createdAt": "2023-01-10T08:00:00Z",
        "updatedAt": "2023-01-10T08:00:00Z"})");
    QVERIFY(!user.office());
    QVERIFY(!user.professionalLevel());
    QVERIFY(!user.linkProfilePicture());
    // Absent parts are written, not dropped: linkProfilePictureMini was nowhere in the text read
    // and still comes back as an explicit null.
    const QByteArray written = core::writeJson(user.toJson());
    QVERIFY(written.contains(R"("office":null)"));
    QVERIFY(written.contains(R"("linkProfilePictureMini":null)"));
}

void TestContracts::readsRemainingClasses() {
    // The ids differ by level, 4 for the location, 48 for the country and 90 for the city, while
    // the city's countryId repeats the country's 48.
    const auto status = std::get<devices::DeviceConnectionStatus>(byClassName(
        R"({"className": "devices.DeviceConnectionStatus", "data": {"ip": "203.0.113.7",
            "location": {"id": 4, "country": {"id": 48, "name": "Poland", "code": "PL"},
            "city": {"id": 90, "name": "Warsaw", "countryId": 48}},
            "dateTime": "2024-05-01T12:00:00.000Z"}})"));
    QCOMPARE(status.ip(), u"203.0.113.7"_s);
    QCOMPARE(status.location()->country().code(), u"PL"_s);
    QCOMPARE(status.location()->city().countryId(), 48);
    // The same with its data before its class name.
    QCOMPARE(std::get<devices::DeviceConnectionStatus>(byClassName(
                 R"({"data": {"ip": "203.0.113.7", "location": {"id": 4, "country": {"id": 48,
                 "name": "Poland", "code": "PL"}, "city": {"id": 90, "name": "Warsaw",
                 "countryId": 48}}, "dateTime": "2024-05-01T12:00:00.000Z"},
                 "className": "devices.DeviceConnectionStatus"})")),
             status);

    // The location is optional as a whole, so a status without one still reads.
    const auto noLocation = readObject<devices::DeviceConnectionStatus>(
        R"({"ip": "1.2.3.4", "location": null, "dateTime": "2024-05-01T12:00:00Z"})");
    QVERIFY(!noLocation.location());

    const auto type = readObject<company::OrgUnitType>(R"({"id": 1, "value": "отдел",
        "valueEn": "department", "valueRu": "отдел", "typeColor": "#ff0000"})");
    QCOMPARE(type.typeColor(), u"#ff0000"_s);

    // One text covers a present optional id (officeId) and a missing one (unitId).
    const auto testing = readObject<employee::UserInputTesting>(R"({"hrmId": 5,
        "email": "t@c", "status": 1, "firstNameRu": "a", "firstNameEn": "b", "lastNameRu": "c",
        "lastNameEn": "d", "officeId": 3})");
    QCOMPARE(testing.status(), employee::UserStatus::deleted);
    QCOMPARE(testing.officeId(), std::optional<qint64>(3));
    QVERIFY(!testing.unitId());

    const auto city = readObject<location::City>(R"({"id": 2, "name": "Gdańsk", "countryId": 48})");
    QCOMPARE(city.name(), u"Gdańsk"_s);
}

// The value count doubles as the first index that must fail: OperatingSystem has 7 values, so 6 is
// read and 7 is refused. Adding a value to an enumeration means raising its count here.
void TestContracts::enumerationsByIndex_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("valueCount");
    QTest::newRow("AuthExceptionType") << u"authorization.AuthExceptionType"_s << 0 << 1;
    QTest::newRow("OrgUnitTypeStatus") << u"company.OrgUnitTypeStatus"_s << 2 << 3;
    QTest::newRow("DeviceConnectionStatusRequest")
        << u"devices.DeviceConnectionStatusRequest"_s << 0 << 1;
    QTest::newRow("DeviceOwnership") << u"devices.DeviceOwnership"_s << 1 << 3;
    QTest::newRow("OperatingSystem") << u"devices.OperatingSystem"_s << 6 << 7;
    QTest::newRow("UserStatus") << u"employee.UserStatus"_s << 1 << 2;
    QTest::newRow("KeyCloakExceptionType") << u"KeyCloakExceptionType"_s << 7 << 8;
    QTest::newRow("ServerExceptionType") << u"ServerExceptionType"_s << 4 << 5;
}

// The expected failure uses the bare class name. In "company.OrgUnitTypeStatus" the last dot is at
// 7, so mid(8) gives "OrgUnitTypeStatus"; without a dot lastIndexOf gives -1, and mid(0) keeps the
// whole name.
void TestContracts::enumerationsByIndex() {
    QFETCH(QString, className);
    QFETCH(int, index);
    QFETCH(int, valueCount);
    const auto tagged = [&](int i) {
        return u"{\"className\": \"%1\", \"data\": %2}"_s.arg(className).arg(i).toUtf8();
    };
    // The value read is the enumeration's value at that index.
    const auto indexOf = [](const StreamMessage& message) -> qint64 {
        return std::visit(
            [](const auto& value) -> qint64 {
                // Has to be if constexpr: the lambda is instantiated for each alternative of the
                // variant, and the cast would not compile for class types such as ServerException.
                if constexpr (std::is_enum_v<std::decay_t<decltype(value)>>) {
                    return static_cast<qint64>(value);
                }
                // A message that holds no enumeration gives -1, which matches no index in the
                // table, so the comparison fails.
                return -1;
            },
            message);
    };
    QCOMPARE(indexOf(Protocol::instance().deserializeByClassName(tagged(index))), index);
    // One past the last value has no value: the read fails.
    QCOMPARE(
        failureOf([&] { (void)Protocol::instance().deserializeByClassName(tagged(valueCount)); }),
        u"FormatException: No "_s + className.mid(className.lastIndexOf(u'.') + 1) +
            u" in this value"_s);
}

// Enumerations travel as indices, so a value inserted or moved would shift the meaning of those
// after it. The test by index cannot notice that, as it compares numbers without naming values;
// these checks tie names to numbers.
void TestContracts::enumerationValuesInDeclarationOrder() {
    QCOMPARE(toIndex(ServerExceptionType::deviceSessionNotFound), 3);
    QCOMPARE(toIndex(KeyCloakExceptionType::tokenIsExpired), 6);
    QCOMPARE(devices::toIndex(devices::DeviceOwnership::private_), 1);
    QCOMPARE(devices::toIndex(devices::OperatingSystem::android), 4);
    QCOMPARE(company::toIndex(company::OrgUnitTypeStatus::unknown), 2);
}

// Refused rows pass an empty list only to fill the column; the test does not look at it.
void TestContracts::textReaderChecksTheWholeText_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QList<devices::UserDevice>>("expected");
    const QByteArray device = userDevice;
    // The rows compare the list decoder with what the class's own reader gives. The field values
    // themselves are checked in readsAndWritesUserDevice.
    const auto one = readObject<devices::UserDevice>(userDevice);
    const devices::UserDevice withoutUdid(one.id(), one.name(), one.serialNumber(), std::nullopt,
                                          one.model(), one.system(), one.isDefault(), one.addedAt(),
                                          one.lastUpdated());
    const QList<devices::UserDevice> none;
    // Cuts the device's closing brace, appends the member and closes object and list again, so
    // "x": 1 gives [{"id": 7, ..., "x": 1}].
    const auto withMember = [&](const QByteArray& member) -> QByteArray {
        return '[' + device.left(device.size() - 1) + ", " + member + "}]";
    };
    // A depth of 3 gives "deep": [[[]]], so the depth counts the arrays opened inside the device.
    const auto nested = [](int depth) -> QByteArray {
        return "\"deep\": " + QByteArray(depth, '[') + QByteArray(depth, ']');
    };
    QTest::newRow("a device") << '[' + device + ']' << true << QList{one};
    QTest::newRow("space everywhere")
        << " [ " + device + " , " + device + " ] " << true << QList{one, one};
    QTest::newRow("unknown members skipped")
        << withMember(R"("extra": {"a": [1, {"b": null}], "c": "\u00e9"}, "more": [true, 1.5])")
        << true << QList{one};
    QTest::newRow("an escaped member name")
        << QByteArray(device).replace(R"("model")", R"("\u006dodel")").prepend('[') + ']' << true
        << QList{one};
    // The device already has "model", so this is a duplicate: names are compared after decoding,
    // not as they are spelled.
    QTest::newRow("an escaped member name given twice")
        << withMember(R"("\u006dodel": "m2")") << false << none;
    QTest::newRow("null where optional")
        << QByteArray(device).replace(R"("udid": "5f1c")", R"("udid": null)").prepend('[') + ']'
        << true << QList{withoutUdid};
    QTest::newRow("null where required")
        << QByteArray(device).replace(R"("name": "Work laptop")", R"("name": null)").prepend('[') +
               ']'
        << false << none;
    QTest::newRow("null for the list") << QByteArray("null") << false << none;
    QTest::newRow("an object for the list") << QByteArray("{}") << false << none;
    QTest::newRow("a null device") << QByteArray("[null]") << false << none;
    QTest::newRow("text for an integer")
        << QByteArray(device).replace(R"("id": 7)", R"("id": "7")").prepend('[') + ']' << false
        << none;
    // 7.0 equals 7 in value, but the written form decides, and an integer field takes no fraction.
    QTest::newRow("a real for an integer")
        << QByteArray(device).replace(R"("id": 7)", R"("id": 7.0)").prepend('[') + ']' << false
        << none;
    QTest::newRow("no such operating system")
        << QByteArray(device).replace(R"("system": 0)", R"("system": 9)").prepend('[') + ']'
        << false << none;
    QTest::newRow("an unreadable date")
        << QByteArray(device).replace("2024-03-01T09:15", "2024-13-01T09:15").prepend('[') + ']'
        << false << none;
    // The repeated id has the same value as the first, so the repetition itself is refused, not a
    // contradiction.
    QTest::newRow("a known member twice") << withMember(R"("id": 7)") << false << none;
    QTest::newRow("an unknown member twice") << withMember(R"("x": 1, "x": 2)") << false << none;
    QTest::newRow("text after the list") << QByteArray("[] []") << false << none;
    QTest::newRow("bad syntax in a skipped member") << withMember(R"("x": [1,])") << false << none;
    // The byte C3 announces a two-byte character, but 28 is a plain parenthesis and cannot
    // continue it.
    QTest::newRow("bad UTF-8 in a skipped member")
        << withMember("\"x\": \"\xc3\x28\"") << false << none;
    // The list and the device are two levels of nesting.
    QTest::newRow("a skipped member nested to the limit")
        << withMember(nested(core::maxJsonDepth - 2)) << true << QList{one};
    // One array more than the row above: 2 + (maxJsonDepth - 1) makes maxJsonDepth + 1 levels, the
    // first depth that is refused.
    QTest::newRow("a skipped member nested beyond it")
        << withMember(nested(core::maxJsonDepth - 1)) << false << none;
}

// A call's result is read straight from its text, every byte of it checked, including members
// the reader skips.
void TestContracts::textReaderChecksTheWholeText() {
    QFETCH(QByteArray, data);
    QFETCH(bool, valid);
    QFETCH(QList<devices::UserDevice>, expected);
    std::optional<QList<devices::UserDevice>> read;
    // On a mismatch QCOMPARE returns from the test, so the dereference below is reached only after
    // a successful read has filled the optional.
    QCOMPARE(failureOf([&] { read = devices::EndpointMyDevices::readResult(data); }).isEmpty(),
             valid);
    if (valid) {
        QCOMPARE(*read, expected);
    }
}

// Each text has one fault and is otherwise complete, because the test accepts a failure for
// whatever reason. A second mistake in a row would hide that the intended one is no longer
// noticed.
void TestContracts::requiredValuesMustBePresent_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("type");
    QTest::newRow("device without serialNumber")
        << QByteArray(R"([{"id": 1, "name": "n", "udid": null, "model": "m", "system": 1,
            "isDefault": false, "addedAt": "2024-01-01T00:00:00Z",
            "lastUpdated": "2024-01-01T00:00:00Z"}])")
        << u"List<UserDevice>"_s;
    QTest::newRow("no device list") << QByteArray("null") << u"List<UserDevice>"_s;
    QTest::newRow("required field null")
        << QByteArray(R"({"access": null, "refresh": "r"})") << u"AuthSession"_s;
    QTest::newRow("createdAt not a date-time")
        << QByteArray(R"({"id": 1, "hrmId": 2, "email": "e", "firstNameRu": "a",
            "firstNameEn": "b", "lastNameRu": "c", "lastNameEn": "d",
            "createdAt": "yesterday", "updatedAt": "2023-01-10T08:00:00Z"})")
        << u"User"_s;
    // The indices of ServerExceptionType end at 4, so 5 is the first without a value.
    QTest::newRow("errorType without value")
        << QByteArray(R"({"message": "m", "errorType": 5})") << u"ServerException"_s;
    QTest::newRow("integer written as a real")
        << QByteArray(R"({"id": 1.0, "name": "n", "countryId": 2})") << u"City"_s;
    // This is 2 to the power of 64, one more than the largest unsigned 64-bit integer.
    QTest::newRow("integer beyond 64 bits")
        << QByteArray(R"({"id": 18446744073709551616, "name": "n", "countryId": 2})") << u"City"_s;
    QTest::newRow("text where an integer belongs")
        << QByteArray(R"({"id": "1", "name": "n", "countryId": 2})") << u"City"_s;
    QTest::newRow("list where an object belongs") << QByteArray("[]") << u"Country"_s;
}

void TestContracts::requiredValuesMustBePresent() {
    QFETCH(QByteArray, data);
    QFETCH(QString, type);
    QVERIFY(!failureOf([&] { readAs(type, data); }).isEmpty());
}

// Here "udid" is left out altogether, where the list table gives it as null. An empty list is a
// proper result, unlike null in its place, which is refused.
void TestContracts::optionalValuesReadAsAbsent() {
    const auto withoutUdid = readObject<devices::UserDevice>(R"({"id": 1, "name": "n",
        "serialNumber": "s", "model": "m", "system": 2, "isDefault": false,
        "addedAt": "2024-01-01T00:00:00Z", "lastUpdated": "2024-01-01T00:00:00Z"})");
    QVERIFY(!withoutUdid.udid());
    QVERIFY(devices::EndpointMyDevices::readResult("[]").isEmpty());
}

// Rows with an empty failure only have to read without one; the object they give is not compared.
void TestContracts::classNamesResolveWithTheirPrefixes_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("failure");
    QTest::newRow("main class bare")
        << QByteArray(
               R"({"className": "ServerException", "data": {"message": "m", "errorType": 0}})")
        << QString();
    QTest::newRow("module class prefixed")
        << QByteArray(
               R"({"className": "authorization.AuthException", "data": {"message": "m", "errorType": 0}})")
        << QString();
    QTest::newRow("two prefixes")
        << QByteArray(R"({"className": "devices.location.Location", "data": {"id": 1,
            "country": {"id": 1, "name": "n", "code": "c"}, "city": {"id": 2, "name": "n", "countryId": 1}}})")
        << QString();
    QTest::newRow("employee takes company")
        << QByteArray(
               R"({"className": "employee.company.Office", "data": {"id": 1, "countryCode": "PL", "address": "a"}})")
        << QString();
    QTest::newRow("base type") << QByteArray(R"({"className": "int", "data": 42})") << QString();
    // The same object is accepted above under its prefix, so the missing prefix alone causes this
    // failure.
    QTest::newRow("module class without prefix")
        << QByteArray(R"({"className": "AuthException", "data": {"message": "m", "errorType": 0}})")
        << u"FormatException: No deserialization found for type named AuthException"_s;
    // The message shows how far the name got: "location." was removed and the rest is unknown
    // there. The devices module accepts the location prefix, but not the other way round.
    QTest::newRow("prefix of a module not handed on")
        << QByteArray(R"({"className": "location.devices.UserDevice", "data": {}})")
        << u"FormatException: No deserialization found for type named devices.UserDevice"_s;
    // The known prefix is removed first, so the message names only Salary. It is the name that
    // fails, not the empty data.
    QTest::newRow("unknown class")
        << QByteArray(R"({"className": "company.Salary", "data": {}})")
        << u"FormatException: No deserialization found for type named Salary"_s;
}

void TestContracts::classNamesResolveWithTheirPrefixes() {
    QFETCH(QByteArray, object);
    QFETCH(QString, failure);
    QCOMPARE(failureOf([&] { (void)Protocol::instance().deserializeByClassName(object); }),
             failure);
}

// Messages are compared exactly. Their offsets count from zero, so changing the spacing of such a
// row changes the number expected.
void TestContracts::classTaggedObjectsReadInAnyOrder_data() {
    QTest::addColumn<QByteArray>("object");
    // The failure's text, or empty when the object reads as the integer 42.
    QTest::addColumn<QString>("failure");
    QTest::newRow("class name first")
        << QByteArray(R"({"className": "int", "data": 42})") << QString();
    QTest::newRow("data first") << QByteArray(R"({"data": 42, "className": "int"})") << QString();
    // The "data" inside the skipped list must not be taken for the object's own, or the result
    // would be 0 instead of 42.
    QTest::newRow("other members around")
        << QByteArray(R"({"x": [1, {"data": 0}], "data": 42, "y": null, "className": "int"})")
        << QString();
    QTest::newRow("space everywhere")
        << QByteArray(R"( { "data" : 42 , "className" : "int" } )") << QString();
    QTest::newRow("no class name")
        << QByteArray(R"({"data": 42})")
        << u"FormatException: A class-tagged object needs a \"className\" text"_s;
    QTest::newRow("class name not a text")
        << QByteArray(R"({"className": 7, "data": 42})")
        << u"FormatException: A class-tagged object needs a \"className\" text"_s;
    // A missing "data" is treated like null. For a base type the message speaks of a required
    // value, while for a class it names the class.
    QTest::newRow("no data") << QByteArray(R"({"className": "int"})")
                             << u"FormatException: Required value is null"_s;
    QTest::newRow("null data for a class")
        << QByteArray(R"({"className": "ServerException", "data": null})")
        << u"FormatException: No ServerException in this value"_s;
    QTest::newRow("no data for a class, data first")
        << QByteArray(R"({"data": null, "className": "devices.UserDevice"})")
        << u"FormatException: No UserDevice in this value"_s;
    // The type is not yet known when the data is met, yet the class name that follows still
    // decides how it is read.
    QTest::newRow("data first, of the wrong kind")
        << QByteArray(R"({"data": "42", "className": "int"})")
        << u"FormatException: Expected an integer, got text"_s;
    QTest::newRow("data first, an unknown class")
        << QByteArray(R"({"data": {}, "className": "Salary"})")
        << u"FormatException: No deserialization found for type named Salary"_s;
    QTest::newRow("not an object")
        << QByteArray("[42]")
        << u"FormatException: Expected an object for a class-tagged object, got array"_s;
    // The text through 42 fills offsets 0 to 30, then come a comma and a space, so 33 is the
    // opening quote of the second "className".
    QTest::newRow("the class name twice")
        << QByteArray(R"({"className": "int", "data": 42, "className": "String"})")
        << u"FormatException: Duplicate member name at offset 33"_s;
    QTest::newRow("text after the object")
        << QByteArray(R"({"className": "int", "data": 42} {})")
        << u"FormatException: Unexpected text after the JSON value at offset 33"_s;
    // Offset 12 is the bracket after the comma in [1,]. The fault is reported as a syntax error,
    // although the type of the data comes only later.
    QTest::newRow("data first, malformed")
        << QByteArray(R"({"data": [1,], "className": "int"})")
        << u"FormatException: Unexpected character at offset 12"_s;
}

void TestContracts::classTaggedObjectsReadInAnyOrder() {
    QFETCH(QByteArray, object);
    QFETCH(QString, failure);
    StreamMessage message;
    QCOMPARE(failureOf([&] { message = Protocol::instance().deserializeByClassName(object); }),
             failure);
    if (failure.isEmpty()) {
        // Reached only when the read succeeded, since QCOMPARE leaves the test on a mismatch.
        // Asking for qint64 also confirms which type "int" becomes.
        QCOMPARE(std::get<qint64>(message), 42);
    }
}

// Exceptions arrive in the same variant as other messages, and asBackendException tells them
// apart. It must accept the main class and the prefixed one, and give nothing for a plain integer.
void TestContracts::backendExceptionsAreRecognised() {
    const auto server = byClassName(
        R"({"className": "ServerException", "data": {"message": "No such user", "errorType": 0}})");
    QCOMPARE(std::get<ServerException>(server).errorType(), ServerExceptionType::userNotFound);
    QVERIFY(Protocol::instance().asBackendException(server));
    const auto auth = byClassName(
        R"({"className": "authorization.AuthException", "data": {"message": "bad", "errorType": 0}})");
    QVERIFY(Protocol::instance().asBackendException(auth));
    QVERIFY(!Protocol::instance().asBackendException(
        byClassName(R"({"className": "int", "data": 1})")));
}

// The integer is 2 to the power of 53 plus 1, which a double cannot hold; a reader that went
// through floating point would give a number ending in 992.
void TestContracts::baseTypes() {
    // Class-tagged, as a streamed message or a failure body may carry them.
    QCOMPARE(std::get<qint64>(byClassName(R"({"className": "int", "data": 9007199254740993})")),
             Q_INT64_C(9007199254740993));
    // A number without a fraction is accepted for a double, whereas an integer field refuses 1.0.
    QCOMPARE(std::get<double>(byClassName(R"({"className": "double", "data": 3})")), 3.0);
    QCOMPARE(std::get<std::chrono::milliseconds>(
                 byClassName(R"({"className": "Duration", "data": 1500})")),
             std::chrono::milliseconds(1500));
    // The raw literal needs its x delimiter because the text itself contains a parenthesis
    // followed by a quote. The expected array states its length, as its first byte is zero and
    // would end a C string.
    QCOMPARE(std::get<QByteArray>(byClassName(
                 R"x({"className": "ByteData", "data": "decode('AAEC/w==', 'base64')"})x")),
             QByteArray("\x00\x01\x02\xff", 4));
    QVERIFY(!failureOf([] {
                 (void)byClassName(R"({"className": "DateTime", "data": "not a date"})");
             }).isEmpty());
    // The readers behind optional fields give nothing for what they cannot read.
    QVERIFY(!rpc::codec::toBytes(json(R"("null")")));
    // The wrapper is right but its content is not base64. A decoder that skipped the invalid
    // characters would return some bytes here.
    QVERIFY(!rpc::codec::toBytes(json("\"decode('*not base64*', 'base64')\"")));
    QVERIFY(!rpc::codec::toDateTime(json(R"("not a date")")));
    QCOMPARE(core::writeJson(rpc::codec::fromBytes(QByteArray("\x00\x01\x02\xff", 4))),
             QByteArray("\"decode('AAEC/w==', 'base64')\""));
}

// The texts include their JSON quotes. The third group starts with the version and the fourth with
// the variant, so 4D11 and B42D mean version 4 in the accepted variant.
void TestContracts::uuids_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("version 4") << QByteArray(R"("6F9619FF-8B86-4D11-B42D-00C04FC964FF")") << true;
    QTest::newRow("version 1") << QByteArray(R"("c232ab00-9414-11ec-b3c8-9f6bdeced846")") << true;
    // Version and variant digits are both 0 here, so the nil value has to be accepted as a case of
    // its own.
    QTest::newRow("nil") << QByteArray(R"("00000000-0000-0000-0000-000000000000")") << true;
    QTest::newRow("version 6") << QByteArray(R"("1ec9414c-232a-6b00-b3c8-9f6bdeced846")") << false;
    // Apart from letter case, only c42d in place of B42D differs from the first row; the digit c
    // lies outside the accepted 8 to b.
    QTest::newRow("variant c") << QByteArray(R"("6f9619ff-8b86-4d11-c42d-00c04fc964ff")") << false;
    QTest::newRow("braces") << QByteArray(R"("{6f9619ff-8b86-4d11-b42d-00c04fc964ff}")") << false;
    QTest::newRow("short") << QByteArray(R"("6f9619ff")") << false;
}

void TestContracts::uuids() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QUuid uuid;
    const QString failure = failureOf([&] {
        uuid = std::get<QUuid>(Protocol::instance().deserializeByClassName(
            QByteArray(R"({"className": "UuidValue", "data": )" + text + '}')));
    });
    QCOMPARE(failure.isEmpty(), valid);
    if (valid) {
        // Stored and written lower-case.
        const QByteArray written = core::writeJson(rpc::codec::fromUuid(uuid));
        // Both sides include the quotes. Among the valid rows only version 4 has capital letters,
        // so that row shows the change of case.
        QCOMPARE(written, text.toLower());
    }
}

#endif

// Runs the slots without a GUI application. The moc output is included below because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestContracts)
#include "test_contracts.moc"
