// The My devices page's states: loader, the devices (this computer first, found by its serial
// number or hardware UUID), the empty list, and a failure that drops the devices and raises
// exactly one popup; refresh shows the loader again at once.
#include "core/di/service_locator.h"
#include "core/exception/app_exception.h"
#include "navigation/app_router.h"
#include "page_fakes.h"
#include "pages/my_devices/bloc/my_devices_bloc.h"
#include "support/test_support.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

namespace {

// A computer none of the test devices is.
QCoro::Task<core::DeviceInfo> nowhere() {
    // Only the serial number and the system are filled in. The serial belongs to no test device,
    // and the empty UUID matches nothing, so lists keep the order they came in.
    co_return core::DeviceInfo{u"SN-ELSEWHERE"_s, {}, {}, {}, core::OperatingSystem::linux};
}

}  // namespace

// Records each state the bloc emits and checks the sequence by index, so an extra or a missing
// state fails a test as surely as a wrong one. Popups are counted on the router.
class TestMyDevicesBloc : public QObject {
    Q_OBJECT

    std::shared_ptr<test::FakeDeviceRepository> _devices;
    std::unique_ptr<test::RouterWithPopups> _router;
    // The states since the last makeBloc, oldest first.
    QList<pages::MyDevicesState> _states;
    core::Subscription _subscription;

    // Takes the use case and the router from the locator, so init must have run. The list is
    // cleared and the listener attached right after creation, early enough to record the first
    // loader state. The caller holds the bloc for as long as the test needs it.
    std::shared_ptr<pages::MyDevicesBloc> makeBloc(pages::MyDevicesBloc::ThisComputer thisComputer =
                                                       [] { return nowhere(); }) {
        auto bloc = pages::MyDevicesBloc::create(core::getIt().get<domain::FetchDevicesUseCase>(),
                                                 core::getIt().get<navigation::AppRouter>(),
                                                 std::move(thisComputer));
        _states.clear();
        _subscription =
            bloc->stream().listen([this](const pages::MyDevicesState& state) { _states << state; });
        return bloc;
    }

private Q_SLOTS:
    void init() {
        _devices = std::make_shared<test::FakeDeviceRepository>();
        _router = std::make_unique<test::RouterWithPopups>();
        test::registerMyDevicesPage(_devices, *_router);
    }

    void cleanup() {
        // The listener writes into _states through this object, so it is cut off before the
        // services go.
        _subscription.cancel();
        core::getIt().reset();
        _router.reset();
    }

    void loads_data() {
        QTest::addColumn<QList<domain::Device>>("devices");
        // Device 2 stands before device 1, so a bloc that sorted by id would fail.
        QTest::newRow("two devices in the backend's order")
            << QList<domain::Device>{test::device(2), test::device(1)};
        QTest::newRow("none") << QList<domain::Device>{};
    }

    void loads() {
        QFETCH(QList<domain::Device>, devices);
        _devices->devices = devices;
        auto bloc = makeBloc();
        QTRY_COMPARE(_states.size(), 2);
        // A default state is the loader: no devices and no error yet.
        QCOMPARE(_states[0], pages::MyDevicesState{});
        QCOMPARE(_states[1], (pages::MyDevicesState{false, devices, false}));
        QCOMPARE(_router->popupCount(), 0);
    }

    void failureDropsTheDevicesAndShowsOnePopup() {
        _devices->devices = {test::device(1)};
        auto bloc = makeBloc();
        QTRY_COMPARE(_states.size(), 2);
        // Fails the next fetch only, so the second refresh below succeeds with the same device.
        _devices->nextFailure = std::make_exception_ptr(core::NoInternetException());
        bloc->refresh();
        // The loader shows at once, the devices and error flag kept until the answer.
        QCOMPARE(_states.size(), 3);
        // Compared without waiting, because refresh has to emit the loader before it returns.
        QCOMPARE(_states[2], (pages::MyDevicesState{true, {test::device(1)}, false}));
        QTRY_COMPARE(_states.size(), 4);
        QCOMPARE(_states[3], (pages::MyDevicesState{false, {}, true}));
        QCOMPARE(_router->popupCount(), 1);
        QCOMPARE(_router->popup(0).message(), u"errors.noInternet"_s);

        bloc->refresh();
        // The error flag from the failure stays up next to the loader until the new answer clears
        // it.
        QCOMPARE(_states[4], (pages::MyDevicesState{true, {}, true}));
        QTRY_COMPARE(_states.size(), 6);
        QCOMPARE(_states[5], (pages::MyDevicesState{false, {test::device(1)}, false}));
        QCOMPARE(_router->popupCount(), 1);
        // The first load, the refresh that failed and the one that worked.
        QCOMPARE(_devices->calls, 3);
    }

