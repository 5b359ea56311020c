/*
 * Drives a menu in a real window, from the anchor in the header to the layer that covers the
 * window and holds the menu. Each test builds its own window, opens the menu by mouse or key, then
 * reads the wrapper's flag, the layer's geometry and the entries. The wrapper calls the builder
 * again with the new state when the menu opens or closes, and the fixture logs those calls.
 * Closing is waited for, not checked at once.
 */
#include "ui_kit/header/app_header.h"
#include "ui_kit/menu/menu_wrapper.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace velmo;
using namespace velmo::ui_kit;
using namespace Qt::StringLiterals;

class MenuWrapperTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    // Owned by the window's widget tree, so it is valid only from build until cleanup.
    MenuWrapper* _wrapper = nullptr;
    QList<bool> _builtWith;
    int _logouts = 0;

    // Clears the logs before making the wrapper, because the builder already runs for the closed
    // state and that first call has to be in the list.
    void build(QList<MenuItem> items) {
        _builtWith.clear();
        _logouts = 0;
        _window = std::make_unique<QWidget>();
        _wrapper = new MenuWrapper(
            [this](bool open) {
                _builtWith << open;
                return new QLabel(u"Ann Example"_s);
            },
            std::move(items));
        auto* layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppHeader(_wrapper));
        layout->addStretch(1);
        _window->resize(1200, 700);
        _window->show();
        // Clicks and positions mean something only once the window is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    QList<MenuItem> logoutItem() {
        return {{u"Sign out"_s, theme::icons::exit, [this] { ++_logouts; }}};
    }

