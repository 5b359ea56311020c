#include "core_ui/update/update_dialog.h"

#include "core/localization/app_localization.h"
#include "core/logging/log_categories.h"
#include "core_ui/dialog/dialog_parts.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/text_styles.h"
#include "ui_kit/accessibility/accessibility.h"
#include "ui_kit/components/app_label.h"
#include "ui_kit/components/app_progress_bar.h"
#include "ui_kit/components/app_text_button.h"
#include "ui_kit/components/app_text_link.h"
#include "ui_kit/components/decorated_box.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace velmo::core_ui {

using namespace Qt::StringLiterals;
using core::AppLocalization;
using ui_kit::AppTextButton;
using ui_kit::makeLabel;
using update::ReleaseDownload;

namespace {

// The bar's resolution: a tenth of a percent.
constexpr int progressSteps = 1000;
// How often the time left is worked out again while the bytes pause.
constexpr std::chrono::seconds progressRefresh{1};

QString failureText(ReleaseDownload::Failure failure) {
    switch (failure) {
        case ReleaseDownload::Failure::notSigned:
            return AppLocalization::translate("updateDialog.errors.notSigned");
        case ReleaseDownload::Failure::unreachable:
            return AppLocalization::translate("updateDialog.errors.unreachable");
        case ReleaseDownload::Failure::windowsSignIn:
            return AppLocalization::translate("updateDialog.errors.windowsSignIn");
        case ReleaseDownload::Failure::interrupted:
            return AppLocalization::translate("updateDialog.errors.interrupted");
        case ReleaseDownload::Failure::wrongLength:
            return AppLocalization::translate("updateDialog.errors.wrongLength");
        case ReleaseDownload::Failure::badSignature:
            return AppLocalization::translate("updateDialog.errors.badSignature");
        case ReleaseDownload::Failure::notSaved:
            return AppLocalization::translate("updateDialog.errors.notSaved");
        case ReleaseDownload::Failure::tooLarge:
            return AppLocalization::translate("updateDialog.errors.tooLarge");
        case ReleaseDownload::Failure::noSpace:
            return AppLocalization::translate("updateDialog.errors.noSpace");
        case ReleaseDownload::Failure::none:
        case ReleaseDownload::Failure::cancelled:
            break;
    }
    return {};
}

}  // namespace

QString UpdateDialog::progressText(qint64 received, qint64 total,
                                   std::optional<qint64> secondsLeft) {
    const QLocale locale(QLocale::English);
    const auto size = [&locale](qint64 bytes) {
        return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    };
    QString text =
        AppLocalization::translate("updateDialog.progress").arg(size(received), size(total));
    if (secondsLeft) {
        const qint64 seconds = std::max<qint64>(*secondsLeft, 1);
        text +=
            u" · "_s +
            (seconds < 60
                 ? AppLocalization::translate("updateDialog.secondsLeft").arg(seconds)
                 : AppLocalization::translate("updateDialog.minutesLeft").arg((seconds + 59) / 60));
    }
    return text;
}

