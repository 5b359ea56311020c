// What a screen reader and a keyboard user get from the kit's controls: each clickable kind in its
// role with its state and press action, a text link as a link of its own that Tab reaches and
// Enter follows, and Tab, Enter and Space across a row of controls.
#include "support/accessibility_events.h"
#include "theme/app_theme.h"
#include "ui_kit/components/app_text_button.h"
#include "ui_kit/components/service_item.h"
#include "ui_kit/components/text_with_highlight.h"
#include "ui_kit/menu/menu_widget.h"
#include "ui_kit/menu/menu_wrapper.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <functional>

using namespace velmo;
using namespace velmo::ui_kit;
using namespace Qt::StringLiterals;

namespace {

using MakeControl = std::function<QWidget*(int* taps)>;

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

}  // namespace

Q_DECLARE_METATYPE(MakeControl)

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::installTheme(*qApp); }

    void controlsReportTheirRoleStateAndAction_data() {
        QTest::addColumn<MakeControl>("make");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<int>("checked");  // -1: no check item
        QTest::addColumn<QString>("name");

        QTest::newRow("text button") << MakeControl([](int* taps) {
            return new AppTextButton(u"Refresh"_s, [taps] { ++*taps; });
        }) << int(QAccessible::Button)
                                     << true << -1 << u"Refresh"_s;
        QTest::newRow("inert footer link")
            << MakeControl([](int*) { return new ServiceItem(u"Support"_s); })
            << int(QAccessible::Link) << false << -1 << u"Support"_s;
        QTest::newRow("menu entry") << MakeControl([](int* taps) {
            return new MenuActionWidget({u"Sign out"_s, theme::icons::exit, [taps] { ++*taps; }});
        }) << int(QAccessible::MenuItem)
                                    << true << -1 << u"Sign out"_s;
        QTest::newRow("check entry") << MakeControl([](int* taps) {
            return new MenuActionWidget(
                {u"Start Velmo when I sign in"_s, theme::icons::exit, [taps] { ++*taps; }, true});
        }) << int(QAccessible::MenuItem)
                                     << true << 1 << u"Start Velmo when I sign in"_s;
        QTest::newRow("area without a name reads its content") << MakeControl([](int* taps) {
            return new GestureArea(new QLabel(u"Open"_s), {}, {0.5, [taps] { ++*taps; }});
        }) << int(QAccessible::Button) << true << -1 << u"Open"_s;
    }

    void controlsReportTheirRoleStateAndAction() {
        QFETCH(MakeControl, make);
        QFETCH(int, role);
        QFETCH(bool, interactive);
        QFETCH(int, checked);
        QFETCH(QString, name);
        int taps = 0;
        std::unique_ptr<QWidget> control(make(&taps));
        control->show();
        QVERIFY(QTest::qWaitForWindowExposed(control.get()));
        test::AccessibilityEvents events;

        auto* iface = accessible(control.get());
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(bool(iface->state().focusable), interactive);
        QCOMPARE(bool(iface->state().disabled), !interactive);
        QCOMPARE(bool(iface->state().checkable), checked >= 0);
        QCOMPARE(bool(iface->state().checked), checked == 1);
        auto* actions = iface->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
                 interactive);
        if (!interactive) {
            QCOMPARE(control->focusPolicy(), Qt::NoFocus);
            return;
        }
        // A screen reader's press runs the action as a click does, and a check item's tick flips
        // with a state change told to the reader.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(taps, 1);
        if (checked >= 0) {
            QCOMPARE(bool(iface->state().checked), checked == 0);
            QCOMPARE(events.count(control.get(), QAccessible::StateChanged), 1);
        }
    }

    void menuAnchorTellsWhetherItsMenuIsOpen() {
        QWidget window;
        auto* wrapper = new MenuWrapper([](bool) { return new QLabel(u"Ann Example"_s); },
                                        {{u"Sign out"_s, theme::icons::exit, [] {}}}, &window);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* anchor = accessible(wrapper->anchor());
        QVERIFY(anchor->state().hasPopup);
        QVERIFY(!anchor->state().expanded);
        anchor->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(wrapper->isMenuOpen());
        QVERIFY(anchor->state().expanded);
        auto* panel = accessible(wrapper->layer()->menu());
        QCOMPARE(panel->role(), QAccessible::PopupMenu);
    }

    void textLinkIsALinkOfItsOwn() {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* before = new AppTextButton(u"Before"_s, [] {});
        int followed = 0;
        auto* text = new TextWithHighlight(
            u"Didn't work? <a href=\"#try-again\">Try again</a>"_s, theme::styles::body, Qt::black,
            QColor(Qt::blue), std::nullopt, [&followed](const std::optional<QString>& target) {
                QCOMPARE(target, std::optional<QString>(u"#try-again"_s));
                ++followed;
            });
        row->addWidget(before);
        row->addWidget(text, 1);
        window.resize(700, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* iface = accessible(text);
        QCOMPARE(iface->childCount(), 1);
        auto* link = iface->child(0);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), u"Try again"_s);
        QCOMPARE(iface->indexOfChild(link), 0);
        QCOMPARE(link->parent(), iface);
        // The link's box lies on the words, inside the text.
        const QRect box = text->linkRect(0);
        QVERIFY(!box.isEmpty());
        QVERIFY(text->rect().contains(box));
        QVERIFY(box.left() > text->fontMetrics().horizontalAdvance(u"Didn't work?"_s) - 2);

        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(text->hasFocus());
        QCOMPARE(text->focusedLink(), 0);
        QVERIFY(link->state().focused);
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(followed, 1);
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(followed, 2);

        // Text without a link is no Tab stop.
        TextWithHighlight plain(u"Welcome to <colored>Velmo</colored>"_s, theme::styles::body,
                                Qt::black);
        QCOMPARE(plain.focusPolicy(), Qt::NoFocus);
        QCOMPARE(accessible(&plain)->childCount(), 0);
    }

    void tabEnterAndSpaceWorkARowOfControls() {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        QStringList tapped;
        QList<GestureArea*> controls;
        for (const QString& title : {u"One"_s, u"Two"_s, u"Three"_s}) {
            auto* button = new AppTextButton(title, [&tapped, title] { tapped << title; });
            controls << button;
            row->addWidget(button);
        }
        // An inert area between them is no Tab stop.
        row->insertWidget(1, new ServiceItem(u"Support"_s));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Focus that comes with the window's activation shows no ring; a Tab does.
        controls[2]->setFocus(Qt::OtherFocusReason);
        QVERIFY(!controls[2]->showsFocusRing());
        controls[0]->setFocus(Qt::TabFocusReason);
        QVERIFY(controls[0]->showsFocusRing());
        QTest::keyClick(controls[0], Qt::Key_Tab);
        QVERIFY(controls[1]->hasFocus());
        QVERIFY(controls[1]->showsFocusRing());
        QTest::keyClick(controls[1], Qt::Key_Space);
        QTest::keyClick(controls[1], Qt::Key_Tab);
        QVERIFY(controls[2]->hasFocus());
        QTest::keyClick(controls[2], Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(controls[2], Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(controls[1]->hasFocus());
        QTest::keyClick(controls[1], Qt::Key_Return);
        // A modified Enter is not an activation.
        QTest::keyClick(controls[1], Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(tapped, (QStringList{u"Two"_s, u"Three"_s, u"Two"_s}));

        // A click focuses nothing and shows no ring.
        QTest::mouseClick(controls[0], Qt::LeftButton);
        QVERIFY(!controls[0]->showsFocusRing());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
