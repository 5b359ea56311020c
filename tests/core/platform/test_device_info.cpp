// This computer's identity: DMI reads against a fixture folder, and every failure path of
// DeviceInfoService with a scripted native host and hardware source.
#include "core/exception/app_exception.h"
#include "core/platform/device_info/device_info_service.h"
#include "core/platform/device_info/platform_info.h"
#include "core/platform/linux/dmi.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmo::core;
using namespace Qt::StringLiterals;

namespace {

class ScriptedPlatformInfo final : public BasePlatformInfo {
public:
    explicit ScriptedPlatformInfo(std::function<QVariantMap()> answer)
        : _answer(std::move(answer)) {}
    QCoro::Task<QVariantMap> getDeviceInfo() override { co_return _answer(); }

private:
    std::function<QVariantMap()> _answer;
};

class FixedHardware final : public HardwareInfoSource {
public:
    explicit FixedHardware(HardwareInfo info) : _info(std::move(info)) {}
    HardwareInfo query() const override { return _info; }

private:
    HardwareInfo _info;
};

void useNativeAnswer(const std::function<QVariantMap()>& answer) {
    PlatformInfoService::setPlatformInfoFactory(
        [answer] { return std::make_unique<ScriptedPlatformInfo>(answer); });
}

void write(const QString& path, const QByteArray& contents) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

}  // namespace

class TestDeviceInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() {
        DeviceInfoService::reset();
        PlatformInfoService::setPlatformInfoFactory({});
    }

    void dmiSerialFallsBackFromProductToBoardToMachineId_data() {
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QByteArray>("board");
        QTest::addColumn<QByteArray>("machineId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("product serial")
            << QByteArray("PF3ABC12\n") << QByteArray("B1") << QByteArray("m1") << u"PF3ABC12"_s;
        QTest::newRow("placeholder product")
            << QByteArray("To Be Filled By O.E.M.") << QByteArray(" BRD-9 \n") << QByteArray("m1")
            << u"BRD-9"_s;
        QTest::newRow("no dmi (virtual machine)")
            << QByteArray() << QByteArray() << QByteArray("3d1219c7\n") << u"3d1219c7"_s;
        QTest::newRow("nothing at all")
            << QByteArray() << QByteArray("Not Specified") << QByteArray() << QString();
    }
    void dmiSerialFallsBackFromProductToBoardToMachineId() {
        QFETCH(QByteArray, product);
        QFETCH(QByteArray, board);
        QFETCH(QByteArray, machineId);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        if (!product.isEmpty()) {
            write(dir.filePath(u"product_serial"_s), product);
        }
        if (!board.isEmpty()) {
            write(dir.filePath(u"board_serial"_s), board);
        }
        if (!machineId.isEmpty()) {
            write(dir.filePath(u"machine-id"_s), machineId);
        }
        const auto serial = linux_platform::readSerialNumber(
            dir.path().toStdString(), dir.filePath(u"machine-id"_s).toStdString());
        QCOMPARE(serial ? QString::fromStdString(*serial) : QString(), expected);
    }

    void identityCombinesNativeSerialAndGatheredHardware() {
        DeviceInfoService::setHardwareInfoSource(std::make_shared<FixedHardware>(
            HardwareInfo{u"4C4C4544-0035"_s, u"Latitude 7440"_s, u"WS-0042"_s}));
        VELMO_AWAIT_SUCCESS(DeviceInfoService::init());
        useNativeAnswer([] { return QVariantMap{{u"serialNumber"_s, u"SN-1"_s}}; });
        const auto outcome = velmo::test::await(DeviceInfoService::getDeviceInfo());
        QVERIFY(!outcome.error);
        QCOMPARE(*outcome.value, (DeviceInfo{u"SN-1"_s, u"4C4C4544-0035"_s, u"Latitude 7440"_s,
                                             u"WS-0042"_s, currentOperatingSystem()}));
    }

    void missingHardwareValuesAreEmptyNotFailures() {
        // Without init(), and with a product UUID that cannot be read.
        useNativeAnswer([] { return QVariantMap{{u"serialNumber"_s, u"SN-2"_s}}; });
        auto outcome = velmo::test::await(DeviceInfoService::getDeviceInfo());
        QVERIFY(!outcome.error);
        QVERIFY(outcome.value->udid.isEmpty() && outcome.value->model.isEmpty() &&
                outcome.value->name.isEmpty());

        DeviceInfoService::setHardwareInfoSource(
            std::make_shared<FixedHardware>(HardwareInfo{std::nullopt, u"Model"_s, u"PC"_s}));
        VELMO_AWAIT_SUCCESS(DeviceInfoService::init());
        outcome = velmo::test::await(DeviceInfoService::getDeviceInfo());
        QVERIFY(!outcome.error);
        QVERIFY(outcome.value->udid.isEmpty());
        QCOMPARE(outcome.value->model, u"Model"_s);
    }

    void failuresBecomeAnAppExceptionWithTheFailureText_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("no serial key") << 0 << u"errors.failedToGetSerialNumber"_s;
        QTest::newRow("null serial") << 1 << u"errors.failedToGetSerialNumber"_s;
        QTest::newRow("channel failure") << 2 << u"Failed to get device info: no host"_s;
    }
    void failuresBecomeAnAppExceptionWithTheFailureText() {
        QFETCH(int, answer);
        QFETCH(QString, message);
        useNativeAnswer([answer]() -> QVariantMap {
            if (answer == 0) {
                return {{u"model"_s, u"x"_s}};
            }
            if (answer == 1) {
                return {{u"serialNumber"_s, QVariant()}};
            }
            throw std::runtime_error("Failed to get device info: no host");
        });
        const auto outcome = velmo::test::await(DeviceInfoService::getDeviceInfo());
        QVERIFY(outcome.error);
        try {
            std::rethrow_exception(outcome.error);
        } catch (const SerialNumberExtractionException&) {
            QFAIL("the caller receives a plain AppException");
        } catch (const AppException& error) {
            QCOMPARE(error.message(), std::optional<QString>(message));
        }
    }
};

QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "test_device_info.moc"
