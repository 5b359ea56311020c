// An instant in UTC with microsecond precision: the wire writes six fractional digits when the
// microseconds are not zero, which QDateTime cannot hold.
#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

namespace velmo::rpc {

class DateTime final {
public:
    constexpr DateTime() = default;
    static constexpr DateTime fromMicrosecondsSinceEpoch(qint64 us) { return DateTime(us); }
    static DateTime fromQDateTime(const QDateTime& dateTime);
    // Year, month, day, hour, minute, second, microsecond, all in UTC.
    static DateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int microsecond = 0);

    // Any ISO 8601 date-time text ("2024-05-01T10:20:30.123456Z", "+02:00" offsets, a space for
    // "T", no zone meaning local time, date only); nothing when the text is not one.
    static std::optional<DateTime> parse(QStringView text);

    [[nodiscard]] constexpr qint64 microsecondsSinceEpoch() const { return _us; }
    [[nodiscard]] QDateTime toQDateTime() const;
    // "2024-05-01T10:20:30.123Z", or six fractional digits when the microseconds are not zero.
    [[nodiscard]] QString toIso8601() const;

    constexpr auto operator<=>(const DateTime&) const = default;

private:
    explicit constexpr DateTime(qint64 us) : _us(us) {}
    qint64 _us = 0;
};

}  // namespace velmo::rpc
