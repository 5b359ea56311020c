#include "ui_kit/components/text_with_highlight.h"

#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace velmo::ui_kit;
using namespace Qt::StringLiterals;

namespace {

const QColor base(0x35, 0x35, 0x35);
const QColor highlight(0x86, 0x86, 0x86);
const QColor linkColor(0x3E, 0xA2, 0xFF);

// The colour of every run of the rendered fragment, by its text.
QMap<QString, QColor> runColours(const QString& source) {
    QTextDocument document;
    document.setHtml(TextWithHighlight::toRichText(source, base, linkColor, highlight));
    QMap<QString, QColor> result;
    for (auto block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const auto fragment = it.fragment();
            result.insert(fragment.text(), fragment.charFormat().foreground().color());
        }
    }
    return result;
}

}  // namespace

class TextWithHighlightTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coloredRunTakesHighlightColour() {
        const auto runs = runColours(u"Welcome to <colored>Velmo</colored> today"_s);
        QCOMPARE(runs.value(u"Velmo"_s), highlight);
        QCOMPARE(runs.value(u"Welcome to "_s), base);
        QCOMPARE(runs.value(u" today"_s), base);
    }

    void emptyColoredDrawsNothing() {
        QTextDocument document;
        document.setHtml(TextWithHighlight::toRichText(u"a<colored></colored>b<colored/>c"_s, base,
                                                       {}, highlight));
        QCOMPARE(document.toPlainText(), u"abc"_s);
    }

    void lineFeedMakesTwoLines() {
        QTextDocument document;
        document.setHtml(TextWithHighlight::toRichText(u"first\nsecond"_s, base, {}, {}));
        document.setTextWidth(1000);
        QVERIFY(document.size().height() > 0);  // lays the text out
        int lines = 0;
        for (auto block = document.begin(); block.isValid(); block = block.next()) {
            lines += block.layout()->lineCount();
        }
        QCOMPARE(lines, 2);
    }

    void linkTakesLinkColour() {
        const auto runs = runColours(u"Read <a href=\"#terms\">the terms</a>"_s);
        QCOMPARE(runs.value(u"the terms"_s), linkColor);
    }

    void linkTapReportsTarget_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<std::optional<QString>>("target");
        QTest::newRow("with target")
            << u"<a href=\"#try-again\">Try again</a>"_s << std::optional<QString>(u"#try-again"_s);
        QTest::newRow("without target") << u"<a>Try again</a>"_s << std::optional<QString>();
        QTest::newRow("empty target")
            << u"<a href=\"\">Try again</a>"_s << std::optional<QString>();
    }

    void linkTapReportsTarget() {
        QFETCH(QString, source);
        QFETCH(std::optional<QString>, target);
        int taps = 0;
        std::optional<QString> tapped = u"untouched"_s;
        TextWithHighlight text(source, velmo::theme::styles::body, base, linkColor, {},
                               [&](const std::optional<QString>& value) {
                                   ++taps;
                                   tapped = value;
                               });
        text.resize(300, 40);
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(&text));
        const QPoint onLink(5, text.fontMetrics().height() / 2);
        QTest::mouseClick(&text, Qt::LeftButton, {}, onLink);
        QCOMPARE(taps, 1);
        QCOMPARE(tapped, target);
    }
};

QTEST_MAIN(TextWithHighlightTest)
#include "test_text_with_highlight.moc"
