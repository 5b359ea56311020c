// The window that offers a newer release: its version beside ours, the release notes link, and
// "Download" (opens the installer's address in the browser) or "Later".
#pragma once

#include "core/auto_update/appcast/appcast.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace velmo::core_ui {

class UpdateDialog final : public QDialog {
    Q_OBJECT

public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    UpdateDialog(UrlOpener openUrl, QWidget* parent = nullptr);

    void setRelease(const core::AppcastRelease& release, const QString& currentVersion);
    [[nodiscard]] const core::AppcastRelease& release() const { return _release; }

private:
    void openInBrowser(const QUrl& url);

    UrlOpener _openUrl;
    core::AppcastRelease _release;
    QLabel* _newVersion;
    QLabel* _currentVersion;
    QPushButton* _releaseNotes;
};

}  // namespace velmo::core_ui
