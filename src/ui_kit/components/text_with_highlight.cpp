#include "ui_kit/components/text_with_highlight.h"

#include <QRegularExpression>
#include <QTextDocument>

namespace velmo::ui_kit {

using namespace Qt::StringLiterals;

namespace {

// The renderer only reports links that have a target; a link without one gets this stand-in.
const QString noTarget = u"velmo-link-without-target:"_s;

// The text of the element's first child: plain text up to the first tag, or the text inside
// the first nested element.
QString firstChildText(const QString& inner) {
    static const QRegularExpression leadingElement(u"^\\s*<([A-Za-z][\\w-]*)[^>]*>(.*?)</\\1>"_s,
                                                   QRegularExpression::DotMatchesEverythingOption);
    if (const auto match = leadingElement.match(inner); match.hasMatch()) {
        return QString(match.captured(2)).remove(QRegularExpression(u"<[^>]*>"_s));
    }
    const auto tag = inner.indexOf(u'<');
    return tag < 0 ? inner : inner.left(tag);
}

QString cssColor(const QColor& color) {
    if (color.alpha() == 255) {
        return color.name();
    }
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

}  // namespace

TextWithHighlight::TextWithHighlight(const QString& text, theme::TextStyle style, QColor color,
                                     std::optional<QColor> linkColor,
                                     std::optional<QColor> highlightColor, LinkTap onLinkTap,
                                     QWidget* parent, Qt::Alignment textAlign)
    : QLabel(parent),
      _color(color),
      _linkColor(linkColor),
      _highlightColor(highlightColor),
      _onLinkTap(std::move(onLinkTap)) {
    setFont(style.font());
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(textAlign | Qt::AlignTop);
    setMargin(0);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(this, &QLabel::linkActivated, this, [this](const QString& target) {
        if (!_onLinkTap) {
            return;
        }
        if (target == noTarget) {
            _onLinkTap(std::nullopt);
        } else {
            _onLinkTap(target);
        }
    });
    setSource(text);
}

void TextWithHighlight::setSource(const QString& text) {
    _source = text;
    setText(toRichText(text, _color, _linkColor, _highlightColor));
    QTextDocument plain;
    plain.setHtml(QLabel::text());
    setAccessibleName(plain.toPlainText());
}

QString TextWithHighlight::toRichText(const QString& text, const QColor& color,
                                      std::optional<QColor> linkColor,
                                      std::optional<QColor> highlightColor) {
    QString html = text;
    html.replace(u'\n', u"<br/>"_s);
    // "colored": the first child's text as one plain run; an empty element draws nothing.
    static const QRegularExpression emptyColored(u"<colored\\s*/>"_s);
    html.remove(emptyColored);
    static const QRegularExpression colored(u"<colored>(.*?)</colored>"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    const QString highlight = cssColor(highlightColor ? *highlightColor : color);
    QString result;
    qsizetype last = 0;
    for (auto it = colored.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        result += html.mid(last, match.capturedStart() - last);
        const QString run = firstChildText(match.captured(1));
        if (!run.isEmpty()) {
            result += u"<span style=\"color:"_s + highlight + u"\">"_s + run + u"</span>"_s;
        }
        last = match.capturedEnd();
    }
    result += html.mid(last);
    static const QRegularExpression bareLink(u"<a(\\s*)>"_s);
    result.replace(bareLink, u"<a href=\""_s + noTarget + u"\">"_s);
    static const QRegularExpression emptyTarget(u"<a\\s+href=\"\"\\s*>"_s);
    result.replace(emptyTarget, u"<a href=\""_s + noTarget + u"\">"_s);
    if (linkColor) {
        static const QRegularExpression anchor(u"<a\\s"_s);
        result.replace(
            anchor, u"<a style=\"color:"_s + cssColor(*linkColor) + u"; text-decoration:none\" "_s);
    }
    return u"<div style=\"color:"_s + cssColor(color) + u"\">"_s + result + u"</div>"_s;
}

}  // namespace velmo::ui_kit
