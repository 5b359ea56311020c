// The two date formats of the device table, on values in different time specs: each shows the
// value's own fields, never converted.
#include "pages/my_devices/widgets/date_time_service.h"

#include <QTest>

using namespace velmo::pages;
using namespace Qt::StringLiterals;

class TestDateTimeService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // A zone far from UTC, so a conversion to local time would show.
        qputenv("TZ", "Pacific/Kiritimati");
    }

    void formats_data() {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("timeAndDate");
        QTest::newRow("9 March 2024 07:05 UTC")
            << QDateTime(QDate(2024, 3, 9), QTime(7, 5), Qt::UTC) << u"09.03.2024"_s
            << u"07:05  09.03.2024"_s;
        QTest::newRow("late evening at +05:00 stays on its own day")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::OffsetFromUTC, 5 * 3600)
            << u"31.12.2024"_s << u"23:59  31.12.2024"_s;
        QTest::newRow("midnight, 24-hour clock")
            << QDateTime(QDate(1999, 1, 1), QTime(0, 0), Qt::UTC) << u"01.01.1999"_s
            << u"00:00  01.01.1999"_s;
        QTest::newRow("afternoon is not 12-hour")
            << QDateTime(QDate(2025, 10, 20), QTime(15, 30), Qt::UTC) << u"20.10.2025"_s
            << u"15:30  20.10.2025"_s;
    }
    void formats() {
        QFETCH(QDateTime, value);
        QFETCH(QString, date);
        QFETCH(QString, timeAndDate);
        QCOMPARE(DateTimeService::dd_MM_yyyy().format(value), date);
        QCOMPARE(DateTimeService::HH_mm_dd_MM_yyyy().format(value), timeAndDate);
    }
};

QTEST_GUILESS_MAIN(TestDateTimeService)
#include "test_date_time_service.moc"
