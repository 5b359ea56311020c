// Start at log-in on Linux desktops: an XDG autostart entry "<name>.desktop" in the user's
// autostart folder.
#pragma once

#include "core/platform/auto_launch/auto_launch_registration.h"

namespace velmo::core {

class XdgAutostartRegistration final : public AutoLaunchRegistration {
public:
    // `autostartFolder` defaults to defaultAutostartFolder().
    explicit XdgAutostartRegistration(QString autostartFolder = defaultAutostartFolder());

    // Writes the entry atomically, and only when its content differs from what is there.
    QCoro::Task<void> enable(const QString& appName, const QString& executablePath) override;

    // "$XDG_CONFIG_HOME/autostart", or "~/.config/autostart" when that variable is unset or not
    // an absolute path.
    [[nodiscard]] static QString defaultAutostartFolder();
    // The Exec value that runs `executablePath` with no arguments, quoted and escaped.
    [[nodiscard]] static QString execValue(const QString& executablePath);
    [[nodiscard]] static QByteArray entry(const QString& appName, const QString& executablePath);

private:
    QString _folder;
};

}  // namespace velmo::core
