// The My devices page as drawn: one page per state, the table's cells and dates in UTC whatever
// the computer's zone, the frame's height, the icons per system.
#include "core/di/service_locator.h"
#include "core/exception/app_exception.h"
#include "core/localization/app_localization.h"
#include "page_fakes.h"
#include "pages/my_devices/my_devices_screen.h"
#include "pages/my_devices/widgets/device_table.h"
#include "pages/my_devices/widgets/operating_system_widget.h"
#include "theme/app_theme.h"
#include "ui_kit/components/app_text_button.h"

#include "ui_kit/components/elided_label.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace velmo;
using namespace Qt::StringLiterals;

// Shows the real page, or its content widget alone, over a fake repository and looks inside it by
// object name and widget type. A screen starts loading when it is created, so a test fills the
// repository or sets a failure first. The loader can be checked at once, while the answer comes
// through the event loop and is waited for with QTRY. Each screen is a local of its test and is
// gone before cleanup drops the services.
class TestMyDevicesScreen : public QObject {
    Q_OBJECT

    std::shared_ptr<test::FakeDeviceRepository> _devices;
    std::unique_ptr<test::RouterWithPopups> _router;

private Q_SLOTS:
    void initTestCase() {
        // Far from UTC, so a conversion to local time would show.
        qputenv("TZ", "Pacific/Kiritimati");
        // Makes the C library read the changed TZ variable, so local time conversions in this
        // process use the new zone.
        tzset();
        theme::installTheme(*qApp);
        core::AppLocalization::initialize();
    }

    void init() {
        // Starts with no devices, so a test that adds none ends on the empty page.
        _devices = std::make_shared<test::FakeDeviceRepository>();
        _router = std::make_unique<test::RouterWithPopups>();
        test::registerMyDevicesPage(_devices, *_router);
    }

    void cleanup() {
        // The services are released before the router they refer to.
        core::getIt().reset();
        _router.reset();
    }

    void showsTheTableInUtc() {
        _devices->devices = {test::device(1), test::device(2, core::OperatingSystem::android),
                             test::device(3, core::OperatingSystem::macos)};
        pages::MyDevicesScreen screen;
        screen.resize(900, 600);
        screen.show();
        // The answer cannot have arrived yet, as the event loop has not been left to run since the
        // load began.
        QCOMPARE(screen.shows(), pages::MyDevicesScreen::Shows::loader);
        QTRY_COMPARE(screen.shows(), pages::MyDevicesScreen::Shows::devices);
        auto* content = screen.findChild<pages::MyDevicesContent*>();
        QVERIFY(content);
        // Three devices take 240 pixels, well short of the 600 of the screen: the frame does not
        // stretch to fill it.
        QCOMPARE(content->height(), 240);
        auto* table = content->deviceTable()->table();
        QCOMPARE(table->rowCount(), 3);
        // Row -1 is the header.
        QCOMPARE(table->cell(-1, 0)->findChild<QLabel*>()->text(),
                 core::AppLocalization::translate("myDevices.os"));
        // Reads a label in the first row by its object name. The device cell holds several labels,
        // so the type alone would not tell them apart.
        const auto text = [&](int column, const QString& name) {
            return table->cell(0, column)->findChild<ui_kit::ElidedLabel*>(name)->text();
        };
        QCOMPARE(text(1, u"deviceName"_s), u"WS-1"_s);
        QCOMPARE(text(1, u"deviceModel"_s), u"ThinkPad T14"_s);
        QCOMPARE(text(2, u"deviceSerialNumber"_s), u"SN1"_s);
        QCOMPARE(text(3, u"deviceAddedDate"_s), u"03.02.2024"_s);
        // In the zone set above, 14 hours ahead of UTC, a converted time would read 22:05 on the
        // same day, so it is the time and not the date that gives a conversion away.
        QCOMPARE(text(4, u"deviceLastUpdated"_s), u"08:05  03.02.2024"_s);
        QCOMPARE(table->cell(0, 4)->findChild<ui_kit::ElidedLabel*>()->font().weight(),
                 QFont::DemiBold);
        // The first column's cell holds the system widget directly as its child.
        const auto systemOf = [&](int row) {
            return qobject_cast<pages::OperatingSystemWidget*>(table->cell(row, 0)->child())
                ->system();
        };
        QCOMPARE(systemOf(1), core::OperatingSystem::android);
        QCOMPARE(systemOf(2), core::OperatingSystem::macos);
    }

