// Offered once after a crash: says Velmo closed unexpectedly, shows the report's text and copies
// it for the IT desk. The report itself stays in the log folder either way.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmo::core_ui {

class CrashReportDialog final : public QDialog {
    Q_OBJECT

public:
    explicit CrashReportDialog(QString report, QWidget* parent = nullptr);

    [[nodiscard]] const QString& report() const { return _report; }

private:
    void copyReport();

    QString _report;
    QLabel* _status;
    QPushButton* _copy;
};

}  // namespace velmo::core_ui