UpdateDialog::UpdateDialog(UrlOpener openUrl, Quitter quit, QWidget* parent)
    : QDialog(parent), _openUrl(std::move(openUrl)), _quit(std::move(quit)) {
    const auto& colors = theme::colors();
    setObjectName(u"updateDialog"_s);
    setWindowTitle(AppLocalization::translate("updateDialog.title"));
    setFixedWidth(theme::sizes::dialogWidth);
    dialog::paintAsPanel(this);

    _heading = makeLabel({}, theme::styles::heading, colors.primaryInterface(), this);
    _heading->setObjectName(u"updateHeading"_s);
    _heading->setWordWrap(true);
    _description = makeLabel({}, theme::styles::body, colors.secondaryInterface(), this);
    _description->setObjectName(u"updateDescription"_s);
    _description->setWordWrap(true);

    _releaseNotes = new ui_kit::AppTextLink(
        AppLocalization::translate("updateDialog.releaseNotes"),
        [this] { openInBrowser(_offer.release.releaseNotesUrl); }, this);
    _releaseNotes->setObjectName(u"releaseNotesLink"_s);

    // Download progress: a slim bar and the bytes with the time left beneath it.
    _progress = new ui_kit::AppProgressBar(this);
    _progress->setObjectName(u"updateProgress"_s);
    _progress->setAccessibleName(AppLocalization::translate("updateDialog.downloading"));
    _progress->setRange(0, progressSteps);
    _status = makeLabel({}, theme::styles::body, colors.secondaryInterface(), this);
    _status->setObjectName(u"updateStatus"_s);
    _status->setWordWrap(true);
    _error = makeLabel({}, theme::styles::body, colors.accent(), this);
    _error->setObjectName(u"updateError"_s);
    _error->setWordWrap(true);

    _secondary = new AppTextButton(
        {},
        [this] {
            if (_stage == Stage::downloading && _download) {
                _download->cancel();
            } else {
                reject();
            }
        },
        this, AppTextButton::Emphasis::secondary);
    _secondary->setObjectName(u"laterButton"_s);
    _primary = new AppTextButton(
        {},
        [this] {
            if (_stage == Stage::ready) {
                install();
            } else {
                startDownload();
            }
        },
        this);
    _primary->setObjectName(u"installButton"_s);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(theme::spacing::s);
    buttons->addStretch(1);
    buttons->addWidget(_secondary);
    buttons->addWidget(_primary);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::sizes::dialogPadding);
    layout->setSpacing(0);
    layout->addWidget(_heading);
    layout->addSpacing(theme::spacing::xs);
    layout->addWidget(_description);
    layout->addSpacing(theme::spacing::l);
    layout->addWidget(versionsCard());
    layout->addSpacing(theme::spacing::s);
    layout->addWidget(_releaseNotes, 0, Qt::AlignLeft);
    layout->addSpacing(theme::spacing::m);
    layout->addWidget(_progress);
    layout->addSpacing(theme::spacing::xs);
    layout->addWidget(_status);
    layout->addWidget(_error);
    layout->addSpacing(theme::spacing::l);
    layout->addLayout(buttons);

    _tick.setInterval(progressRefresh);
    connect(&_tick, &QTimer::timeout, this, [this] {
        if (_download) {
            onProgress(_download->received(), _download->total());
        }
    });

    showStage(Stage::offering);
}

QWidget* UpdateDialog::versionsCard() {
    // The two versions side by side on a soft card.
    const auto& colors = theme::colors();
    auto* card = new ui_kit::DecoratedBox({colors.fill(), {}, 0.0, theme::radii::medium}, this);
    card->setObjectName(u"updateVersions"_s);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(theme::spacing::m, theme::spacing::s, theme::spacing::m,
                             theme::spacing::s);
    grid->setHorizontalSpacing(theme::spacing::xl);
    grid->setVerticalSpacing(theme::spacing::xs);
    grid->addWidget(makeLabel(AppLocalization::translate("updateDialog.newVersion"),
                              theme::styles::body, colors.secondaryInterface(), card),
                    0, 0);
    grid->addWidget(makeLabel(AppLocalization::translate("updateDialog.currentVersion"),
                              theme::styles::body, colors.secondaryInterface(), card),
                    1, 0);
    _newVersion = makeLabel({}, theme::styles::emphasised, colors.accent(), card);
    _newVersion->setObjectName(u"newVersion"_s);
    _currentVersion = makeLabel({}, theme::styles::emphasised, colors.primaryInterface(), card);
    _currentVersion->setObjectName(u"currentVersion"_s);
    grid->addWidget(_newVersion, 0, 1);
    grid->addWidget(_currentVersion, 1, 1);
    grid->setColumnStretch(1, 1);
    return card;
}

UpdateDialog::View UpdateDialog::viewOf(Stage stage, bool critical, bool canInstall) {
    View view{critical ? "updateDialog.criticalHeading" : "updateDialog.heading",
              critical ? "updateDialog.criticalDescription" : "updateDialog.description",
              "updateDialog.later",
              "updateDialog.install",
              true,
              canInstall,
              false};
    switch (stage) {
        case Stage::offering:
            break;
        case Stage::downloading:
            view.description = "updateDialog.downloading";
            view.secondary = "updateDialog.cancel";
            view.primaryShown = false;
            view.progressShown = true;
            break;
        case Stage::ready:
            view.description = "updateDialog.ready";
            view.primary = "updateDialog.installAndRestart";
            break;
        case Stage::failed:
            view.primary = "updateDialog.tryAgain";
            break;
    }
    return view;
}

