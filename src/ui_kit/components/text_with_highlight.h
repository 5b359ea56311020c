// Running text from an HTML fragment with two kinds of inline mark-up: links (<a>), drawn in the
// link colour without underline when one is given, and the "colored" element, drawn as plain
// text in the highlight colour. Line feeds become line breaks.
#pragma once

#include "theme/text_styles.h"

#include <QColor>
#include <QLabel>

#include <functional>
#include <optional>

namespace velmo::ui_kit {

class TextWithHighlight final : public QLabel {
    Q_OBJECT

public:
    // Called with the link's target, or with nothing for a link without one.
    using LinkTap = std::function<void(std::optional<QString> target)>;

    TextWithHighlight(const QString& text, theme::TextStyle style, QColor color,
                      std::optional<QColor> linkColor = {},
                      std::optional<QColor> highlightColor = {}, LinkTap onLinkTap = {},
                      QWidget* parent = nullptr, Qt::Alignment textAlign = Qt::AlignLeft);

    void setSource(const QString& text);
    [[nodiscard]] const QString& source() const { return _source; }

    // The rich text handed to the renderer.
    [[nodiscard]] static QString toRichText(const QString& text, const QColor& color,
                                            std::optional<QColor> linkColor,
                                            std::optional<QColor> highlightColor);

private:
    QString _source;
    QColor _color;
    std::optional<QColor> _linkColor;
    std::optional<QColor> _highlightColor;
    LinkTap _onLinkTap;
};

}  // namespace velmo::ui_kit
