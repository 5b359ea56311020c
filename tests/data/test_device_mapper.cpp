// Wire UserDevice to domain Device: every field, an absent udid, each operating system, and the
// dates kept in UTC.
#include "data/device/device_mapper.h"

#include <QTest>
#include <QTimeZone>

using namespace velmo;
using namespace Qt::StringLiterals;
using WireSystem = protocol::devices::OperatingSystem;

namespace {

protocol::devices::UserDevice wire(WireSystem system, std::optional<QString> udid) {
    return protocol::devices::UserDevice(
        42, u"WS-0042"_s, u"PF3ABC12"_s, std::move(udid), u"ThinkPad T14 Gen 3"_s, system, true,
        rpc::DateTime::utc(2024, 2, 3, 8, 5, 0, 123456), rpc::DateTime::utc(2024, 3, 9, 7, 5));
}

}  // namespace

class TestDeviceMapper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copiesEveryField() {
        const auto device = data::DeviceMapper::fromEntity(wire(WireSystem::windows, u"4C4C-42"_s));
        QCOMPARE(device.id, qint64(42));
        QCOMPARE(device.name, u"WS-0042"_s);
        QCOMPARE(device.serialNumber, u"PF3ABC12"_s);
        QCOMPARE(device.udid, std::optional<QString>(u"4C4C-42"_s));
        QCOMPARE(device.model, u"ThinkPad T14 Gen 3"_s);
        QCOMPARE(device.system, core::OperatingSystem::windows);
        QVERIFY(device.isDefault);
        QCOMPARE(device.addedDate,
                 QDateTime(QDate(2024, 2, 3), QTime(8, 5, 0, 123), QTimeZone::utc()));
        QCOMPARE(device.addedDate.offsetFromUtc(), 0);
        QCOMPARE(device.lastUpdated, QDateTime(QDate(2024, 3, 9), QTime(7, 5), QTimeZone::utc()));
    }

    void absentUdidStaysAbsent() {
        QCOMPARE(data::DeviceMapper::fromEntity(wire(WireSystem::linux_, std::nullopt)).udid,
                 std::optional<QString>());
    }

    void mapsEachSystem_data() {
        QTest::addColumn<WireSystem>("wire");
        QTest::addColumn<core::OperatingSystem>("system");
        QTest::newRow("macos") << WireSystem::macos << core::OperatingSystem::macos;
        QTest::newRow("windows") << WireSystem::windows << core::OperatingSystem::windows;
        QTest::newRow("linux") << WireSystem::linux_ << core::OperatingSystem::linux;
        QTest::newRow("ios") << WireSystem::ios << core::OperatingSystem::ios;
        QTest::newRow("android") << WireSystem::android << core::OperatingSystem::android;
        QTest::newRow("web") << WireSystem::web << core::OperatingSystem::web;
        QTest::newRow("unknown") << WireSystem::unknown << core::OperatingSystem::unknown;
    }

    void mapsEachSystem() {
        QFETCH(WireSystem, wire);
        QFETCH(core::OperatingSystem, system);
        QCOMPARE(data::DeviceMapper::fromEntity(::wire(wire, std::nullopt)).system, system);
    }
};

QTEST_GUILESS_MAIN(TestDeviceMapper)
#include "test_device_mapper.moc"
