// A stack of transient notifications over some content: a 350-wide panel that slides in from the
// right with the first notification and out with the last, the remove-all button on top, then
// the cards, newest first. Each card has a 3 s countdown of running time (pressing or swiping
// holds it). The stack knows nothing of a card's look: the owner supplies the builders. A new card
// is announced to screen readers; Esc that nothing else in the window takes (an open menu does)
// dismisses the newest card.
#pragma once

#include "core/async/pausable_timer.h"
#include "core/utilities/clock.h"
#include "popup_stack/animated_list_model.h"
#include "popup_stack/notification.h"
#include "theme/metrics.h"
#include "ui_kit/animation/animation_controller.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmo::popup_stack {

class PopupsAnimatedList;
class PopupAlertItemWidget;

class PopupNotificationStackBase : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = theme::sizes::popupWidth;
    static constexpr int slideDurationMs = theme::durations::slide;
    static constexpr std::chrono::milliseconds itemLifetime{3000};

    // Builds a card; `onClose` is given to live cards only.
    using ItemBuilder = std::function<QWidget*(std::shared_ptr<const Notification> notification,
                                               std::function<void()> onClose)>;
    using RemoveAllButtonBuilder = std::function<QWidget*(std::function<void()> removeAll)>;

    PopupNotificationStackBase(QWidget* child, ItemBuilder itemBuilder,
                               RemoveAllButtonBuilder removeAllButtonBuilder,
                               QWidget* parent = nullptr);
    ~PopupNotificationStackBase() override;

    // The nearest stack above `context` (or `context` itself). Throws std::logic_error when
    // there is none: the context must lie below the stack.
    static PopupNotificationStackBase& ofRequired(QWidget* context);

    // Shows the notification on top and returns its identifier (a UUID).
    QString addItem(std::shared_ptr<const Notification> notification);
    void removeItem(const QString& uuid, bool isInstantRemoval = false);
    void pauseItemTimer(const QString& uuid);
    void startItemTimer(const QString& uuid);
    void removeAll();

    [[nodiscard]] QWidget* child() const { return _child; }
    [[nodiscard]] QWidget* panel() const { return _panel; }
    [[nodiscard]] QWidget* removeAllButton() const { return _removeAllButton; }
    [[nodiscard]] PopupsAnimatedList* list() const { return _listWidget; }
    [[nodiscard]] const AnimatedListModel& items() const { return _list; }
    [[nodiscard]] double panelValue() const { return _controller.value(); }
    [[nodiscard]] bool isPanelAnimating() const { return _controller.isAnimating(); }
    [[nodiscard]] int timerCount() const { return static_cast<int>(_timers.size()); }
    [[nodiscard]] const core::PausableTimer* timer(const QString& uuid) const;
    // The live slot of a notification, if it is shown.
    [[nodiscard]] PopupAlertItemWidget* slotOf(const QString& uuid) const;

    // Test hook: the countdown of each card (3 s unless changed).
    void setItemLifetime(std::chrono::milliseconds lifetime) { _lifetime = lifetime; }
    // Test hook: the clock the countdowns of cards added from now on run on.
    void setClock(std::shared_ptr<const core::Clock> clock) { _clock = std::move(clock); }

    // Used by the list: a card for the notification, with a close control when `uuid` is given.
    [[nodiscard]] QWidget* buildCard(std::shared_ptr<const Notification> notification,
                                     std::optional<QString> uuid);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void watchWindow();
    void startNotificationTimer(const AnimatedListItemModel& item);
    [[nodiscard]] core::PausableTimer* findTimer(const QString& uuid) const;

    QPointer<QWidget> _child;
    ItemBuilder _itemBuilder;
    RemoveAllButtonBuilder _removeAllButtonBuilder;
    QWidget* _panel;
    QWidget* _removeAllButton = nullptr;
    PopupsAnimatedList* _listWidget;
    AnimatedListModel _list;
    ui_kit::animation::AnimationController _controller;
    std::vector<std::pair<QString, std::unique_ptr<core::PausableTimer>>> _timers;
    std::chrono::milliseconds _lifetime = itemLifetime;
    std::shared_ptr<const core::Clock> _clock = std::make_shared<core::SystemClock>();
    QPointer<QWidget> _watchedWindow;  // where an unclaimed Esc arrives
};

// The stack for one notification type: the builders receive `T`.
template <class T>
class PopupNotificationStack final : public PopupNotificationStackBase {
public:
    using TypedItemBuilder =
        std::function<QWidget*(const T& notification, std::function<void()> onClose)>;

    PopupNotificationStack(QWidget* child, TypedItemBuilder itemBuilder,
                           RemoveAllButtonBuilder removeAllButtonBuilder, QWidget* parent = nullptr)
        : PopupNotificationStackBase(
              child,
              [builder = std::move(itemBuilder)](
                  const std::shared_ptr<const Notification>& notification,
                  const std::function<void()>& onClose) -> QWidget* {
                  const auto* typed = dynamic_cast<const T*>(notification.get());
                  return typed ? builder(*typed, onClose) : new QWidget();
              },
              std::move(removeAllButtonBuilder), parent) {}

    QString addItem(std::shared_ptr<const T> notification) {
        return PopupNotificationStackBase::addItem(std::move(notification));
    }
};

}  // namespace velmo::popup_stack
