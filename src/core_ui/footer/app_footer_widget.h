// The footer under every page: the program's version at the start, the support item at the end.
#pragma once

#include <QWidget>

class QLabel;

namespace velmo::core_ui {

class AppFooterWidget final : public QWidget {
    Q_OBJECT

public:
    explicit AppFooterWidget(QWidget* parent = nullptr);

    // Shows "version (build)" beside the version label.
    void setVersion(const QString& version, const QString& buildNumber);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _versionValue;
};

}  // namespace velmo::core_ui