    void thisComputerComesFirst_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<QList<qint64>>("order");
        QTest::addColumn<qint64>("thisComputer");  // 0: none
        // SN3 is the serial of device 3, which moves to the front while 1, 2 and 4 keep their
        // order.
        QTest::newRow("by serial number")
            << u"SN3"_s << QString() << false << QList<qint64>{3, 1, 2, 4} << qint64(3);
        QTest::newRow("letter case and spaces aside")
            << u" sn2 "_s << QString() << false << QList<qint64>{2, 1, 3, 4} << qint64(2);
        // The UUID belongs to device 4 and is given in lower case here, so this match ignores case
        // too.
        QTest::newRow("by hardware UUID when the serial differs")
            << u"OTHER"_s << u"4c4c4544-0042"_s << false << QList<qint64>{4, 1, 2, 3} << qint64(4);
        // Device 3 has an empty UUID as well. If two empty values counted as equal, it would
        // wrongly come first.
        QTest::newRow("an empty UUID matches nothing")
            << u"OTHER"_s << QString() << false << QList<qint64>{1, 2, 3, 4} << qint64(0);
        QTest::newRow("unreadable identity: the list as it came")
            << QString() << QString() << true << QList<qint64>{1, 2, 3, 4} << qint64(0);
    }

    void thisComputerComesFirst() {
        QFETCH(QString, serial);
        QFETCH(QString, uuid);
        QFETCH(bool, readFails);
        QFETCH(QList<qint64>, order);
        QFETCH(qint64, thisComputer);
        auto withUuid = test::device(4);
        withUuid.udid = u"4C4C4544-0042"_s;
        auto noUuid = test::device(3);
        noUuid.udid = QString();
        _devices->devices = {test::device(1), test::device(2), noUuid, withUuid};
        if (readFails) {
            // Besides hiding the warning, this makes the test fail if the warning is not written.
            QTest::ignoreMessage(QtWarningMsg,
                                 "My devices cannot tell which one is this "
                                 "computer: errors.failedToGetSerialNumber");
        }
        // The co_return makes this a coroutine, so the exception reaches the bloc when it awaits
        // the task, not at the call.
        auto bloc = makeBloc([serial, uuid, readFails]() -> QCoro::Task<core::DeviceInfo> {
            if (readFails) {
                throw core::AppException(u"errors.failedToGetSerialNumber"_s);
            }
            co_return core::DeviceInfo{serial, uuid, {}, {}, core::OperatingSystem::windows};
        });
        QTRY_COMPARE(_states.size(), 2);
        QList<qint64> ids;
        for (const auto& device : _states[1].devices) {
            ids << device.id;
        }
        QCOMPARE(ids, order);
        // No match is an empty optional, turned into the 0 that the table uses for none.
        QCOMPARE(_states[1].thisComputerId.value_or(0), thisComputer);
    }

    void closedPageShowsNoLatePopup() {
        // Set before the bloc is made, because creating it starts the load.
        _devices->nextFailure = std::make_exception_ptr(core::NoInternetException());
        auto bloc = makeBloc();
        bloc->close();
        // Without this wait the count could be 0 just because the failure had not happened yet.
        QVERIFY(test::finishDetachedTasks());  // the failed fetch has ended
        QCOMPARE(_router->popupCount(), 0);
    }
};

QTEST_MAIN(TestMyDevicesBloc)
#include "test_my_devices_bloc.moc"
