/*
 * Drives a real popup stack in a shown window and checks how long cards live, how they come and
 * go, and how mouse and keyboard act on them. A card leaves the items and loses its timer first,
 * while its slot may stay in the list until the leaving animation ends, so many tests check the
 * two separately. Tests about exact times put a ManualClock in place before adding a card and
 * advance it by hand. Animations do not follow that clock, so their ends are awaited with the QTRY
 * macros.
 */
#include "popup_stack/popup_alert_item_widget.h"
#include "popup_stack/popup_notification_stack.h"
#include "popup_stack/popups_animated_list.h"
#include "support/accessibility_events.h"
#include "support/manual_clock.h"
#include "theme/app_icon.h"
#include "ui_kit/menu/menu_wrapper.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

using namespace velmo::popup_stack;
using namespace std::chrono_literals;

namespace {

// The smallest payload the stack template can carry; its text lets buildCard() tell the cards
// apart.
struct TextNotification final : Notification {
    explicit TextNotification(QString text) : text(std::move(text)) {}
    QString text;
};

// A card that is just its text, 60 high, with a close button when the stack gives one.
QWidget* buildCard(const TextNotification& notification, const std::function<void()>& onClose) {
    auto* card = new QLabel(notification.text);
    card->setFixedHeight(60);
    // onClose is empty for a card that must not be closable, such as one already leaving, and then
    // no button is made.
    if (onClose) {
        auto* close = new QPushButton(QStringLiteral("x"), card);
        close->setObjectName(QStringLiteral("close"));
        // The card is the context object, so the connection ends with the card and onClose cannot
        // run after it is gone.
        QObject::connect(close, &QPushButton::clicked, card, onClose);
    }
    return card;
}

// Sends straight to the given widget, whatever child lies at pos, which is in that widget's
// coordinates. buttons is what is still held after the event: LeftButton for press and move,
// NoButton for release.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    // A move is not caused by a button, so Qt expects NoButton here, with the held ones in
    // buttons.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

class PopupNotificationStackTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    // Owned by _window as its child; it dangles once cleanup() has run.
    PopupNotificationStack<TextNotification>* _stack = nullptr;

    QString add(const QString& text) {
        return _stack->addItem(std::make_shared<TextNotification>(text));
    }

    QList<PopupAlertItemWidget*> liveSlots() const {
        QList<PopupAlertItemWidget*> result;
        for (auto* slot : _stack->list()->slots()) {
            if (slot->uuid()) {
                result.append(slot);
            }
        }
        return result;
    }

    // In the slot's own coordinates, as sendMouse() needs them. Only for a listed card: slotOf()
    // returns null once the card has been removed.
    QPoint cardCentre(const QString& uuid) const {
        return _stack->slotOf(uuid)->cardRect().center();
    }

private Q_SLOTS:
    // The 1000 by 700 window is what the expected panel geometry is worked out from. It has to be
    // shown, since isVisible() is false for each child of a hidden window.
    void init() {
        _window = std::make_unique<QWidget>();
        _window->resize(1000, 700);
        _stack = new PopupNotificationStack<TextNotification>(
            new QLabel(QStringLiteral("page")), buildCard,
            [](std::function<void()> removeAll) {
                auto* button = new QPushButton(QStringLiteral("Remove all"));
                // The name by which removeAllCancelsEveryTimer() finds the button inside the
                // stack.
                button->setObjectName(QStringLiteral("removeAll"));
                QObject::connect(button, &QPushButton::clicked, button, std::move(removeAll));
                return button;
            },
            _window.get());
        _stack->setGeometry(_window->rect());
        _window->show();
    }

    void cleanup() { _window.reset(); }

    // The default lifetime, so this test sets neither a clock nor a lifetime of its own.
    void lifetimeIsThreeSecondsOfRunningTime() {
        const QString uuid = add(QStringLiteral("one"));
        QCOMPARE(_stack->timer(uuid)->duration(), 3000ms);
        QVERIFY(_stack->timer(uuid)->isActive());
    }

