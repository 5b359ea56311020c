#include "core_ui/update/update_dialog.h"

#include "core/localization/app_localization.h"
#include "theme/app_theme.h"
#include "theme/text_styles.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo::core_ui {

using namespace Qt::StringLiterals;
using core::AppLocalization;

namespace {

QLabel* makeLabel(const QString& text, const theme::TextStyle& style, const QColor& color,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QPushButton* makeButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::styles::textButtonLabel.font());
    return button;
}

}  // namespace

UpdateDialog::UpdateDialog(UrlOpener openUrl, QWidget* parent)
    : QDialog(parent), _openUrl(std::move(openUrl)) {
    const auto& colors = theme::colors();
    setObjectName(u"updateDialog"_s);
    setWindowTitle(AppLocalization::translate("updateDialog.title"));
    setFixedWidth(440);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors.primary());
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(0);

    auto* heading = makeLabel(AppLocalization::translate("updateDialog.heading"),
                              theme::styles::heading, colors.primaryInterface(), this);
    heading->setWordWrap(true);
    auto* description = makeLabel(AppLocalization::translate("updateDialog.description"),
                                  theme::styles::body, colors.secondaryInterface(), this);
    description->setWordWrap(true);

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
            [this] { openInBrowser(_release.releaseNotesUrl); });

    auto* later =
        makeButton(u"laterButton"_s, AppLocalization::translate("updateDialog.later"), this);
    later->setStyleSheet(
        u"QPushButton { color: %1; background: %2; border: 1px solid %3;"
        u" border-radius: 8px; padding: 9px 20px; }"
        u"QPushButton:hover { background: %4; }"_s.arg(
            colors.primaryInterface().name(), colors.primary().name(), colors.border().name(),
            colors.fill().name()));
    connect(later, &QPushButton::clicked, this, &QDialog::reject);

    auto* download =
        makeButton(u"downloadButton"_s, AppLocalization::translate("updateDialog.download"), this);
    download->setDefault(true);
    download->setStyleSheet(
        u"QPushButton { color: %1; background: %2; border: none;"
        u" border-radius: 8px; padding: 10px 22px; }"
        u"QPushButton:hover { background: %3; }"_s.arg(
            colors.primary().name(), colors.accent().name(), colors.accent().darker(110).name()));
    connect(download, &QPushButton::clicked, this, [this] {
        openInBrowser(_release.downloadUrl);
        accept();
    });

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(later);
    buttons->addWidget(download);

    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(description);
    layout->addSpacing(18);
    layout->addWidget(card);
    layout->addSpacing(14);
    layout->addWidget(_releaseNotes, 0, Qt::AlignLeft);
    layout->addSpacing(24);
    layout->addLayout(buttons);
}

void UpdateDialog::setRelease(const core::AppcastRelease& release, const QString& currentVersion) {
    _release = release;
    _newVersion->setText(release.displayVersion);
    _currentVersion->setText(currentVersion);
    _releaseNotes->setVisible(!release.releaseNotesUrl.isEmpty());
}

void UpdateDialog::openInBrowser(const QUrl& url) {
    if (url.isEmpty()) {
        return;
    }
    if (!_openUrl || !_openUrl(url)) {
        qWarning().noquote() << "Could not open" << url.toDisplayString() << "in the browser";
    }
}

}  // namespace velmo::core_ui
