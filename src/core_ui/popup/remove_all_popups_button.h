// The red pill above the popups that closes them all.
#pragma once

#include <QMargins>
#include <QWidget>

#include <functional>

namespace velmo::core_ui {

class RemoveAllPopupsButton final : public QWidget {
    Q_OBJECT

public:
    RemoveAllPopupsButton(QMargins insets, std::function<void()> onTap, QWidget* parent = nullptr);
};

}  // namespace velmo::core_ui
