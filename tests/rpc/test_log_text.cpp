// Outside text quoted in the log: cut short, control characters replaced, never half a character;
// a class name from the wire reaches failure texts only so.
#include "core/exception/format_exception.h"
#include "core/logging/log_text.h"
#include "core/utilities/json.h"
#include "protocol/velmo_be_client.h"

#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;

class TestLogText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quotesOutsideTextSafely_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << u"devices.UserDevice"_s << u"devices.UserDevice"_s;
        QTest::newRow("line breaks")
            << u"a\r\nFailed call: forged"_s << u"a??Failed call: forged"_s;
        QTest::newRow("escape sequence") << u"\x1b[2Jx"_s << u"?[2Jx"_s;
        QTest::newRow("bidirectional override") << u"abc\u202Edef"_s << u"abc?def"_s;
        QTest::newRow("line separator") << u"a\u2028b"_s << u"a?b"_s;
        QTest::newRow("cut") << QString(100, u'x') << QString(80, u'x') + u"…"_s;
        QTest::newRow("cut before a split character")
            << QString(79, u'x') + u"😀tail"_s << QString(79, u'x') + u"…"_s;
        QTest::newRow("non-Latin kept") << u"Ноутбук Анны"_s << u"Ноутбук Анны"_s;
    }

    void quotesOutsideTextSafely() {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(core::logSafe(text), logged);
    }

    void aClassNameFromTheWireReachesFailureTextsShortAndOnOneLine() {
        const QString name = u"Evil\nFailed call: forged"_s + QString(200, u'x');
        core::JsonObject tagged;
        tagged.insert(u"className"_s, name);
        tagged.insert(u"data"_s, core::JsonObject());
        try {
            (void)protocol::Protocol::instance().deserializeByClassName(core::writeJson(tagged));
            QFAIL("an unknown class name is a failure");
        } catch (const core::FormatException& error) {
            const QString text = error.toString();
            QVERIFY(!text.contains(u'\n'));
            QVERIFY2(text.size() < 140, qPrintable(text));
        }
    }
};

QTEST_GUILESS_MAIN(TestLogText)
#include "test_log_text.moc"
