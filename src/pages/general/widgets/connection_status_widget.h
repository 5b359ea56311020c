// The General page's headline: whether the backend is reachable, with a small loader while the
// program is trying to reach it.
#pragma once

#include <QWidget>

class QLabel;

namespace velmo::ui_kit {
class AppLoader;
}

namespace velmo::pages {

class ConnectionStatusWidget final : public QWidget {
    Q_OBJECT

public:
    explicit ConnectionStatusWidget(QWidget* parent = nullptr);
    void render(const QString& text, bool isLoading);

private:
    QLabel* _title;
    ui_kit::AppLoader* _loader;
};

}  // namespace velmo::pages
