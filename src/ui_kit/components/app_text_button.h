// The text buttons: the red one (white label on an accent pill) does what a screen or window
// offers; the quiet one (outlined, on the window's colour) declines or goes back.
#pragma once

#include "ui_kit/gesture_area/gesture_area.h"

class QLabel;

namespace velmo::ui_kit {

class AppTextButton final : public GestureArea {
    Q_OBJECT

public:
    enum class Emphasis { primary, secondary };

    AppTextButton(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr,
                  Emphasis emphasis = Emphasis::primary);

    // A new label, told to screen readers too.
    void setLabel(const QString& label);
    [[nodiscard]] QString label() const;
    [[nodiscard]] Emphasis emphasis() const { return _emphasis; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // Colours for the emphasis, greyed while disabled.
    void applyLook();

    QLabel* _label;
    Emphasis _emphasis;
};

}  // namespace velmo::ui_kit