    void firstCardShowsAtOnceAndPanelSlidesIn() {
        const QString first = add(QStringLiteral("first"));
        // The first card comes in with the panel, so it needs no animation of its own and starts
        // at its end value.
        QCOMPARE(_stack->slotOf(first)->animation().value(), 1.0);
        QVERIFY(_stack->isPanelAnimating());
        QTRY_COMPARE(_stack->panelValue(), 1.0);
        // 350 wide at the right edge: x runs from 650 to 1000 over the full height of 700.
        QCOMPARE(_stack->panel()->geometry(), QRect(1000 - 350, 0, 350, 700));

        const QString second = add(QStringLiteral("second"));
        // With the panel already out, a further card has to animate itself.
        QVERIFY(_stack->slotOf(second)->animation().isAnimating());
        QTRY_COMPARE(_stack->slotOf(second)->animation().value(), 1.0);
        // Newest on top.
        QCOMPARE(_stack->items()[0].uuid, second);
        QVERIFY(_stack->slotOf(second)->y() < _stack->slotOf(first)->y());
    }

    void unattendedCardExpiresAndPanelSlidesOut() {
        auto clock = std::make_shared<velmo::test::ManualClock>();
        // Set before the card is added, so that the card's timer counts on this clock from its
        // start.
        _stack->setClock(clock);
        _stack->setItemLifetime(300ms);
        const QString uuid = add(QStringLiteral("one"));
        QTRY_COMPARE(_stack->panelValue(), 1.0);  // slid in
        clock->advance(299ms);
        // Gives an expiry that came too early the chance to be noticed; at 299 of 300 ms the card
        // must still be there.
        QCoreApplication::processEvents();
        QVERIFY(_stack->items().where(uuid));
        clock->advance(1ms);
        QTRY_VERIFY(_stack->items().isEmpty());
        QVERIFY(!_stack->slotOf(uuid));
        // Leaving with the animated removal while the panel slides out.
        QCOMPARE(_stack->list()->slots().size(), 1);
        QVERIFY(_stack->isPanelAnimating());
        QTRY_VERIFY(_stack->list()->slots().isEmpty());
        QTRY_VERIFY(!_stack->panel()->isVisible());
        QCOMPARE(_stack->timerCount(), 0);
    }

    // With a lifetime of 400 ms the press comes at 150, leaving 250. The 600 ms spent holding do
    // not count, so after the release the card survives 249 ms more and goes with the next one.
    void pressingHoldsTheCountdown() {
        auto clock = std::make_shared<velmo::test::ManualClock>();
        _stack->setClock(clock);
        _stack->setItemLifetime(400ms);
        const QString uuid = add(QStringLiteral("held"));
        auto* slot = _stack->slotOf(uuid);
        clock->advance(150ms);
        sendMouse(slot, QEvent::MouseButtonPress, cardCentre(uuid), Qt::LeftButton);
        QVERIFY(!_stack->timer(uuid)->isActive());
        QCOMPARE(_stack->timer(uuid)->elapsed(), 150ms);
        clock->advance(600ms);  // longer than the whole lifetime
        QCoreApplication::processEvents();
        QVERIFY(_stack->items().where(uuid));
        QCOMPARE(_stack->timer(uuid)->elapsed(), 150ms);
        sendMouse(slot, QEvent::MouseButtonRelease, cardCentre(uuid), Qt::NoButton);
        QVERIFY(_stack->timer(uuid)->isActive());
        // It goes on with the rest of its time, not a fresh countdown.
        clock->advance(249ms);
        QCoreApplication::processEvents();
        QVERIFY(_stack->items().where(uuid));
        clock->advance(1ms);
        QTRY_VERIFY(!_stack->items().where(uuid));
    }

    void pressOnSpacingDoesNotHold() {
        const QString uuid = add(QStringLiteral("card"));
        auto* slot = _stack->slotOf(uuid);
        const QRect card = slot->cardRect();
        // The slot is wider than its card: 4 pixels left of the card is still inside the slot, but
        // a press there must not pause the timer.
        sendMouse(slot, QEvent::MouseButtonPress, QPoint(card.left() - 4, card.center().y()),
                  Qt::LeftButton);
        QVERIFY(_stack->timer(uuid)->isActive());
    }

