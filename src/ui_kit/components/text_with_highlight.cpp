#include "ui_kit/components/text_with_highlight.h"

#include <QRegularExpression>

namespace velmo::ui_kit {

using namespace Qt::StringLiterals;

TextWithHighlight::TextWithHighlight(QString text, theme::TextStyle style, QColor color,
                                     std::optional<QColor> linkColor,
                                     std::optional<QColor> highlightColor, LinkTap onLinkTap,
                                     QWidget* parent)
    : QLabel(parent),
      _color(std::move(color)),
      _linkColor(std::move(linkColor)),
      _highlightColor(std::move(highlightColor)),
      _onLinkTap(std::move(onLinkTap)) {
    setFont(style.font());
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(this, &QLabel::linkActivated, this, [this](const QString& target) {
        if (_onLinkTap) {
            _onLinkTap(target.isEmpty() ? std::nullopt : std::optional<QString>(target));
        }
    });
    setSource(text);
}

void TextWithHighlight::setSource(const QString& text) {
    _source = text;
    setText(toRichText(text, _color, _linkColor, _highlightColor));
    setAccessibleName(QLabel::text().remove(QRegularExpression(u"<[^>]*>"_s)));
}

QString TextWithHighlight::toRichText(const QString& text, const QColor& color,
                                      std::optional<QColor> linkColor,
                                      std::optional<QColor> highlightColor) {
    QString html = text;
    html.replace(u'\n', u"<br/>"_s);
    // The "colored" element: its text in the highlight colour; an empty element draws nothing.
    static const QRegularExpression colored(u"<colored>(.*?)</colored>"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    const QString highlight = (highlightColor ? *highlightColor : color).name();
    html.replace(colored, u"<span style=\"color:"_s + highlight + u"\">\\1</span>"_s);
    html.replace(u"<colored/>"_s, QString());
    // A link needs an href to be clickable; a link without a target still reports a tap.
    static const QRegularExpression bareLink(u"<a(\\s*)>"_s);
    html.replace(bareLink, u"<a href=\"\">"_s);
    if (linkColor) {
        static const QRegularExpression anchor(u"<a\\s"_s);
        html.replace(anchor,
                     u"<a style=\"color:"_s + linkColor->name() + u"; text-decoration:none\" "_s);
    }
    return u"<div style=\"color:"_s + color.name() + u"\">"_s + html + u"</div>"_s;
}

}  // namespace velmo::ui_kit
