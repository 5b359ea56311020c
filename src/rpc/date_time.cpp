/*
 * Reads, writes and converts instants held as a signed count of microseconds since 1970 in UTC.
 * Parsing walks the text with a small cursor, turns the calendar date into a day number, adds the
 * time of day and subtracts the zone offset. Writing goes the other way and splits the count into
 * days and time within the day. Both directions rest on a pair of inverse calendar functions, and
 * floor division keeps instants before 1970 on the right day.
 */
#include "rpc/date_time.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace velmo::rpc {

namespace {

constexpr qint64 usPerSecond = 1'000'000;
constexpr qint64 usPerDay = 86'400 * usPerSecond;
// Keeps the microsecond count inside 64 bits.
constexpr int maxYear = 275000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    // Years start in March here, so January and February belong to the year before and the leap
    // day comes last, where it does not shift other months.
    y -= m <= 2 ? 1 : 0;
    // An era is 400 years or 146097 days, after which the calendar repeats. The subtraction of 399
    // rounds negative years down: year -1 is in era -1 with yoe 399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March. For 1 January the shifted month is 10, and (153 * 10 + 2) / 5 gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 gives 0.
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

struct Civil {
    qint64 year;
    unsigned month;
    unsigned day;
};

// Undoes daysFromCivil. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is month
// 1, day 1; the year 1969 is raised by one because January ends the March-based year.
constexpr Civil civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2 ? 1 : 0), m, d};
}

// Rounds towards minus infinity, where C++ division rounds towards zero: floorDiv(-1, 1000) is -1,
// not 0.
constexpr qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// A cursor over the text. At the end peek gives a null character, so take fails there for the
// characters parse asks for. A failed digits call may have moved the cursor, so the caller must
// give up.
class Reader {
public:
    explicit Reader(QStringView text) : _text(text) {}

    bool atEnd() const { return _pos >= _text.size(); }
    QChar peek() const { return atEnd() ? QChar() : _text[_pos]; }
    bool take(QChar c) {
        if (peek() == c) {
            ++_pos;
            return true;
        }
        return false;
    }
    // Exactly `count` digits.
    bool digits(int count, int& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            // isDigit also accepts digits of other scripts; the upper limit leaves only 0 to 9, on
            // which the subtraction below depends.
            if (atEnd() || !peek().isDigit() || peek().unicode() > '9') {
                return false;
            }
            value = value * 10 + (_text[_pos].unicode() - '0');
            ++_pos;
        }
        return true;
    }

private:
    QStringView _text;
    qsizetype _pos = 0;
};

}  // namespace

DateTime DateTime::fromQDateTime(const QDateTime& dateTime) {
    return DateTime(dateTime.toMSecsSinceEpoch() * 1000);
}

// Does not check its fields, unlike parse: month and day must be real ones, and hour 24 simply
// carries into the next day.
DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second,
                       int microsecond) {
    const qint64 days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return DateTime(days * usPerDay + ((hour * 60LL + minute) * 60 + second) * usPerSecond +
                    microsecond);
}