    // Each card counts from its own arrival: the older runs from 0 to 500 ms, the newer from 200
    // to 700. The steps of 200, 300 and 200 stop exactly at 500 and 700.
    void olderOfTwoLeavesFirst() {
        auto clock = std::make_shared<velmo::test::ManualClock>();
        _stack->setClock(clock);
        _stack->setItemLifetime(500ms);
        const QString older = add(QStringLiteral("older"));
        clock->advance(200ms);
        const QString newer = add(QStringLiteral("newer"));
        QCOMPARE(_stack->items()[0].uuid, newer);
        clock->advance(300ms);
        QTRY_VERIFY(!_stack->items().where(older));
        QVERIFY(_stack->items().where(newer));
        clock->advance(200ms);
        QTRY_VERIFY(!_stack->items().where(newer));
    }

    void removeAllCancelsEveryTimer() {
        QList<const velmo::core::PausableTimer*> timers;
        QStringList ids;
        for (const auto* text : {"a", "b", "c"}) {
            ids << add(QString::fromLatin1(text));
            timers << _stack->timer(ids.last());
        }
        // The button slides in with the panel, so the click waits until it is in place.
        QTRY_COMPARE(_stack->panelValue(), 1.0);
        auto* button = _stack->findChild<QPushButton*>(QStringLiteral("removeAll"));
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(_stack->timerCount(), 0);
        QVERIFY(_stack->items().isEmpty());
        // The three leave together, the panel slides out.
        QCOMPARE(_stack->list()->slots().size(), 3);
        for (auto* slot : _stack->list()->slots()) {
            // A slot without a uuid is one that is leaving; its card is no longer among the items.
            QVERIFY(!slot->uuid());
            QVERIFY(slot->animation().isAnimating());
            // A leaving card has no close control, so it cannot be dismissed a second time.
            QVERIFY(!slot->card()->findChild<QPushButton*>(QStringLiteral("close")));
        }
        QVERIFY(_stack->isPanelAnimating());
        QTRY_VERIFY(_stack->list()->slots().isEmpty());
        QTRY_VERIFY(!_stack->panel()->isVisible());
    }

    void closeControlRemovesTheCard() {
        const QString uuid = add(QStringLiteral("closable"));
        auto* close =
            _stack->slotOf(uuid)->card()->findChild<QPushButton*>(QStringLiteral("close"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!_stack->items().where(uuid));
        QCOMPARE(_stack->timerCount(), 0);
    }

    // The panel sits at the right edge, so only a swipe towards that edge removes a card. The
    // other way the card follows the mouse, here by -200, and springs back on release.
    void swipeRightToLeftIsRefused() {
        const QString uuid = add(QStringLiteral("stay"));
        auto* slot = _stack->slotOf(uuid);
        const QPoint start = cardCentre(uuid);
        sendMouse(slot, QEvent::MouseButtonPress, start, Qt::LeftButton);
        sendMouse(slot, QEvent::MouseMove, start - QPoint(200, 0), Qt::LeftButton);
        QCOMPARE(slot->swipeExtent(), -200.0);
        // The card stays visible to the left of the panel.
        QVERIFY(_stack->list()->mask().contains(slot->cardRect().center() + slot->pos()));
        sendMouse(slot, QEvent::MouseButtonRelease, start - QPoint(200, 0), Qt::NoButton);
        QVERIFY(!_stack->timer(uuid)->isActive());  // held until the card is back
        QTRY_COMPARE(slot->swipeExtent(), 0.0);
        QVERIFY(_stack->items().where(uuid));
        QVERIFY(_stack->timer(uuid)->isActive());
    }

    void swipeLeftToRightRemovesAtOnce() {
        const QString keep = add(QStringLiteral("keep"));
        const QString uuid = add(QStringLiteral("gone"));
        // Until its entrance has ended the slot may not have its full height, and fullHeight below
        // would be taken too small.
        QTRY_VERIFY(!_stack->slotOf(uuid)->animation().isAnimating());
        auto* slot = _stack->slotOf(uuid);
        const QPoint start = cardCentre(uuid);
        sendMouse(slot, QEvent::MouseButtonPress, start, Qt::LeftButton);
        sendMouse(slot, QEvent::MouseMove, start + QPoint(200, 0), Qt::LeftButton);
        QVERIFY(!_stack->timer(uuid)->isActive());
        const int fullHeight = slot->slotHeight();
        // Starts at the full height, so the check at the end fails if the slot never shrank while
        // the card was listed.
        int lowestWhileListed = fullHeight;
        QObject scope;  // ends the connection with this test
        // The lambda holds references to locals; scope is declared after them and so destroyed
        // before them, which cuts the connection in time.
        connect(slot, &PopupAlertItemWidget::geometryNeedsUpdate, &scope, [&, slot] {
            // Heights reported after the removal do not count: the slot has to close while its
            // card is still an item.
            if (_stack->items().where(uuid)) {
                lowestWhileListed = std::min(lowestWhileListed, slot->slotHeight());
            }
        });
        sendMouse(slot, QEvent::MouseButtonRelease, start + QPoint(200, 0), Qt::NoButton);
        QTRY_VERIFY(!_stack->items().where(uuid));
        // Its emptied slot closed first, so the cards below moved up smoothly.
        QVERIFY(lowestWhileListed < fullHeight / 2);
        // No slide-out: the slot is gone at once, only the other card remains.
        QCOMPARE(_stack->list()->slots().size(), 1);
        QCOMPARE(_stack->list()->slots().first()->uuid(), keep);
        QCOMPARE(_stack->timerCount(), 1);
    }

    // child() is the page inside the stack, so the search goes up through the parents. A widget
    // with no stack above it gets a std::logic_error, not a null result.
    void ofRequiredFindsTheStackFromBelow() {
        QCOMPARE(&PopupNotificationStackBase::ofRequired(_stack->child()), _stack);
        QWidget outside;
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 PopupNotificationStackBase::ofRequired(&outside));
    }

