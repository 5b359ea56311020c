#include "core_ui/update/update_dialog_prompt.h"

#include <QApplication>
#include <QDesktopServices>

namespace velmo::core_ui {

UpdateDialogPrompt::UpdateDialogPrompt(UpdateDialog::UrlOpener openUrl)
    : _openUrl(openUrl ? std::move(openUrl)
                       : [](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

UpdateDialogPrompt::~UpdateDialogPrompt() {
    // Deferred: the prompt may outlive the event loop, and then the dialog is left alone.
    if (_dialog) {
        _dialog->deleteLater();
    }
}

void UpdateDialogPrompt::showUpdate(const core::AppcastRelease& release,
                                    const QString& currentVersion) {
    if (!_dialog) {
        // Over the program's window when there is one; closing it frees it.
        _dialog = new UpdateDialog(_openUrl, QApplication::activeWindow());
        _dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    _dialog->setRelease(release, currentVersion);
    _dialog->show();
    _dialog->raise();
    _dialog->activateWindow();
}

}  // namespace velmo::core_ui
