// The date formats of the device table. Each formats the value's own fields: a value in UTC
// shows its UTC time, whatever the computer's time zone.
#pragma once

#include <QDateTime>
#include <QString>

namespace velmo::pages {

class DateFormatter final {
public:
    explicit DateFormatter(QString pattern) : _pattern(std::move(pattern)) {}

    [[nodiscard]] QString format(const QDateTime& value) const;
    [[nodiscard]] const QString& pattern() const { return _pattern; }

private:
    QString _pattern;
};

class DateTimeService final {
public:
    // "dd.MM.yyyy"
    [[nodiscard]] static const DateFormatter& dd_MM_yyyy();
    // "HH:mm  dd.MM.yyyy" (two spaces before the date)
    [[nodiscard]] static const DateFormatter& HH_mm_dd_MM_yyyy();
};

}  // namespace velmo::pages
