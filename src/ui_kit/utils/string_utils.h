// Text helpers of the UI kit.
#pragma once

#include <QString>

namespace velmo::ui_kit {

// The text with every ordinary space replaced by a no-break space, so a label never wraps
// between its words.
[[nodiscard]] inline QString nonBreaking(QString text) {
    return text.replace(QChar(u' '), QChar(0x00A0));
}

}  // namespace velmo::ui_kit
