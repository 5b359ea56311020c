// A full-page message: a large picture, a title and one action button, centred.
#pragma once

#include "theme/app_icon.h"

#include <QWidget>

#include <functional>

namespace velmo::ui_kit {

class PageState final : public QWidget {
    Q_OBJECT

public:
    PageState(const theme::AppIcon& icon, const QString& title, const QString& buttonTitle,
              std::function<void()> onButtonTap, QWidget* parent = nullptr);
};

}  // namespace velmo::ui_kit
