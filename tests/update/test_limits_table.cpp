// The README's table of limits says what the code does: each row is read back and compared with
// the constants it describes, and a row the test does not know fails too.
#include "core/config/limits.h"
#include "core/platform/google_sign_in/loopback_redirect_listener.h"
#include "update/appcast/appcast.h"
#include "update/release_download.h"

#include <QFile>
#include <QMap>
#include <QTest>

using namespace velmo;
using namespace Qt::StringLiterals;
namespace limits = core::limits;

namespace {

QString duration(std::chrono::milliseconds value) {
    const auto ms = value.count();
    // Minutes from two on; a minute or less in seconds, as the README writes them.
    return ms % 60'000 == 0 && ms > 60'000 ? u"%1 min"_s.arg(ms / 60'000)
                                           : u"%1 s"_s.arg(static_cast<double>(ms) / 1000);
}

QString size(qint64 bytes) {
    return bytes % limits::MiB == 0 ? u"%1 MiB"_s.arg(bytes / limits::MiB)
                                    : u"%1 KiB"_s.arg(bytes / limits::KiB);
}

QStringList reply(const core::ReplyLimits& limit) {
    return {duration(limit.connection), duration(limit.idle), duration(limit.transfer),
            size(limit.maxBytes)};
}

// The README's "Limits on waits and sizes": first cell of each row to the cells after it.
QMap<QString, QStringList> readmeRows() {
    QFile file(QStringLiteral(VELMO_README));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(u"\n## Limits on waits and sizes"_s);
    const qsizetype end = text.indexOf(u"\n## "_s, start + 1);
    QMap<QString, QStringList> rows;
    for (const QString& line : text.mid(start, end - start).split(u'\n')) {
        if (!line.startsWith(u"| "_s) || line.startsWith(u"|---"_s)) {
            continue;
        }
        QStringList cells = line.mid(1, line.size() - 2).split(u'|');
        for (QString& cell : cells) {
            cell = cell.trimmed();
        }
        rows.insert(cells.takeFirst(), cells);
    }
    return rows;
}

}  // namespace

class TestLimitsTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theReadmeTableMatchesTheCode() {
        QMap<QString, QStringList> rows = readmeRows();
        QVERIFY2(!rows.isEmpty(), "the README's table of limits was not found");
        rows.remove(u"What"_s);
        rows.remove(u"Other bound"_s);

        const QMap<QString, QStringList> exchanges{
            {u"Backend calls (RPC)"_s, reply(limits::rpcCall)},
            {u"Keycloak and Google token calls"_s, reply(limits::tokenCall)},
            {u"Update feed (appcast)"_s, reply(limits::updateFeed)},
            {u"Profile pictures"_s, reply(limits::picture)},
        };
        for (auto it = exchanges.begin(); it != exchanges.end(); ++it) {
            QCOMPARE(rows.take(it.key()), it.value());
        }

        // The other bounds: texts their value cell must hold.
        QCOMPARE(limits::webSocketFrame, limits::webSocketMessage);
        QCOMPARE(limits::storedSession, limits::storedUser);
        const QMap<QString, QStringList> others{
            {u"Streaming connection: one frame, one message"_s,
             {size(limits::webSocketFrame) + u" each"_s}},
            {u"Update installer download"_s,
             {u"at most "_s + size(update::ReleaseDownload::maxLength),
              duration(update::ReleaseDownload::defaultIdleLimit) + u" of silence"_s}},
            {u"Update feed texts"_s,
             {u"cut at %1 characters"_s.arg(update::Appcast::maxTitleLength),
              u"over %1 characters"_s.arg(update::Appcast::maxVersionLength)}},
            {u"Browser sign-in loopback listener"_s,
             {u"%1 connections"_s.arg(core::LoopbackRedirectListener::maxWaitingConnections),
              u"once it has waited "_s + duration(core::LoopbackRedirectListener::idleGrace)}},
            {u"Streaming connection: first frame after opening"_s,
             {duration(limits::streamingFirstFrame)}},
            {u"Streaming connection: closing handshake"_s,
             {duration(limits::streamingCloseWait) + u", then"_s}},
            {u"Browser sign-in awaiting Google's answer"_s, {duration(limits::signInAttempt)}},
            {u"Start-up renewal of the stored session"_s, {duration(limits::sessionRenewal)}},
            {u"Stored session, stored user"_s, {size(limits::storedSession) + u" each"_s}},
            {u"Outside text quoted in a log line"_s,
             {u"%1 characters (%2 for a whole failure text)"_s.arg(limits::loggedText)
                  .arg(limits::loggedFailure)}},
        };
        for (auto it = others.begin(); it != others.end(); ++it) {
            const QStringList cells = rows.take(it.key());
            QVERIFY2(cells.size() == 1, qPrintable(it.key()));
            for (const QString& expected : it.value()) {
                QVERIFY2(cells.first().contains(expected),
                         qPrintable(it.key() + u": no \""_s + expected + u"\" in \""_s +
                                    cells.first() + u'"'));
            }
        }
        QVERIFY2(rows.isEmpty(), qPrintable(u"rows the test does not know: "_s +
                                            QStringList(rows.keys()).join(u", "_s)));
    }
};

QTEST_GUILESS_MAIN(TestLimitsTable)
#include "test_limits_table.moc"
