#include "popup_stack/popup_notification_stack.h"

#include "popup_stack/popup_alert_item_widget.h"
#include "popup_stack/popups_animated_list.h"

#include "ui_kit/accessibility/accessibility.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmo::popup_stack {

namespace {

// The panel's backdrop: black growing from transparent at its left edge to 10 % at its right.
class PopupPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0.0, QColor(0, 0, 0, 0));
        gradient.setColorAt(1.0 / 3.0, QColor::fromRgbF(0, 0, 0, 0.04f));
        gradient.setColorAt(2.0 / 3.0, QColor::fromRgbF(0, 0, 0, 0.07f));
        gradient.setColorAt(1.0, QColor::fromRgbF(0, 0, 0, 0.10f));
        painter.fillRect(rect(), gradient);
    }
};

}  // namespace

PopupNotificationStackBase::PopupNotificationStackBase(
    QWidget* child, ItemBuilder itemBuilder, RemoveAllButtonBuilder removeAllButtonBuilder,
    QWidget* parent)
    : QWidget(parent),
      _child(child),
      _itemBuilder(std::move(itemBuilder)),
      _removeAllButtonBuilder(std::move(removeAllButtonBuilder)),
      _panel(new PopupPanel(this)),
      _listWidget(new PopupsAnimatedList(this, this)),
      _list(_listWidget),
      _controller(slideDurationMs, 0.0, this) {
    setObjectName(QStringLiteral("popupStack"));
    _panel->setObjectName(QStringLiteral("popupPanel"));
    if (_child) {
        _child->setParent(this);
        _child->lower();
        _child->show();
    }
    if (_removeAllButtonBuilder) {
        _removeAllButton = _removeAllButtonBuilder([this] { removeAll(); });
        if (_removeAllButton) {
            _removeAllButton->setParent(_panel);
        }
    }
    _panel->hide();
    _listWidget->raise();
    connect(&_controller, &ui_kit::animation::AnimationController::valueChanged, this,
            [this] { relayout(); });
    relayout();
}

PopupNotificationStackBase::~PopupNotificationStackBase() = default;

PopupNotificationStackBase& PopupNotificationStackBase::ofRequired(QWidget* context) {
    for (QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (auto* stack = qobject_cast<PopupNotificationStackBase*>(widget)) {
            return *stack;
        }
    }
    throw std::logic_error("No popup notification stack above this widget");
}

QString PopupNotificationStackBase::addItem(std::shared_ptr<const Notification> notification) {
    QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const bool wasEmpty = _list.isEmpty();
    // The first card shows at once, inside the panel that slides in.
    _list.insert(AnimatedListItemModel{uuid, std::move(notification)}, !wasEmpty);
    startItemTimer(uuid);
    if (wasEmpty) {
        _controller.forward();
    }
    if (auto* slot = slotOf(uuid); slot && slot->card()) {
        ui_kit::accessibility::announceAlert(slot->card());
    }
    return uuid;
}

void PopupNotificationStackBase::startItemTimer(const QString& uuid) {
    if (const auto item = _list.where(uuid)) {
        startNotificationTimer(*item);
    }
}

void PopupNotificationStackBase::startNotificationTimer(const AnimatedListItemModel& item) {
    auto* timer = findTimer(item.uuid);
    if (!timer) {
        QPointer<PopupNotificationStackBase> self(this);
        const QString uuid = item.uuid;
        auto created = std::make_unique<core::PausableTimer>(
            _lifetime,
            [self, uuid] {
                if (self) {
                    // Deferred: the expiring timer is deleted by the removal.
                    QMetaObject::invokeMethod(
                        self, [self, uuid] { self->removeItem(uuid); }, Qt::QueuedConnection);
                }
            },
            _clock);
        timer = created.get();
        _timers.emplace_back(item.uuid, std::move(created));
    }
    timer->start();
}

void PopupNotificationStackBase::pauseItemTimer(const QString& uuid) {
    if (auto* timer = findTimer(uuid)) {
        timer->pause();
    }
}

void PopupNotificationStackBase::removeItem(const QString& uuid, bool isInstantRemoval) {
    const auto found = std::ranges::find(_timers, uuid, &decltype(_timers)::value_type::first);
    if (found != _timers.end()) {
        found->second->cancel();
        _timers.erase(found);
    }
    if (_list.length() == 1 && _list.where(uuid)) {
        _controller.reverse();
    }
    _list.removeUUID(uuid, isInstantRemoval);
}

void PopupNotificationStackBase::removeAll() {
    for (auto& [uuid, timer] : _timers) {
        timer->cancel();
    }
    _timers.clear();
    _list.removeAll();
    _controller.reverse();
}

const core::PausableTimer* PopupNotificationStackBase::timer(const QString& uuid) const {
    return findTimer(uuid);
}

core::PausableTimer* PopupNotificationStackBase::findTimer(const QString& uuid) const {
    const auto found = std::ranges::find(_timers, uuid, &decltype(_timers)::value_type::first);
    return found == _timers.end() ? nullptr : found->second.get();
}

PopupAlertItemWidget* PopupNotificationStackBase::slotOf(const QString& uuid) const {
    for (auto* slot : _listWidget->slots()) {
        if (slot->uuid() == uuid) {
            return slot;
        }
    }
    return nullptr;
}

QWidget* PopupNotificationStackBase::buildCard(std::shared_ptr<const Notification> notification,
                                               std::optional<QString> uuid) {
    std::function<void()> onClose;
    if (uuid) {
        QPointer<PopupNotificationStackBase> self(this);
        onClose = [self, id = *uuid] {
            if (self) {
                // Deferred: the close control that calls this belongs to the card being removed.
                QMetaObject::invokeMethod(
                    self, [self, id] { self->removeItem(id); }, Qt::QueuedConnection);
            }
        };
    }
    QWidget* card =
        _itemBuilder ? _itemBuilder(std::move(notification), std::move(onClose)) : nullptr;
    return card ? card : new QWidget();
}

void PopupNotificationStackBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void PopupNotificationStackBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchWindow();
}

void PopupNotificationStackBase::watchWindow() {
    QWidget* current = window();
    if (current == _watchedWindow) {
        return;
    }
    if (_watchedWindow) {
        _watchedWindow->removeEventFilter(this);
    }
    _watchedWindow = current;
    _watchedWindow->installEventFilter(this);
}

bool PopupNotificationStackBase::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches the window itself only when no widget on the way took it.
    if (watched == _watchedWindow && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
            !_list.isEmpty()) {
            removeItem(_list[0].uuid);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PopupNotificationStackBase::relayout() {
    if (_child) {
        _child->setGeometry(rect());
    }
    const double value = _controller.value();
    const int panelLeft =
        width() - panelWidth + static_cast<int>(std::lround((1.0 - value) * panelWidth));
    _panel->setGeometry(panelLeft, 0, panelWidth, height());
    _panel->setVisible(value > 0.0);
    int listTop = 0;
    if (_removeAllButton) {
        const QSize hint = _removeAllButton->sizeHint();
        _removeAllButton->setGeometry(panelWidth - hint.width(), 0, hint.width(), hint.height());
        listTop = hint.height();
    }
    // The list reaches one column further left: room for a card swiped sideways.
    _listWidget->setGeometry(panelLeft - PopupsAnimatedList::width, listTop,
                             2 * PopupsAnimatedList::width, std::max(0, height() - listTop));
    _listWidget->raise();
}

}  // namespace velmo::popup_stack
