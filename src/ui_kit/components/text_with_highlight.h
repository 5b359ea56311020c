// Running text from an HTML fragment with two kinds of inline mark-up: links (<a>), drawn in the
// link colour without underline when one is given, and the "colored" element, drawn as plain
// text in the highlight colour. Line feeds become line breaks. Each link is a keyboard control
// of its own: Tab reaches it (ringed in the accent colour), Enter or Space follows it, and a
// screen reader sees it as a link.
#pragma once

#include "theme/text_styles.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QRect>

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

    // The links in reading order: their words, where they are drawn, which one has the focus
    // (−1 for none), and following one as a click does.
    [[nodiscard]] int linkCount() const { return static_cast<int>(_links.size()); }
    [[nodiscard]] QString linkText(int index) const;
    [[nodiscard]] QRect linkRect(int index) const;
    [[nodiscard]] int focusedLink() const { return hasFocus() ? _focusedLink : -1; }
    void activateLink(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Link {
        QString target;
        QString text;
        int start = 0;  // in the rendered document
        int end = 0;
    };

    void onLink(const QString& target);
    void focusLink(int index);

    QString _source;
    QColor _color;
    std::optional<QColor> _linkColor;
    std::optional<QColor> _highlightColor;
    LinkTap _onLinkTap;
    QList<Link> _links;
    int _focusedLink = -1;
    bool _showsFocus = false;
};

}  // namespace velmo::ui_kit