    // Runs on the real clock with a short lifetime, then looks through every animation and QTimer
    // below the window. One left running would keep waking the application with nothing on screen.
    void nothingRunsOnceSettled() {
        _stack->setItemLifetime(200ms);
        add(QStringLiteral("a"));
        add(QStringLiteral("b"));
        QTRY_VERIFY_WITH_TIMEOUT(_stack->list()->slots().isEmpty(), 3000);
        QTRY_VERIFY(!_stack->isPanelAnimating());
        for (auto* animation : _window->findChildren<QVariantAnimation*>()) {
            QCOMPARE(animation->state(), QAbstractAnimation::Stopped);
        }
        for (auto* timer : _window->findChildren<QTimer*>()) {
            QVERIFY(!timer->isActive());
        }
        QCOMPARE(_stack->timerCount(), 0);
    }

    // A new card is announced as it comes; Esc dismisses the newest card, unless an open menu
    // takes the key (it closes the menu and leaves the cards alone).
    void cardsAreAnnouncedAndEscDismissesTheNewest() {
        // Created before the cards, since the alert is sent as a card is added.
        velmo::test::AccessibilityEvents events;
        const QString first = add(QStringLiteral("first"));
        const QString second = add(QStringLiteral("second"));
        QCOMPARE(events.count(_stack->slotOf(first)->card(), QAccessible::Alert), 1);
        QCOMPARE(events.count(_stack->slotOf(second)->card(), QAccessible::Alert), 1);

        // Placed in the window beside the stack, not inside it, so both can want the same Esc.
        auto* menu = new velmo::ui_kit::MenuWrapper(
            [](bool) { return new QLabel(QStringLiteral("Ann")); },
            {{QStringLiteral("Sign out"), velmo::theme::icons::exit, [] {}}}, _window.get());
        menu->show();
        // focusWidget() is null while no window of the application is active, and the key presses
        // below are sent to it.
        QApplication::setActiveWindow(_window.get());
        QTest::mouseClick(menu->anchor(), Qt::LeftButton);
        QVERIFY(menu->isMenuOpen());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->isMenuOpen());
        QCOMPARE(_stack->items().length(), 2);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // No waiting here: Esc takes the card out of the items at once, and the newer one goes
        // first.
        QCOMPARE(_stack->items().length(), 1);
        QCOMPARE(_stack->items()[0].uuid, first);
        // Focus now lies on the window itself, above the stack, and Esc must still reach the
        // cards.
        _window->setFocus();
        QTest::keyClick(_window.get(), Qt::Key_Escape);
        QVERIFY(_stack->items().isEmpty());
        QTest::keyClick(_window.get(), Qt::Key_Escape);  // nothing left: nothing happens
    }
};

// These are widget tests, so the main function made here has to create a QApplication before any
// of them runs.
QTEST_MAIN(PopupNotificationStackTest)
#include "test_popup_notification_stack.moc"