private Q_SLOTS:
    void cleanup() { _window.reset(); }

    void withoutItemsTheAnchorIsInert() {
        build({});
        QVERIFY(_wrapper->anchor()->isInteractionDisabled());
        QTest::mouseClick(_wrapper->anchor(), Qt::LeftButton);
        QVERIFY(!_wrapper->isMenuOpen());
        // No layer was made at all, as opposed to one made and hidden.
        QVERIFY(!_wrapper->layer());
    }

    void openingPlacesTheMenuUnderTheHeaderItem() {
        build(logoutItem());
        QTest::mouseClick(_wrapper->anchor(), Qt::LeftButton);
        QVERIFY(_wrapper->isMenuOpen());
        // Once closed while building, once open after the click.
        QCOMPARE(_builtWith, (QList<bool>{false, true}));
        auto* layer = _wrapper->layer();
        QVERIFY(layer && layer->isVisible());
        // This also makes layer and window coordinates the same, which the sums below rely on.
        QCOMPARE(layer->geometry(), _window->rect());
        // 10 below the anchor, right edge 8 from the window's right edge.
        const QRect panel = layer->menu()->panelRect().translated(layer->menu()->pos());
        const QRect anchor(_wrapper->anchor()->mapTo(_window.get(), QPoint(0, 0)),
                           _wrapper->anchor()->size());
        // QRect::bottom() is the last row inside, one less than the edge, hence the + 1 before the
        // gap of 10.
        QCOMPARE(panel.top(), anchor.bottom() + 1 + 10);
        QCOMPARE(panel.right() + 1, 1200 - 8);
        QCOMPARE(panel.width(), 200);
    }

    void resizingReplacesTheOpenMenu() {
        build(logoutItem());
        QTest::mouseClick(_wrapper->anchor(), Qt::LeftButton);
        _window->resize(1400, 700);
        auto* layer = _wrapper->layer();
        // The layer follows the window through the event loop, so the new size may take a moment.
        QTRY_COMPARE(layer->geometry(), _window->rect());
        const QRect panel = layer->menu()->panelRect().translated(layer->menu()->pos());
        QCOMPARE(panel.right() + 1, 1400 - 8);
    }

    void entryRunsItsActionAndStaysOpen() {
        build(logoutItem());
        QTest::mouseClick(_wrapper->anchor(), Qt::LeftButton);
        auto* entry = _wrapper->layer()->menu()->entries().first();
        QTest::mouseClick(entry, Qt::LeftButton);
        QCOMPARE(_logouts, 1);
        // Running an entry does not close the menu; Esc or a click on the backdrop does.
        QVERIFY(_wrapper->isMenuOpen());
    }

    void checkItemFlipsItsTickAndWidensForItsTitle() {
        bool reported = false;
        // The last field is the starting tick. An item that leaves it out, such as the one from
        // logoutItem, gets no check box.
        MenuAction check{u"Start this program whenever I sign in to the computer"_s,
                         theme::icons::exit, [&reported] { reported = true; }, true};
        build({check, logoutItem().first()});
        QTest::mouseClick(_wrapper->anchor(), Qt::LeftButton);
        auto* menu = _wrapper->layer()->menu();
        auto* entry = menu->entries().first();
        QVERIFY(entry->checkBox() && entry->checkBox()->isChecked());
        QVERIFY(!menu->entries().last()->checkBox());

        QTest::mouseClick(entry, Qt::LeftButton);
        QVERIFY(reported);
        // It started ticked, so one click clears it. The action takes no argument, so the new
        // state is read from the entry.
        QVERIFY(!entry->checkBox()->isChecked());
        QCOMPARE(entry->checked(), std::optional<bool>(false));

        // The long title fits on one line, and the wider panel keeps the window's edge inset.
        const QRect panel = menu->panelRect().translated(menu->pos());
        QVERIFY(panel.width() > 200);
        QVERIFY(entry->width() >= entry->sizeHint().width());
        // The extra width goes to the left: the right edge stays at 1192.
        QCOMPARE(panel.right() + 1, 1200 - 8);
    }

    // Enter on the focused anchor opens the menu on its first entry; Tab and the arrows go round
    // the entries only; Esc closes it and gives the focus back to the anchor, ring and all.
    void keyboardWorksTheMenu() {
        build({{u"Start at log-in"_s, theme::icons::exit, [] {}, false}, logoutItem().first()});
        // A widget has the focus only in the active window, so without this the hasFocus checks
        // would fail.
        QApplication::setActiveWindow(_window.get());
        auto* anchor = _wrapper->anchor();
        // Setting the focus on a widget that already has it does nothing, so it goes elsewhere
        // first to make the Tab reason reach the anchor.
        _window->setFocus(Qt::OtherFocusReason);
        anchor->setFocus(Qt::TabFocusReason);
        QTest::keyClick(anchor, Qt::Key_Return);
        QVERIFY(_wrapper->isMenuOpen());
        const auto entries = _wrapper->layer()->menu()->entries();
        QVERIFY(entries[0]->hasFocus());
        QVERIFY(entries[0]->showsFocusRing());

        // The focused widget is looked up afresh for each key, because the key before may have
        // moved the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(entries[1]->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(entries[0]->hasFocus());  // round, never to the page below
        // Up from the first entry goes round to the last, which is the sign-out entry that Space
        // then runs.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY(entries[1]->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(_logouts, 1);

        QSignalSpy closed(_wrapper, &MenuWrapper::menuClosed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!_wrapper->isMenuOpen());
        QVERIFY(anchor->hasFocus());
        QVERIFY(anchor->showsFocusRing());

        // Opened with the mouse, Esc closes it too.
        QTest::mouseClick(anchor, Qt::LeftButton);
        QVERIFY(_wrapper->isMenuOpen());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The same spy is still counting, so the second closing makes 2.
        QTRY_COMPARE(closed.count(), 2);
    }

    void backdropClickCloses() {
        build(logoutItem());
        QTest::mouseClick(_wrapper->anchor(), Qt::LeftButton);
        QSignalSpy closed(_wrapper, &MenuWrapper::menuClosed);
        // The panel is 200 wide at the right edge, so x = 100 is on the backdrop.
        QTest::mouseClick(_wrapper->layer(), Qt::LeftButton, {}, QPoint(100, 600));
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!_wrapper->isMenuOpen());
        QCOMPARE(_builtWith.last(), false);
    }

    void layerRemovedElsewhereClearsTheFlag() {
        build(logoutItem());
        QTest::mouseClick(_wrapper->anchor(), Qt::LeftButton);
        // Goes past the wrapper's own way of closing, so the wrapper has to notice that the layer
        // is gone.
        delete _wrapper->layer();
        QVERIFY(!_wrapper->isMenuOpen());
    }
};

QTEST_MAIN(MenuWrapperTest)
#include "test_menu_wrapper.moc"
