#include "core/platform/google_sign_in/linux/portal_browser_launcher.h"

#include "core/logging/log_categories.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QProcess>
#include <QUrl>
#include <QVariantMap>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

// The answers of a bus on which no portal runs or can be started.
bool isNoPortal(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::ServiceUnknown:
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownMethod:
        case QDBusError::NoServer:
        case QDBusError::Disconnected:
            return true;
        default:
            return error.name().startsWith(u"org.freedesktop.DBus.Error.Spawn."_s);
    }
}

bool openWithXdgOpen(const PortalBrowserLauncher::ProgramStarter& start, const QUrl& url) {
    return start(u"xdg-open"_s, {url.toString(QUrl::FullyEncoded)});
}

}  // namespace

PortalBrowserLauncher::PortalBrowserLauncher(QDBusConnection bus, ProgramStarter start)
    : _bus(std::move(bus)), _start(std::move(start)) {
    if (!_start) {
        _start = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    }
}

PortalBrowserLauncher::~PortalBrowserLauncher() = default;

bool PortalBrowserLauncher::open(const QUrl& url) {
    if (!_bus.isConnected()) {
        return openWithXdgOpen(_start, url);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
        u"org.freedesktop.portal.OpenURI"_s, u"OpenURI"_s);
    call << QString() << url.toString(QUrl::FullyEncoded) << QVariantMap();
    const int limitMs = std::chrono::milliseconds(portalCallLimit).count();
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call, limitMs), _calls.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [start = _start, url](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         if (!finished->isError()) {
                             return;
                         }
                         // The error's text may repeat the call; its name says enough.
                         const QDBusError error = finished->error();
                         if (!isNoPortal(error)) {
                             qCWarning(lcAuth).noquote()
                                 << "Google sign-in: the desktop portal did not open the browser:"
                                 << error.name();
                         } else if (!openWithXdgOpen(start, url)) {
                             qCWarning(lcAuth).noquote()
                                 << "Google sign-in: the system browser could not be opened";
                         }
                     });
    return true;
}

std::shared_ptr<BrowserLauncher> makeSystemBrowserLauncher() {
    return std::make_shared<PortalBrowserLauncher>();
}

}  // namespace velmo::core