std::optional<DateTime> DateTime::parse(QStringView text) {
    Reader r(text.trimmed());
    int sign = 1;
    int year = 0;
    // A signed year has exactly six digits and an unsigned one four, the same forms toIso8601
    // writes.
    if (r.take(u'+')) {
        if (!r.digits(6, year)) {
            return std::nullopt;
        }
    } else if (r.take(u'-')) {
        sign = -1;
        if (!r.digits(6, year)) {
            return std::nullopt;
        }
    } else if (!r.digits(4, year)) {
        return std::nullopt;
    }
    year *= sign;
    // 275000 years are about 8.7e18 microseconds, below the 64-bit limit of about 9.2e18.
    if (year < -maxYear || year > maxYear) {
        return std::nullopt;
    }
    int month = 0;
    int day = 0;
    if (!r.take(u'-') || !r.digits(2, month) || !r.take(u'-') || !r.digits(2, day)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    qint64 micro = 0;
    bool hasZone = false;
    qint64 offsetMinutes = 0;
    if (!r.atEnd()) {
        if (!(r.take(u'T') || r.take(u't') || r.take(u' '))) {
            return std::nullopt;
        }
        if (!r.digits(2, hour)) {
            return std::nullopt;
        }
        // The colon is optional between hours and minutes, but seconds need theirs: 1020 is read,
        // 102030 is not.
        r.take(u':');
        if (!r.digits(2, minute)) {
            return std::nullopt;
        }
        if (r.take(u':')) {
            if (!r.digits(2, second)) {
                return std::nullopt;
            }
            if (r.take(u'.') || r.take(u',')) {
                int digitsRead = 0;
                int digit = 0;
                while (!r.atEnd() && r.peek().unicode() >= '0' && r.peek().unicode() <= '9') {
                    r.digits(1, digit);
                    // Digits past the sixth are read but cut off, not rounded: .1234567 gives
                    // 123456. Shorter fractions are filled up below, so .5 gives 500000.
                    if (digitsRead < 6) {
                        micro = micro * 10 + digit;
                    }
                    ++digitsRead;
                }
                if (digitsRead == 0) {
                    return std::nullopt;
                }
                for (int i = digitsRead; i < 6; ++i) {
                    micro *= 10;
                }
            }
        }
        // 24:00 is allowed only as the exact end of a day and becomes midnight of the next one.
        if (hour > 24 || minute > 59 || second > 59 ||
            (hour == 24 && (minute || second || micro))) {
            return std::nullopt;
        }
        if (r.take(u'Z') || r.take(u'z')) {
            hasZone = true;
        } else if (r.peek() == u'+' || r.peek() == u'-') {
            const int offsetSign = r.peek() == u'+' ? 1 : -1;
            r.take(r.peek());
            int oh = 0;
            int om = 0;
            if (!r.digits(2, oh)) {
                return std::nullopt;
            }
            r.take(u':');
            if (!r.atEnd() && !r.digits(2, om)) {
                return std::nullopt;
            }
            if (oh > 23 || om > 59) {
                return std::nullopt;
            }
            hasZone = true;
            // +05:30 gives 330 minutes, which are subtracted later: 10:00+05:30 is 04:30 UTC.
            offsetMinutes = offsetSign * (oh * 60LL + om);
        }
        if (!r.atEnd()) {
            return std::nullopt;
        }
    }
    const qint64 days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Refuse dates that do not exist (2023-02-30) rather than rolling them over.
    const Civil check = civilFromDays(days);
    if (check.month != static_cast<unsigned>(month) || check.day != static_cast<unsigned>(day)) {
        return std::nullopt;
    }
    qint64 us = days * usPerDay + ((hour * 60LL + minute) * 60 + second) * usPerSecond + micro;
    if (hasZone) {
        us -= offsetMinutes * 60 * usPerSecond;
    } else {
        // No zone designator: local time of this computer.
        const QDateTime local(QDate(year, month, day), QTime(0, 0), Qt::LocalTime);
        const qint64 offset = local.isValid() ? local.offsetFromUtc() : 0;
        us -= offset * usPerSecond;
    }
    // The offset can carry the instant past the last year read; such an instant could not be
    // written and read back.
    const qint64 utcYear = civilFromDays(floorDiv(us, usPerDay)).year;
    if (utcYear < -maxYear || utcYear > maxYear) {
        return std::nullopt;
    }
    return DateTime(us);
}

QDateTime DateTime::toQDateTime() const {
    // QDateTime holds milliseconds, so the rest is dropped towards the past: -1 microsecond
    // becomes -1 millisecond.
    return QDateTime::fromMSecsSinceEpoch(floorDiv(_us, 1000), QTimeZone::utc());
}

QString DateTime::toIso8601() const {
    // With floor division inDay is never negative. For -1 microsecond, days is -1 and inDay
    // 86399999999, written as 1969-12-31T23:59:59.999999Z.
    const qint64 days = floorDiv(_us, usPerDay);
    const qint64 inDay = _us - days * usPerDay;
    const Civil civil = civilFromDays(days);
    const qint64 secondsOfDay = inDay / usPerSecond;
    const qint64 micro = inDay % usPerSecond;
    QString year;
    if (civil.year >= 0 && civil.year <= 9999) {
        year = u"%1"_s.arg(civil.year, 4, 10, QLatin1Char('0'));
    } else {
        year = (civil.year < 0 ? u"-"_s : u"+"_s) +
               u"%1"_s.arg(civil.year < 0 ? -civil.year : civil.year, 6, 10, QLatin1Char('0'));
    }
    // Whole milliseconds take three digits, so 123000 is written 123 and 0 is written 000; 123456
    // needs all six.
    const QString fraction = micro % 1000 == 0 ? u"%1"_s.arg(micro / 1000, 3, 10, QLatin1Char('0'))
                                               : u"%1"_s.arg(micro, 6, 10, QLatin1Char('0'));
    return year + u"-%1-%2T%3:%4:%5.%6Z"_s.arg(civil.month, 2, 10, QLatin1Char('0'))
                      .arg(civil.day, 2, 10, QLatin1Char('0'))
                      .arg(secondsOfDay / 3600, 2, 10, QLatin1Char('0'))
                      .arg(secondsOfDay / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(secondsOfDay % 60, 2, 10, QLatin1Char('0'))
                      .arg(fraction);
}

}  // namespace velmo::rpc
