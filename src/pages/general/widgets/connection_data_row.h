// One row of the connection card: a title and its value side by side (3 : 5), the value wrapping
// within its area, or the undefined text when there is none; an optional flag after the value.
#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace velmo::pages {

class CountryFlagWidget;
class UndefinedText;

class ConnectionDataRow final : public QWidget {
    Q_OBJECT

public:
    ConnectionDataRow(const QString& title, const QString& name, QWidget* parent = nullptr);
    void render(const std::optional<QString>& value,
                const std::optional<QString>& countryCode = std::nullopt);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateWrap();

    QWidget* _valueArea;
    QLabel* _title;
    QLabel* _value;
    UndefinedText* _undefined;
    CountryFlagWidget* _flag;
};

}  // namespace velmo::pages
