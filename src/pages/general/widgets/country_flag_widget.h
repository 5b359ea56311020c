// A country's flag by ISO code, 30 × 20, with a thin frame; nothing for a code without a flag.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace velmo::pages {

class CountryFlagWidget final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize flagSize{30, 20};

    explicit CountryFlagWidget(QWidget* parent = nullptr);
    void setCountryCode(const QString& countryCode);
    [[nodiscard]] bool hasFlag() const { return !_flag.isNull(); }
    [[nodiscard]] QSize sizeHint() const override { return flagSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _countryCode;
    QPixmap _flag;
};

}  // namespace velmo::pages
