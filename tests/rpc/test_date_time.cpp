// The date-time text of the wire: microseconds, offsets, and times before 1970.
#include "rpc/date_time.h"

#include <QTest>

// Checks date-time text against microseconds since the epoch, in both directions. One table holds
// the spellings that parsing accepts, the other the single form in which each value is written.
// The written form is also parsed again, so both directions must agree.
class TestDateTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesDateTimes_data();
    void parsesDateTimes();
    void writesDateTimes_data();
    void writesDateTimes();
};

using namespace velmo::rpc;
using namespace Qt::StringLiterals;

void TestDateTime::parsesDateTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("microseconds");
    // The zoned and spaced rows below all name this same instant, so they expect it unchanged.
    const qint64 base = DateTime::utc(2024, 5, 1, 10, 20, 30).microsecondsSinceEpoch();
    QTest::newRow("milliseconds") << u"2024-05-01T10:20:30.123Z"_s << base + 123000;
    QTest::newRow("microseconds") << u"2024-05-01T10:20:30.123456Z"_s << base + 123456;
    // The seventh digit is cut, not rounded: .1234569 gives 123456, not 123457.
    QTest::newRow("nanoseconds cut") << u"2024-05-01T10:20:30.1234569Z"_s << base + 123456;
    QTest::newRow("offset") << u"2024-05-01T12:20:30+02:00"_s << base;
    // A negative offset is added to reach UTC, so 07:50:30 plus 2:30 is 10:20:30. The offset may
    // lack its colon.
    QTest::newRow("negative offset") << u"2024-05-01T07:50:30-0230"_s << base;
    QTest::newRow("space separator") << u"2024-05-01 10:20:30Z"_s << base;
    QTest::newRow("date only, UTC") << u"1970-01-01T00:00:00Z"_s << qint64(0);
    // One microsecond before the epoch is -1, so the fraction must count forward from a negative
    // second.
    QTest::newRow("before 1970") << u"1969-12-31T23:59:59.999999Z"_s << qint64(-1);
}

void TestDateTime::parsesDateTimes() {
    QFETCH(QString, text);
    QFETCH(qint64, microseconds);
    const auto parsed = DateTime::parse(text);
    QVERIFY(parsed);
    QCOMPARE(parsed->microsecondsSinceEpoch(), microseconds);
}

void TestDateTime::writesDateTimes_data() {
    QTest::addColumn<qint64>("microseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole milliseconds")
        << DateTime::utc(2024, 5, 1, 10, 20, 30, 123000).microsecondsSinceEpoch()
        << u"2024-05-01T10:20:30.123Z"_s;
    QTest::newRow("microseconds")
        << DateTime::utc(2024, 5, 1, 10, 20, 30, 123456).microsecondsSinceEpoch()
        << u"2024-05-01T10:20:30.123456Z"_s;
    QTest::newRow("epoch") << qint64(0) << u"1970-01-01T00:00:00.000Z"_s;
    QTest::newRow("before 1970") << qint64(-1) << u"1969-12-31T23:59:59.999999Z"_s;
}

void TestDateTime::writesDateTimes() {
    QFETCH(qint64, microseconds);
    QFETCH(QString, text);
    QCOMPARE(DateTime::fromMicrosecondsSinceEpoch(microseconds).toIso8601(), text);
    // Dereferenced without a check, so each text in the table must be one that parses.
    QCOMPARE(DateTime::parse(text)->microsecondsSinceEpoch(), microseconds);
}

QTEST_GUILESS_MAIN(TestDateTime)
#include "test_date_time.moc"