    void longSerialEndsInEllipsisAndMissingModelLeavesTheNameAlone() {
        auto device = test::device(1);
        // With 32 characters this serial is too long for its column in a screen 900 wide.
        device.serialNumber = u"3d1219c7c4c5404aaa1f6d2a9b8e7f60"_s;
        device.model.clear();
        _devices->devices = {device};
        pages::MyDevicesScreen screen;
        screen.resize(900, 600);
        screen.show();
        QTRY_COMPARE(screen.shows(), pages::MyDevicesScreen::Shows::devices);
        auto* table = screen.findChild<pages::MyDevicesContent*>()->deviceTable()->table();
        auto* serial = table->cell(0, 2)->findChild<ui_kit::ElidedLabel*>();
        // The table lays its cells out in a posted layout pass, after the state is shown.
        QTRY_VERIFY(serial->width() <= table->cell(0, 2)->width());
        // The character is the single ellipsis sign, not three dots. The full serial stays
        // available in the tooltip.
        QTRY_VERIFY(serial->shownText().endsWith(QChar(0x2026)));
        QCOMPARE(serial->toolTip(), device.serialNumber);
        // With an empty model the label is not created at all, so no blank line is left under the
        // name.
        QVERIFY(!table->cell(0, 1)->findChild<ui_kit::ElidedLabel*>(u"deviceModel"_s));
    }

    void thisComputerIsLabelledAndKeepsItsNameReadable() {
        // The content is used without the screen and its bloc, so the id of this computer is
        // passed in directly as the second argument, 2 here.
        pages::MyDevicesContent content;
        content.resize(1000, 400);
        content.setDevices({test::device(2), test::device(1)}, 2);
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        auto* table = content.deviceTable()->table();
        auto* label = table->cell(0, 1)->findChild<QLabel*>(u"thisComputerLabel"_s);
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->text(), u"This computer"_s);
        // Only the matching row has the label.
        QVERIFY(!table->cell(1, 1)->findChild<QLabel*>(u"thisComputerLabel"_s));
        // The label follows the model, under a name that stays whole.
        auto* name = table->cell(0, 1)->findChild<ui_kit::ElidedLabel*>(u"deviceName"_s);
        auto* model = table->cell(0, 1)->findChild<ui_kit::ElidedLabel*>(u"deviceModel"_s);
        // The positions hold only after the layout pass, so the first comparison waits for it and
        // the next ones can follow directly.
        QTRY_VERIFY(label->geometry().left() > model->geometry().right());
        QVERIFY(label->geometry().top() > name->geometry().bottom());
        QVERIFY(!name->shownText().endsWith(QChar(0x2026)));
        // Names start at one edge, whatever the lengths of the lines below them.
        auto* otherName = table->cell(1, 1)->findChild<ui_kit::ElidedLabel*>(u"deviceName"_s);
        // The two names sit in different cells, so their positions are mapped to the table before
        // they are compared.
        QCOMPARE(name->mapTo(table, QPoint()).x(), otherName->mapTo(table, QPoint()).x());

