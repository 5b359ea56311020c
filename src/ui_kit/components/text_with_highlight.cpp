#include "ui_kit/components/text_with_highlight.h"

#include "theme/app_theme.h"
#include "ui_kit/accessibility/accessibility.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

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
    setTextFormat(Qt::RichText);  // rich text: our translations' markup, never outside text
    setWordWrap(true);
    setAlignment(textAlign | Qt::AlignTop);
    setMargin(0);
    setOpenExternalLinks(false);
    // The keyboard is handled here, one link at a time, with the kit's focus ring.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    accessibility::install();
    connect(this, &QLabel::linkActivated, this, [this](const QString& target) { onLink(target); });
    setSource(text);
}

void TextWithHighlight::onLink(const QString& target) {
    if (!_onLinkTap) {
        return;
    }
    if (target == noTarget) {
        _onLinkTap(std::nullopt);
    } else {
        _onLinkTap(target);
    }
}

void TextWithHighlight::setSource(const QString& text) {
    _source = text;
    setText(toRichText(text, _color, _linkColor, _highlightColor));
    QTextDocument plain;
    plain.setHtml(QLabel::text());
    setAccessibleName(plain.toPlainText());
    _links.clear();
    for (QTextBlock block = plain.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor()) {
                continue;
            }
            const int start = fragment.position();
            const int end = start + fragment.length();
            if (!_links.isEmpty() && _links.last().end == start &&
                _links.last().target == format.anchorHref()) {
                _links.last().text += fragment.text();
                _links.last().end = end;
            } else {
                _links.append({format.anchorHref(), fragment.text(), start, end});
            }
        }
    }
    _focusedLink = _links.isEmpty() ? -1 : std::clamp(_focusedLink, 0, linkCount() - 1);
    setFocusPolicy(_links.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    update();
}

QString TextWithHighlight::linkText(int index) const {
    return index >= 0 && index < linkCount() ? _links[index].text : QString();
}

QRect TextWithHighlight::linkRect(int index) const {
    if (index < 0 || index >= linkCount()) {
        return {};
    }
    // Lays the text out as the label does: its font, alignment and wrapping, no document margin,
    // as wide as the contents.
    QTextDocument document;
    document.setDefaultFont(font());
    document.setHtml(QLabel::text());
    QTextOption option = document.defaultTextOption();
    option.setAlignment(alignment());
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    document.setDefaultTextOption(option);
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setMargin(0);
    document.rootFrame()->setFrameFormat(frame);
    const QRect contents = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    document.setTextWidth(contents.width());
    const double height = document.documentLayout()->documentSize().height();
    double top = contents.top();
    if (alignment() & Qt::AlignVCenter) {
        top += std::max((contents.height() - height) / 2.0, 0.0);
    } else if (alignment() & Qt::AlignBottom) {
        top += std::max(contents.height() - height, 0.0);
    }

    const Link& link = _links[index];
    QRectF united;
    for (QTextBlock block = document.findBlock(link.start);
         block.isValid() && block.position() < link.end; block = block.next()) {
        const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
        const int from = std::max(link.start - block.position(), 0);
        const int to = std::min(link.end - block.position(), block.length() - 1);
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int begin = std::max(from, line.textStart());
            const int finish = std::min(to, line.textStart() + line.textLength());
            if (begin >= finish) {
                continue;
            }
            const double x1 = line.cursorToX(begin);
            const double x2 = line.cursorToX(finish);
            united |= QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(),
                             std::abs(x2 - x1), line.height());
        }
    }
    return united.translated(contents.left(), top).toAlignedRect();
}

void TextWithHighlight::activateLink(int index) {
    if (index >= 0 && index < linkCount()) {
        onLink(_links[index].target);  // may delete this text; nothing may follow
    }
}

void TextWithHighlight::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    const int focused = focusedLink();
    if (!_showsFocus || focused < 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::colors().accent(), 2.0));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = QRectF(linkRect(focused)).adjusted(-5, -2, 5, 2);
    painter.drawRoundedRect(ring.intersected(QRectF(rect()).adjusted(1, 1, -1, -1)), 6, 6);
}

void TextWithHighlight::keyPressEvent(QKeyEvent* event) {
    const bool activates = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                           event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (activates && plain && focusedLink() >= 0) {
        event->accept();
        activateLink(focusedLink());  // may delete this text; nothing may follow
        return;
    }
    QLabel::keyPressEvent(event);
}

void TextWithHighlight::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::ShortcutFocusReason:
            _showsFocus = true;
            _focusedLink = 0;
            break;
        case Qt::BacktabFocusReason:
            _showsFocus = true;
            _focusedLink = linkCount() - 1;
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            _showsFocus = false;
            _focusedLink = std::max(_focusedLink, 0);
            break;
    }
    focusLink(_focusedLink);
}

void TextWithHighlight::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    update();
}

bool TextWithHighlight::focusNextPrevChild(bool next) {
    // Tab walks through the links before it leaves the text.
    const int to = _focusedLink + (next ? 1 : -1);
    if (hasFocus() && to >= 0 && to < linkCount()) {
        focusLink(to);
        return true;
    }
    // Past QLabel on purpose: its own walk through the links is the one replaced above.
    return QWidget::focusNextPrevChild(next);  // NOLINT(bugprone-parent-virtual-call)
}

void TextWithHighlight::focusLink(int index) {
    _focusedLink = index;
    update();
    if (index < 0 || !hasFocus()) {
        return;
    }
    // The link, not the whole text, is what a screen reader should say has the focus.
    if (auto* text = QAccessible::queryAccessibleInterface(this)) {
        if (auto* link = text->child(index)) {
            QAccessibleEvent focus(link, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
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
