#include "core_ui/crash/crash_report_dialog.h"

#include "core/localization/app_localization.h"
#include "core_ui/dialog/dialog_parts.h"
#include "theme/app_theme.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmo::core_ui {

using namespace Qt::StringLiterals;
using core::AppLocalization;

CrashReportDialog::CrashReportDialog(QString report, QWidget* parent)
    : QDialog(parent), _report(std::move(report)) {
    const auto& colors = theme::colors();
    setObjectName(u"crashReportDialog"_s);
    setWindowTitle(AppLocalization::translate("crashReport.title"));
    setFixedWidth(520);
    dialog::paintAsPanel(this);

    auto* heading = dialog::makeLabel(AppLocalization::translate("crashReport.title"),
                                      theme::styles::heading, colors.primaryInterface(), this);
    heading->setObjectName(u"crashReportHeading"_s);
    heading->setWordWrap(true);
    auto* description = dialog::makeLabel(AppLocalization::translate("crashReport.description"),
                                          theme::styles::body, colors.secondaryInterface(), this);
    description->setWordWrap(true);

    // The report as the IT desk gets it, so the employee sees there is nothing private in it.
    auto* text = new QPlainTextEdit(_report, this);
    text->setObjectName(u"crashReportText"_s);
    text->setAccessibleName(AppLocalization::translate("crashReport.textName"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setFixedHeight(150);
    text->setStyleSheet(
        u"QPlainTextEdit { background: %1; color: %2; border: none;"
        u" border-radius: 8px; padding: 8px; }"_s.arg(colors.fill().name(),
                                                      colors.primaryInterface().name()));

    _status = dialog::makeLabel({}, theme::styles::body, colors.success(), this);
    _status->setObjectName(u"crashReportStatus"_s);

    auto* dismiss = dialog::makeButton(u"crashReportDismiss"_s,
                                       AppLocalization::translate("crashReport.dismiss"), this);
    dialog::styleSecondary(dismiss);
    connect(dismiss, &QPushButton::clicked, this, &QDialog::reject);
    _copy = dialog::makeButton(u"crashReportCopy"_s, AppLocalization::translate("crashReport.copy"),
                               this);
    _copy->setDefault(true);
    dialog::stylePrimary(_copy);
    connect(_copy, &QPushButton::clicked, this, &CrashReportDialog::copyReport);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addWidget(_status, 1);
    buttons->addWidget(dismiss);
    buttons->addWidget(_copy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(0);
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(description);
    layout->addSpacing(16);
    layout->addWidget(text);
    layout->addSpacing(20);
    layout->addLayout(buttons);
}

void CrashReportDialog::copyReport() {
    QGuiApplication::clipboard()->setText(_report);
    _status->setText(AppLocalization::translate("crashReport.copied"));
}

}  // namespace velmo::core_ui
