#include "pages/my_devices/widgets/date_time_service.h"

#include <QLocale>

namespace velmo::pages {

using namespace Qt::StringLiterals;

QString DateFormatter::format(const QDateTime& value) const {
    // QDateTime formats in its own time spec; the C locale keeps digits and separators fixed.
    return QLocale::c().toString(value, _pattern);
}

const DateFormatter& DateTimeService::dd_MM_yyyy() {
    static const DateFormatter formatter(u"dd.MM.yyyy"_s);
    return formatter;
}

const DateFormatter& DateTimeService::HH_mm_dd_MM_yyyy() {
    static const DateFormatter formatter(u"HH:mm  dd.MM.yyyy"_s);
    return formatter;
}

}  // namespace velmo::pages
