// Offered once after a crash: says Velmo closed unexpectedly, shows the report's text and copies
// it for the IT desk. The report itself stays in the log folder either way.
#pragma once

#include <QDialog>

class QLabel;

namespace velmo::ui_kit {
class AppTextButton;
}

namespace velmo::core_ui {

class CrashReportDialog final : public QDialog {
    Q_OBJECT

public:
    explicit CrashReportDialog(QString report, QWidget* parent = nullptr);

    [[nodiscard]] const QString& report() const { return _report; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void copyReport();

    QString _report;
    QLabel* _status;
    ui_kit::AppTextButton* _copy;
};

}  // namespace velmo::core_ui
