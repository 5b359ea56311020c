// Indeterminate circular loader in four sizes: an accent arc on a transparent track. Its
// animation runs only while the loader is visible.
#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace velmo::ui_kit {

enum class AppLoaderSize { big = 56, medium = 36, small = 22, extraSmall = 12 };

[[nodiscard]] constexpr int edgeLength(AppLoaderSize size) {
    return static_cast<int>(size);
}

class AppLoader final : public QWidget {
    Q_OBJECT

public:
    explicit AppLoader(AppLoaderSize size, QWidget* parent = nullptr);

    [[nodiscard]] AppLoaderSize loaderSize() const { return _size; }
    [[nodiscard]] qreal strokeWidth() const { return edgeLength(_size) / 10.0; }
    [[nodiscard]] bool isAnimating() const { return _spin.state() == QAbstractAnimation::Running; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AppLoaderSize _size;
    QVariantAnimation _spin;
};

}  // namespace velmo::ui_kit
