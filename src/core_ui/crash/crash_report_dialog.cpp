#include "core_ui/crash/crash_report_dialog.h"

#include "core/localization/app_localization.h"
#include "core_ui/dialog/dialog_parts.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "ui_kit/components/app_label.h"
#include "ui_kit/components/app_text_button.h"
#include "ui_kit/components/decorated_box.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmo::core_ui {

using namespace Qt::StringLiterals;
using core::AppLocalization;
using ui_kit::AppTextButton;
using ui_kit::makeLabel;

namespace {

// Six lines of the report: enough to see what it holds, the rest scrolls.
constexpr int reportHeight = 150;

}  // namespace

CrashReportDialog::CrashReportDialog(QString report, QWidget* parent)
    : QDialog(parent), _report(std::move(report)) {
    const auto& colors = theme::colors();
    setObjectName(u"crashReportDialog"_s);
    setWindowTitle(AppLocalization::translate("crashReport.title"));
    // Wider than the update window: the report's lines are long.
    setFixedWidth(520);
    dialog::paintAsPanel(this);

    auto* heading = makeLabel(AppLocalization::translate("crashReport.title"),
                              theme::styles::heading, colors.primaryInterface(), this);
    heading->setObjectName(u"crashReportHeading"_s);
    heading->setWordWrap(true);
    auto* description = makeLabel(AppLocalization::translate("crashReport.description"),
                                  theme::styles::body, colors.secondaryInterface(), this);
    description->setWordWrap(true);

    // The report as the IT desk gets it, so the employee sees there is nothing private in it.
    auto* box = new ui_kit::DecoratedBox({colors.fill(), {}, 0.0, theme::radii::medium}, this);
    auto* text = new QPlainTextEdit(_report, box);
    text->setObjectName(u"crashReportText"_s);
    text->setAccessibleName(AppLocalization::translate("crashReport.textName"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setFrameShape(QFrame::NoFrame);
    // The box paints the rounded background; the editor draws only the text on it.
    QPalette palette = text->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, colors.primaryInterface());
    text->setPalette(palette);
    text->viewport()->setAutoFillBackground(false);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(theme::spacing::xs, theme::spacing::xs, theme::spacing::xs,
                                  theme::spacing::xs);
    boxLayout->addWidget(text);
    box->setFixedHeight(reportHeight);

    _status = makeLabel({}, theme::styles::body, colors.success(), this);
    _status->setObjectName(u"crashReportStatus"_s);

    auto* dismiss = new AppTextButton(
        AppLocalization::translate("crashReport.dismiss"), [this] { reject(); }, this,
        AppTextButton::Emphasis::secondary);
    dismiss->setObjectName(u"crashReportDismiss"_s);
    _copy = new AppTextButton(
        AppLocalization::translate("crashReport.copy"), [this] { copyReport(); }, this);
    _copy->setObjectName(u"crashReportCopy"_s);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(theme::spacing::s);
    buttons->addWidget(_status, 1);
    buttons->addWidget(dismiss);
    buttons->addWidget(_copy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::sizes::dialogPadding);
    layout->setSpacing(0);
    layout->addWidget(heading);
    layout->addSpacing(theme::spacing::xs);
    layout->addWidget(description);
    layout->addSpacing(theme::spacing::m);
    layout->addWidget(box);
    layout->addSpacing(theme::spacing::l);
    layout->addLayout(buttons);
    // As tall as the wrapped texts need at the fixed width, no taller.
    setFixedHeight(layout->totalHeightForWidth(width()));
}

void CrashReportDialog::copyReport() {
    QGuiApplication::clipboard()->setText(_report);
    _status->setText(AppLocalization::translate("crashReport.copied"));
}

void CrashReportDialog::keyPressEvent(QKeyEvent* event) {
    if (dialog::enterRunsPrimary(*event, *_copy)) {
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace velmo::core_ui
