// The company logo above the welcome text, whose marked words are drawn in the highlight colour.
#pragma once

#include <QWidget>

namespace velmo::core_ui {

class WelcomeTextWidget final : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeTextWidget(QWidget* parent = nullptr);
};

}  // namespace velmo::core_ui