void UpdateDialog::setOffer(const update::UpdateOffer& offer) {
    const bool sameRelease = offer.release == _offer.release;
    _offer = offer;
    _newVersion->setText(offer.release.displayVersion);
    _currentVersion->setText(offer.currentVersion);
    // Where the link leads is said before it is followed.
    _releaseNotes->setText(AppLocalization::translate("updateDialog.releaseNotes")
                               .arg(offer.release.releaseNotesUrl.host()));
    _releaseNotes->setVisible(!offer.release.releaseNotesUrl.isEmpty());
    if (sameRelease && (_stage == Stage::downloading || _stage == Stage::ready)) {
        return;
    }
    delete _download;
    showStage(Stage::offering);
}

void UpdateDialog::startDownload() {
    if (!_offer.installation) {
        return;
    }
    delete _download;
    _download = _offer.installation->download(_offer.release, this);
    connect(_download, &ReleaseDownload::progressed, this, &UpdateDialog::onProgress);
    connect(_download, &ReleaseDownload::finished, this, &UpdateDialog::onDownloadFinished);
    _downloadClock.start();
    showStage(Stage::downloading);
    _download->start();
}

void UpdateDialog::onProgress(qint64 received, qint64 total) {
    _progress->setValue(total > 0 ? static_cast<int>(received * progressSteps / total) : 0);
    // The average rate so far; after a second, so that the first burst does not promise too much.
    std::optional<qint64> secondsLeft;
    const qint64 elapsed = _downloadClock.isValid() ? _downloadClock.elapsed() : 0;
    if (elapsed >= 1000 && received > 0) {
        secondsLeft = (total - received) * elapsed / received / 1000;
    }
    _status->setText(progressText(received, total, secondsLeft));
}

void UpdateDialog::onDownloadFinished() {
    if (!_download) {
        return;
    }
    switch (_download->state()) {
        case ReleaseDownload::State::ready:
            showStage(Stage::ready);
            return;
        case ReleaseDownload::State::failed:
            break;
        case ReleaseDownload::State::idle:
        case ReleaseDownload::State::downloading:
        case ReleaseDownload::State::verifying:
            return;
    }
    const auto failure = _download->failure();
    _download->deleteLater();
    if (failure == ReleaseDownload::Failure::cancelled) {
        showStage(Stage::offering);
    } else {
        showStage(Stage::failed, failureText(failure));
    }
}

void UpdateDialog::install() {
    QString error;
    if (!_download || !_offer.installation || !_offer.installation->install(*_download, &error)) {
        showStage(Stage::failed, AppLocalization::translate("updateDialog.errors.notStarted"));
        return;
    }
    accept();
    // The program ends once the installer has its file: until then the file is held, so that
    // nobody can change what it runs. The download is the installer's now, not this offer's,
    // and outlives this window, which closes at once.
    ReleaseDownload* download = _download;
    _download = nullptr;
    download->setParent(nullptr);
    connect(download, &ReleaseDownload::handedOver, download, [download, quit = _quit] {
        download->deleteLater();
        if (quit) {
            quit();
        }
    });
}

void UpdateDialog::showStage(Stage stage, const QString& error) {
    _stage = stage;
    const View view = viewOf(stage, _offer.release.critical, _offer.installation != nullptr);
    _heading->setText(AppLocalization::translate(view.heading));
    const QString description = AppLocalization::translate(view.description);
    _description->setText(description);
    // A screen reader hears each stage and, above all, why a download failed.
    ui_kit::accessibility::announceName(_description, description);

    if (view.progressShown) {
        _tick.start();
        _progress->setValue(0);
        _status->setText(progressText(0, _offer.release.length, std::nullopt));
    } else {
        _tick.stop();
    }
    _progress->setVisible(view.progressShown);
    _status->setVisible(view.progressShown);
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
    if (!error.isEmpty()) {
        ui_kit::accessibility::announceName(_error, error);
        ui_kit::accessibility::announceAlert(_error);
    }

    _secondary->setLabel(AppLocalization::translate(view.secondary));
    _primary->setLabel(AppLocalization::translate(view.primary));
    _primary->setVisible(view.primaryShown);
    _primary->setEnabled(view.primaryEnabled);
    adjustSize();
}

void UpdateDialog::openInBrowser(const QUrl& url) {
    if (url.isEmpty()) {
        return;
    }
    if (!_openUrl || !_openUrl(url)) {
        qCWarning(lcUpdate).noquote()
            << "Could not open" << url.toDisplayString() << "in the browser";
    }
}

void UpdateDialog::keyPressEvent(QKeyEvent* event) {
    if (dialog::enterRunsPrimary(*event, *_primary)) {
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace velmo::core_ui