        // Told that another row is this computer, the label moves.
        content.setDevices({test::device(2), test::device(1)}, 1);
        // The devices are the same as before and only the id differs, so rows must be renewed for
        // a changed id as well as for changed data.
        QTRY_VERIFY(!table->cell(0, 1)->findChild<QLabel*>(u"thisComputerLabel"_s));
        QVERIFY(table->cell(1, 1)->findChild<QLabel*>(u"thisComputerLabel"_s));
    }

    void iconPerSystem_data() {
        QTest::addColumn<core::OperatingSystem>("system");
        QTest::addColumn<QString>("asset");
        QTest::newRow("macos") << core::OperatingSystem::macos
                               << u"assets/visual/icons/macos_icon.svg"_s;
        QTest::newRow("windows") << core::OperatingSystem::windows
                                 << u"assets/visual/icons/windows_icon.svg"_s;
        QTest::newRow("linux") << core::OperatingSystem::linux
                               << u"assets/visual/icons/linux_icon.svg"_s;
        // Android and unknown systems have no icon of their own here and share the general
        // computer one.
        QTest::newRow("android") << core::OperatingSystem::android
                                 << u"assets/visual/icons/computer.svg"_s;
        QTest::newRow("unknown") << core::OperatingSystem::unknown
                                 << u"assets/visual/icons/computer.svg"_s;
    }

    void iconPerSystem() {
        QFETCH(core::OperatingSystem, system);
        QFETCH(QString, asset);
        // The icon is chosen by a static function, so no widget has to be drawn for this check.
        QCOMPARE(pages::OperatingSystemWidget::iconFor(system).assetPath(), asset);
    }

    // Loading again shows the loader in between but keeps the list as it was: the same view,
    // scrolled where the employee left it, the unchanged rows untouched.
    void reloadKeepsTheListAndItsScrollPosition() {
        // Twenty rows are more than a screen 600 high can show, so the list has to scroll.
        for (int id = 1; id <= 20; ++id) {
            _devices->devices.append(test::device(id));
        }
        pages::MyDevicesScreen screen;
        screen.resize(900, 600);
        screen.show();
        QTRY_COMPARE(screen.shows(), pages::MyDevicesScreen::Shows::devices);
        QWidget* list = screen.current();
        QCOMPARE(list, screen.list());
        auto* scrollBar = screen.list()->verticalScrollBar();
        // A scroll bar limits its value to its maximum. With a shorter list the 200 would be cut
        // down, and the later comparison would fail for the wrong reason.
        QVERIFY(scrollBar->maximum() > 200);
        scrollBar->setValue(200);
        auto* table = screen.findChild<pages::MyDevicesContent*>()->deviceTable()->table();
        // Kept by address, to tell a row left alone from one that was rebuilt with the same text.
        QWidget* firstRow = table->cell(0, 1);

        // Index 19 is the last device, with id 20. One changed row shows that new data does arrive
        // while the first row stays as it was.
        _devices->devices[19].name = u"Renamed"_s;
        screen.bloc()->refresh();
        QCOMPARE(screen.shows(), pages::MyDevicesScreen::Shows::loader);
        QTRY_COMPARE(screen.shows(), pages::MyDevicesScreen::Shows::devices);
        // The loader was shown in between, yet the same list widget has to come back, since a new
        // one would start at the top.
        QCOMPARE(screen.current(), list);
        QCOMPARE(scrollBar->value(), 200);
        QCOMPARE(table->cell(0, 1), firstRow);
        QCOMPARE(table->cell(19, 1)->findChild<ui_kit::ElidedLabel*>(u"deviceName"_s)->text(),
                 u"Renamed"_s);
    }

    void emptyAndErrorPagesLoadAgain() {
        // Only the first load fails. The repository is empty, so loading again from the error page
        // succeeds and leads to the empty page.
        _devices->nextFailure = std::make_exception_ptr(core::NoInternetException());
        pages::MyDevicesScreen screen;
        screen.resize(900, 600);
        screen.show();
        QTRY_COMPARE(screen.shows(), pages::MyDevicesScreen::Shows::error);
        QCOMPARE(screen.current()->objectName(), u"errorPage"_s);
        QCOMPARE(_router->popupCount(), 1);

        // Looked up inside the current page, so this is the error page's own button and not one
        // from a hidden page.
        auto* button = screen.current()->findChild<ui_kit::AppTextButton*>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // The loader has to be seen first, which proves that the click started a new load.
        QTRY_COMPARE(screen.shows(), pages::MyDevicesScreen::Shows::loader);
        QTRY_COMPARE(screen.shows(), pages::MyDevicesScreen::Shows::empty);
        QCOMPARE(screen.current()->objectName(), u"emptyPage"_s);
        // Still the one popup from the failure: an empty list is not an error.
        QCOMPARE(_router->popupCount(), 1);
    }
};

QTEST_MAIN(TestMyDevicesScreen)
#include "test_my_devices_screen.moc"
