#include "core_ui/update/update_dialog_prompt.h"

#include <QApplication>
#include <QDesktopServices>

namespace velmo::core_ui {

UpdateDialogPrompt::UpdateDialogPrompt(UpdateDialog::UrlOpener openUrl, QWidget* owner,
                                       UpdateDialog::Quitter quit)
    : _openUrl(openUrl ? std::move(openUrl)
                       : [](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      _owner(owner),
      _quit(std::move(quit)) {}

UpdateDialogPrompt::~UpdateDialogPrompt() {
    // Deferred: the prompt may outlive the event loop, and then the dialog is left alone.
    if (_dialog) {
        _dialog->deleteLater();
    }
}

void UpdateDialogPrompt::showUpdate(const update::UpdateOffer& offer) {
    if (!_dialog) {
        // Over the program's window, centred on it, even when the hourly check finds a release
        // while another program has the focus; closing it frees it.
        QWidget* owner = _owner ? _owner.data() : QApplication::activeWindow();
        _dialog = new UpdateDialog(_openUrl, _quit, owner ? owner->window() : nullptr);
        _dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    _dialog->setOffer(offer);
    _dialog->show();
    _dialog->raise();
    _dialog->activateWindow();
}

}  // namespace velmo::core_ui
