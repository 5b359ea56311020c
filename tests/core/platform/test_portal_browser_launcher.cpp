// Opening the browser on Linux: the sign-in's address goes to the desktop portal over D-Bus and
// onto no program's command line, where any user of the computer could read its state; xdg-open
// is started with it only where the bus has no portal. Runs on a private session bus on which the
// test plays the portal.
#include "core/platform/google_sign_in/google_desktop_sign_in.h"
#include "core/platform/google_sign_in/linux/portal_browser_launcher.h"
#include "support/test_support.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QVariantMap>

using namespace velmo::core;
using namespace velmo::test;
using namespace Qt::StringLiterals;

namespace {

const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;

// Plays the portal's OpenURI on a connection of its own, so that calls to it cross the bus.
class FakePortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public:
    bool refuse = false;
    QStringList uris;

public Q_SLOTS:
    // NOLINTNEXTLINE(readability-identifier-naming): the portal's method name
    QDBusObjectPath OpenURI(const QString& /*parentWindow*/, const QString& uri,
                            const QVariantMap& /*options*/) {
        uris << uri;
        if (refuse) {
            sendErrorReply(QDBusError::AccessDenied, u"not for this application"_s);
        }
        return QDBusObjectPath(u"/org/freedesktop/portal/desktop/request/1_1/t1"_s);
    }
};

// The processes, any user's, whose command line contains `text`.
QStringList commandLinesWith(const QByteArray& text) {
    QStringList found;
    const auto entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : entries) {
        QFile commandLine(u"/proc/"_s + pid + u"/cmdline"_s);
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(text)) {
            found << pid;
        }
    }
    return found;
}

}  // namespace

class TestPortalBrowserLauncher : public QObject {
    Q_OBJECT

    const QUrl _page{
        u"https://accounts.example/o/oauth2/v2/auth?client_id=client-1&state=st4te-0f-this-test"
        "&code_challenge=ch4llenge-0f-this-test&redirect_uri=http%3A%2F%2F127.0.0.1%3A4711%2F"_s};
    FakePortal _portal;
    std::optional<QDBusConnection> _portalBus;
    QList<QStringList> _started;  // program and arguments of each start
    PortalBrowserLauncher::ProgramStarter _recordStart = [this](const QString& program,
                                                                const QStringList& arguments) {
        _started << (QStringList{program} + arguments);
        return true;
    };

    void startPortal(bool refusing) {
        _portal.refuse = refusing;
        _portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"portal"_s);
        QVERIFY(_portalBus->registerObject(portalPath, &_portal, QDBusConnection::ExportAllSlots));
        QVERIFY(_portalBus->registerService(portalService));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a private session bus");
    }

    void cleanup() {
        if (_portalBus) {
            _portalBus->unregisterService(portalService);
            _portalBus->unregisterObject(portalPath);
            QDBusConnection::disconnectFromBus(u"portal"_s);
            _portalBus.reset();
        }
        _portal.uris.clear();
        _started.clear();
    }

    // What the program itself uses on Linux.
    void theSystemBrowserGetsTheAddressFromThePortal() {
        startPortal(false);
        QVERIFY(makeSystemBrowserLauncher()->open(_page));
        QTRY_COMPARE(_portal.uris, QStringList{_page.toString(QUrl::FullyEncoded)});
        QCOMPARE(commandLinesWith("st4te-0f-this-test"), QStringList());
    }

    void xdgOpenOnlyWhereThereIsNoPortal_data() {
        QTest::addColumn<QString>("portal");  // "answers", "refuses" or "none"
        QTest::addColumn<bool>("bus");
        QTest::addColumn<bool>("startsXdgOpen");
        QTest::newRow("a portal opens it") << u"answers"_s << true << false;
        QTest::newRow("a portal refuses: the page offers the link")
            << u"refuses"_s << true << false;
        QTest::newRow("no portal on the bus") << u"none"_s << true << true;
        QTest::newRow("no session bus") << u"none"_s << false << true;
    }
    void xdgOpenOnlyWhereThereIsNoPortal() {
        QFETCH(QString, portal);
        QFETCH(bool, bus);
        QFETCH(bool, startsXdgOpen);
        if (portal != u"none"_s) {
            startPortal(portal == u"refuses"_s);
        }
        QStringList log;
        const LogCapture capture(&log);
        PortalBrowserLauncher launcher(
            bus ? QDBusConnection::sessionBus()
                : QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"nowhere"_s),
            _recordStart);
        QVERIFY(launcher.open(_page));

        const QString address = _page.toString(QUrl::FullyEncoded);
        if (startsXdgOpen) {
            const QList<QStringList> xdgOpen{{u"xdg-open"_s, address}};
            QTRY_COMPARE(_started, xdgOpen);
            QVERIFY(log.isEmpty());
        } else {
            QTRY_COMPARE(_portal.uris, QStringList{address});
            if (portal == u"refuses"_s) {
                QTRY_COMPARE(log.size(), 1);
                QVERIFY2(log.first().endsWith(u"org.freedesktop.DBus.Error.AccessDenied"_s),
                         qPrintable(log.first()));
                QVERIFY(!log.first().contains(u"st4te"_s));
            }
            QCOMPARE(_started, QList<QStringList>());
        }
        if (!bus) {
            QDBusConnection::disconnectFromBus(u"nowhere"_s);
        }
    }
};

QTEST_MAIN(TestPortalBrowserLauncher)
#include "test_portal_browser_launcher.moc"
