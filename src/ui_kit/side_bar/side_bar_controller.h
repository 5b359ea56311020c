// The side bar's state, published to everything below SideBarControllerWidget: the width
// animation (0 collapsed, 1 expanded), the selected entry and the two commands.
#pragma once

#include "theme/app_icon.h"
#include "theme/metrics.h"
#include "ui_kit/animation/animation_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmo::ui_kit {

struct SideBarItem {
    QString label;
    theme::AppIcon icon;
    std::function<void()> onTap;
};

class SideBarController final : public QObject {
    Q_OBJECT

public:
    static constexpr double collapsedWidth = 76.0;
    static constexpr double expandedWidth = 246.0;
    static constexpr int durationMs = theme::durations::slide;

    // The nearest controller above `context`; throws std::logic_error when there is none.
    static SideBarController& ofRequired(const QWidget* context);

    SideBarController(animation::AnimationController* animationController,
                      std::function<void()> onToggleExtended,
                      std::function<void(int)> onSelectIndex, QObject* parent = nullptr);

    [[nodiscard]] animation::AnimationController* animationController() const {
        return _animationController;
    }
    // The panel's width now: 76 to 246, linear in the animation.
    [[nodiscard]] double sizeAnimation() const;
    [[nodiscard]] int selectedIndex() const { return _selectedIndex; }

    void onToggleExtended() const { _onToggleExtended(); }
    void onSelectIndex(int index) const { _onSelectIndex(index); }

    void setSelectedIndex(int index);

Q_SIGNALS:
    void selectedIndexChanged(int index);

private:
    QPointer<animation::AnimationController> _animationController;
    std::function<void()> _onToggleExtended;
    std::function<void(int)> _onSelectIndex;
    int _selectedIndex = 0;
};

// Owns the expanded flag, the selected entry, the width animation and the watch that collapses
// the bar when the window becomes narrower. Wraps the whole home window.
class SideBarControllerWidget final : public QWidget {
    Q_OBJECT

public:
    // Width changes of at most this many device pixels are ignored by the narrowing watch.
    static constexpr int narrowingTolerance = 10;

    SideBarControllerWidget(QWidget* child, int selectedIndex, bool isExtended,
                            std::function<void(bool)> onExtendedChanged, QWidget* parent = nullptr);
    ~SideBarControllerWidget() override;

    // A new description from the owner.
    void setDescription(int selectedIndex, bool isExtended);

    [[nodiscard]] SideBarController& controller() { return *_controller; }
    [[nodiscard]] bool isExtended() const { return _isExtended; }
    [[nodiscard]] const std::optional<QSize>& lastSize() const { return _lastSize; }

    // The window-metrics callback: the window's size in device pixels.
    void windowMetricsChanged(QSize devicePixels);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onToggleExtended();
    void onSelectIndex(int index);
    void expandWith(bool value);
    void animateWith(bool value);

    bool _isExtended;
    std::function<void(bool)> _onExtendedChanged;
    animation::AnimationController _animationController;
    SideBarController* _controller;
    std::optional<QSize> _lastSize;
    QPointer<QWidget> _watchedWindow;
};

}  // namespace velmo::ui_kit
