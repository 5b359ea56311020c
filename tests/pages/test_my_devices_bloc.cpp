// The My devices page's states: loader, the devices, the empty list, and a failure that drops
// the devices and raises exactly one popup; refresh shows the loader again at once.
#include "core/di/service_locator.h"
#include "core/exception/app_exception.h"
#include "page_fakes.h"
#include "pages/my_devices/bloc/my_devices_bloc.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

class TestMyDevicesBloc : public QObject {
    Q_OBJECT

    std::shared_ptr<test::FakeDeviceRepository> _devices;
    std::unique_ptr<test::RouterWithPopups> _router;
    QList<pages::MyDevicesState> _states;
    core::Subscription _subscription;

    std::shared_ptr<pages::MyDevicesBloc> makeBloc() {
        auto bloc = pages::MyDevicesBloc::create();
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
        _subscription.cancel();
        core::getIt().reset();
        _router.reset();
    }

    void loads_data() {
        QTest::addColumn<QList<domain::Device>>("devices");
        QTest::newRow("two devices in the backend's order")
            << QList<domain::Device>{test::device(2), test::device(1)};
        QTest::newRow("none") << QList<domain::Device>{};
    }

    void loads() {
        QFETCH(QList<domain::Device>, devices);
        _devices->devices = devices;
        auto bloc = makeBloc();
        QTRY_COMPARE(_states.size(), 2);
        QCOMPARE(_states[0], pages::MyDevicesState{});
        QCOMPARE(_states[1], (pages::MyDevicesState{false, devices, false}));
        QCOMPARE(_router->popupCount(), 0);
    }

    void failureDropsTheDevicesAndShowsOnePopup() {
        _devices->devices = {test::device(1)};
        auto bloc = makeBloc();
        QTRY_COMPARE(_states.size(), 2);
        _devices->nextFailure = std::make_exception_ptr(core::NoInternetException());
        bloc->refresh();
        // The loader shows at once, the devices and error flag kept until the answer.
        QCOMPARE(_states.size(), 3);
        QCOMPARE(_states[2], (pages::MyDevicesState{true, {test::device(1)}, false}));
        QTRY_COMPARE(_states.size(), 4);
        QCOMPARE(_states[3], (pages::MyDevicesState{false, {}, true}));
        QCOMPARE(_router->popupCount(), 1);
        QCOMPARE(_router->popup(0).message(), u"errors.noInternet"_s);

        bloc->refresh();
        QCOMPARE(_states[4], (pages::MyDevicesState{true, {}, true}));
        QTRY_COMPARE(_states.size(), 6);
        QCOMPARE(_states[5], (pages::MyDevicesState{false, {test::device(1)}, false}));
        QCOMPARE(_router->popupCount(), 1);
        QCOMPARE(_devices->calls, 3);
    }

    void closedPageShowsNoLatePopup() {
        _devices->nextFailure = std::make_exception_ptr(core::NoInternetException());
        auto bloc = makeBloc();
        bloc->close();
        QTest::qWait(50);
        QCOMPARE(_router->popupCount(), 0);
    }
};

QTEST_MAIN(TestMyDevicesBloc)
#include "test_my_devices_bloc.moc"
