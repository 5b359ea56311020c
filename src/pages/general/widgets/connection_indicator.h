// The large round indicator of the General page: a white disc whose ring colour sums up the
// connection, the connection icon and, below it, the internet caption or a loader.
#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace velmo::ui_kit {
class AppLoader;
}

namespace velmo::pages {

class ConnectionIndicator final : public QWidget {
    Q_OBJECT

public:
    static constexpr int diameter = 280;
    static constexpr int ringWidth = 10;

    explicit ConnectionIndicator(QWidget* parent = nullptr);
    void render(const QColor& ringColor, const QString& caption, bool isLoading);

    [[nodiscard]] QColor ringColor() const { return _ringColor; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QRectF discRect() const;
    void placeChildren();

    QColor _ringColor;
    QLabel* _caption;
    ui_kit::AppLoader* _loader;
};

}  // namespace velmo::pages
