// The window that offers a newer release and installs it with the employee's consent: its version
// beside ours and the release notes link; "Install" downloads the installer with a progress bar
// (cancellable) and checks its signature; "Install and restart" then starts it and quits Velmo.
// A failure is said in the window, and "Try again" starts over.
#pragma once

#include "update/release_download.h"
#include "update/update_prompt.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QLabel;

namespace velmo::ui_kit {
class AppProgressBar;
class AppTextButton;
class AppTextLink;
}  // namespace velmo::ui_kit

namespace velmo::core_ui {

class UpdateDialog final : public QDialog {
    Q_OBJECT

public:
    using UrlOpener = std::function<bool(const QUrl&)>;
    // Ends the program cleanly once the installer runs (it replaces the program's files).
    using Quitter = std::function<void()>;

    enum class Stage { offering, downloading, ready, failed };
    Q_ENUM(Stage)

    // What the window shows at a stage, as translation keys and the controls that are there.
    struct View {
        const char* heading;
        const char* description;
        const char* secondary;  // "Later", or "Cancel" while downloading
        const char* primary;
        bool primaryShown;
        bool primaryEnabled;
        bool progressShown;
    };
    // `canInstall`: the offer came with a way to download and install it.
    [[nodiscard]] static View viewOf(Stage stage, bool critical, bool canInstall);

    UpdateDialog(UrlOpener openUrl, Quitter quit, QWidget* parent = nullptr);

    // Shows `offer`. The same release again leaves a running download or a ready file as it is.
    void setOffer(const update::UpdateOffer& offer);
    [[nodiscard]] const update::AppcastRelease& release() const { return _offer.release; }
    [[nodiscard]] Stage stage() const { return _stage; }

    // "12.4 MB of 48.0 MB · about 20 s left"; the time only when it is known.
    [[nodiscard]] static QString progressText(qint64 received, qint64 total,
                                              std::optional<qint64> secondsLeft);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startDownload();
    void onProgress(qint64 received, qint64 total);
    void onDownloadFinished();
    void install();
    void showStage(Stage stage, const QString& error = {});
    // The versions side by side; sets _newVersion and _currentVersion.
    QWidget* versionsCard();
    void openInBrowser(const QUrl& url);

    UrlOpener _openUrl;
    Quitter _quit;
    update::UpdateOffer _offer;
    QPointer<update::ReleaseDownload> _download;
    QElapsedTimer _downloadClock;
    // Refreshes the time left while the bytes pause.
    QTimer _tick;
    Stage _stage = Stage::offering;
    QLabel* _heading;
    QLabel* _description;
    QLabel* _newVersion;
    QLabel* _currentVersion;
    ui_kit::AppTextLink* _releaseNotes;
    ui_kit::AppProgressBar* _progress;
    QLabel* _status;
    QLabel* _error;
    ui_kit::AppTextButton* _secondary;
    ui_kit::AppTextButton* _primary;
};

}  // namespace velmo::core_ui
