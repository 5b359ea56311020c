// The "Sign in with Google" button: the Google logo beside the label, centred, on a white
// rounded surface that tints on hover.
#pragma once

#include "ui_kit/gesture_area/gesture_area.h"

#include <functional>

namespace velmo::pages {

class GoogleAuthButton final : public ui_kit::GestureArea {
    Q_OBJECT

public:
    static constexpr int maxWidth = 360;
    static constexpr int height = 56;

    GoogleAuthButton(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
};

}  // namespace velmo::pages
