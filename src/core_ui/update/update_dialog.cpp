#include "core_ui/update/update_dialog.h"

#include "core/localization/app_localization.h"
#include "core/logging/log_categories.h"
#include "core_ui/dialog/dialog_parts.h"
#include "theme/app_theme.h"
#include "theme/text_styles.h"
#include "ui_kit/accessibility/accessibility.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo::core_ui {

using namespace Qt::StringLiterals;
using core::AppLocalization;
using dialog::makeButton;
using dialog::makeLabel;
using dialog::stylePrimary;
using dialog::styleSecondary;
using update::ReleaseDownload;

namespace {

QString failureText(ReleaseDownload::Failure failure) {
    switch (failure) {
        case ReleaseDownload::Failure::notSigned:
            return AppLocalization::translate("updateDialog.errors.notSigned");
        case ReleaseDownload::Failure::unreachable:
            return AppLocalization::translate("updateDialog.errors.unreachable");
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
    setFixedWidth(460);
    dialog::paintAsPanel(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(0);

    _heading = makeLabel({}, theme::styles::heading, colors.primaryInterface(), this);
    _heading->setObjectName(u"updateHeading"_s);
    _heading->setWordWrap(true);
    _description = makeLabel({}, theme::styles::body, colors.secondaryInterface(), this);
    _description->setObjectName(u"updateDescription"_s);
    _description->setWordWrap(true);

    // The two versions side by side on a soft card.
    auto* card = new QFrame(this);
    card->setObjectName(u"updateVersions"_s);
    card->setStyleSheet(
        u"#updateVersions { background: %1; border-radius: 10px; }"_s.arg(colors.fill().name()));
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(6);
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

    _releaseNotes = makeButton(u"releaseNotesLink"_s,
                               AppLocalization::translate("updateDialog.releaseNotes"), this);
    _releaseNotes->setFlat(true);
    _releaseNotes->setStyleSheet(
        u"QPushButton { color: %1; border: none; padding: 0; text-align: left; }"
        u"QPushButton:hover { text-decoration: underline; }"_s.arg(colors.link().name()));
    connect(_releaseNotes, &QPushButton::clicked, this,
            [this] { openInBrowser(_offer.release.releaseNotesUrl); });

    // Download progress: a slim bar and the bytes with the time left beneath it.
    _progress = new QProgressBar(this);
    _progress->setObjectName(u"updateProgress"_s);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(8);
    _progress->setAccessibleName(AppLocalization::translate("updateDialog.downloading"));
    _progress->setStyleSheet(
        u"QProgressBar { background: %1; border: none; border-radius: 4px; }"
        u"QProgressBar::chunk { background: %2; border-radius: 4px; }"_s.arg(
            colors.divider().name(), colors.accent().name()));
    _status = makeLabel({}, theme::styles::body, colors.secondaryInterface(), this);
    _status->setObjectName(u"updateStatus"_s);
    _status->setWordWrap(true);
    _error = makeLabel({}, theme::styles::body, colors.accent(), this);
    _error->setObjectName(u"updateError"_s);
    _error->setWordWrap(true);

    _secondary = makeButton(u"laterButton"_s, {}, this);
    styleSecondary(_secondary);
    connect(_secondary, &QPushButton::clicked, this, [this] {
        if (_stage == Stage::downloading && _download) {
            _download->cancel();
        } else {
            reject();
        }
    });
    _primary = makeButton(u"installButton"_s, {}, this);
    _primary->setDefault(true);
    stylePrimary(_primary);
    connect(_primary, &QPushButton::clicked, this, [this] {
        if (_stage == Stage::ready) {
            install();
        } else {
            startDownload();
        }
    });

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(_secondary);
    buttons->addWidget(_primary);

    layout->addWidget(_heading);
    layout->addSpacing(8);
    layout->addWidget(_description);
    layout->addSpacing(18);
    layout->addWidget(card);
    layout->addSpacing(14);
    layout->addWidget(_releaseNotes, 0, Qt::AlignLeft);
    layout->addSpacing(16);
    layout->addWidget(_progress);
    layout->addSpacing(8);
    layout->addWidget(_status);
    layout->addWidget(_error);
    layout->addSpacing(20);
    layout->addLayout(buttons);

    _tick.setInterval(1000);
    connect(&_tick, &QTimer::timeout, this, [this] {
        if (_download) {
            onProgress(_download->received(), _download->total());
        }
    });

    showStage(Stage::offering);
}

void UpdateDialog::setOffer(const update::UpdateOffer& offer) {
    const bool sameRelease = offer.release == _offer.release;
    _offer = offer;
    _newVersion->setText(offer.release.displayVersion);
    _currentVersion->setText(offer.currentVersion);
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
    _progress->setRange(0, 1000);
    _progress->setValue(total > 0 ? static_cast<int>(received * 1000 / total) : 0);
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
    if (_quit) {
        _quit();
    }
}

void UpdateDialog::showStage(Stage stage, const QString& error) {
    _stage = stage;
    const bool critical = _offer.release.critical;
    _heading->setText(AppLocalization::translate(critical ? "updateDialog.criticalHeading"
                                                          : "updateDialog.heading"));
    QString description;
    switch (stage) {
        case Stage::offering:
        case Stage::failed:
            description = AppLocalization::translate(critical ? "updateDialog.criticalDescription"
                                                              : "updateDialog.description");
            break;
        case Stage::downloading:
            description = AppLocalization::translate("updateDialog.downloading");
            break;
        case Stage::ready:
            description = AppLocalization::translate("updateDialog.ready");
            break;
    }
    _description->setText(description);
    // A screen reader hears each stage and, above all, why a download failed.
    ui_kit::accessibility::announceName(_description, description);

    if (stage == Stage::downloading) {
        _tick.start();
    } else {
        _tick.stop();
    }
    _progress->setVisible(stage == Stage::downloading);
    _status->setVisible(stage == Stage::downloading);
    if (stage == Stage::downloading) {
        _progress->setRange(0, 1000);
        _progress->setValue(0);
        _status->setText(progressText(0, _offer.release.length, std::nullopt));
    }
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
    if (!error.isEmpty()) {
        ui_kit::accessibility::announceName(_error, error);
        ui_kit::accessibility::announceAlert(_error);
    }

    _secondary->setText(AppLocalization::translate(
        stage == Stage::downloading ? "updateDialog.cancel" : "updateDialog.later"));
    _primary->setVisible(stage != Stage::downloading);
    _primary->setEnabled(_offer.installation != nullptr);
    const char* primary = "updateDialog.install";
    if (stage == Stage::ready) {
        primary = "updateDialog.installAndRestart";
    } else if (stage == Stage::failed) {
        primary = "updateDialog.tryAgain";
    }
    _primary->setText(AppLocalization::translate(primary));
    for (auto* button : {_secondary, _primary}) {
        button->setAccessibleName(button->text());
    }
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

}  // namespace velmo::core_ui
