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
    QCoro::Task<void> enable(const QString& appName, const QString& executablePath,
                             const QStringList& arguments) override;
    QCoro::Task<void> disable(const QString& appName) override;

    // "$XDG_CONFIG_HOME/autostart", or "~/.config/autostart" when that variable is unset or not
    // an absolute path.
    [[nodiscard]] static QString defaultAutostartFolder();
    // The Exec value that runs `executablePath` with `arguments`, each quoted and escaped.
    [[nodiscard]] static QString execValue(const QString& executablePath,
                                           const QStringList& arguments = {});
    [[nodiscard]] static QByteArray entry(const QString& appName, const QString& executablePath,
                                          const QStringList& arguments = {});

private:
    // Throws std::invalid_argument for a name that is not a plain file name.
    [[nodiscard]] QString entryPath(const QString& appName) const;

    QString _folder;
};

}  // namespace velmo::core
