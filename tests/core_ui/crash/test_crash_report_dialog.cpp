// The offer after a crash: its words and the report as the IT desk gets it, "Copy report" puts
// exactly that text on the clipboard and says so, dismissing closes it; both reachable by
// keyboard and named for screen readers. VELMO_SHOT=<file.png> saves a picture of it.
#include "core/localization/app_localization.h"
#include "core_ui/crash/crash_report_dialog.h"
#include "theme/app_theme.h"
#include "ui_kit/components/app_text_button.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace velmo;
using namespace velmo::core_ui;
using namespace Qt::StringLiterals;

namespace {

const QString report =
    u"Velmo 1.4.0 (build 27) ended with a crash on Linux\n"
    u"Time: 2026-12-17T13:14:57Z\nProcess: 4242\nSignal: 11 SIGSEGV (invalid memory access)\n"
    u"Address: 0x10\nBacktrace:\n/opt/velmo/velmo(+0x1a2b3c)[0x55d0c0a1b3c]\n"_s;

}  // namespace

class TestCrashReportDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        theme::installTheme(*qApp);
        core::AppLocalization::initialize();
    }

    void showsTheReportAndCopiesIt() {
        QGuiApplication::clipboard()->clear();
        CrashReportDialog dialog(report);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), u"Velmo closed unexpectedly last time"_s);
        QCOMPARE(dialog.findChild<QLabel*>(u"crashReportHeading"_s)->text(), dialog.windowTitle());
        QCOMPARE(dialog.findChild<QPlainTextEdit*>(u"crashReportText"_s)->toPlainText(), report);
        QVERIFY(dialog.findChild<QPlainTextEdit*>(u"crashReportText"_s)->isReadOnly());

        auto* copy = dialog.findChild<ui_kit::AppTextButton*>(u"crashReportCopy"_s);
        auto* dismiss = dialog.findChild<ui_kit::AppTextButton*>(u"crashReportDismiss"_s);
        QCOMPARE(copy->accessibleName(), u"Copy report"_s);
        QCOMPARE(dismiss->accessibleName(), u"Dismiss"_s);
        auto* status = dialog.findChild<QLabel*>(u"crashReportStatus"_s);
        QVERIFY(status->text().isEmpty());

        QTest::keyClick(&dialog, Qt::Key_Return);  // Enter copies
        QCOMPARE(QGuiApplication::clipboard()->text(), report);
        QCOMPARE(status->text(), u"Copied to the clipboard"_s);
        QVERIFY(dialog.isVisible());  // copying leaves the choice to dismiss

        if (const QString shot = qEnvironmentVariable("VELMO_SHOT"); !shot.isEmpty()) {
            QVERIFY(dialog.grab().save(shot));
        }

        QSignalSpy rejected(&dialog, &QDialog::rejected);
        dismiss->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dismiss, Qt::Key_Space);
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(TestCrashReportDialog)
#include "test_crash_report_dialog.moc"
