// Offers a newer release in an UpdateDialog; a second offer while one is open updates that one.
#pragma once

#include "core_ui/update/update_dialog.h"
#include "update/update_prompt.h"

#include <QPointer>

namespace velmo::core_ui {

class UpdateDialogPrompt final : public update::UpdatePrompt {
public:
    // `openUrl` defaults to the system browser. The dialog opens over `owner` (the program's
    // window), else over whichever window is active. `quit` ends the program once an installer
    // runs.
    explicit UpdateDialogPrompt(UpdateDialog::UrlOpener openUrl = {}, QWidget* owner = nullptr,
                                UpdateDialog::Quitter quit = {});
    ~UpdateDialogPrompt() override;

    void showUpdate(const update::UpdateOffer& offer) override;

    [[nodiscard]] UpdateDialog* dialog() const { return _dialog; }

private:
    UpdateDialog::UrlOpener _openUrl;
    QPointer<QWidget> _owner;
    UpdateDialog::Quitter _quit;
    QPointer<UpdateDialog> _dialog;
};

}  // namespace velmo::core_ui
