/*
 * Builds JSON text by hand as UTF-8 bytes, so that key order and number format are fixed here. The
 * small functions each return one finished JSON value; array() and Object join such values without
 * escaping or checking them again. Plain text therefore has to pass through string() exactly once
 * before it is added. The exception bodies at the end are nested objects made from these same
 * pieces.
 */
#include "wire_json.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace velmo::devstack::wire {

QByteArray string(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text.toUtf8()) {
        // Bytes of non-ASCII characters are 0x80 and above, and negative where char is signed.
        // Compared as char they would fall below 0x20 and be escaped one by one, ruining the
        // UTF-8.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (u < 0x20) {
                    out += "\\u00" + QByteArray::number(u, 16).rightJustified(2, '0');
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// An absent text becomes a bare null, whereas a present but empty one becomes a pair of quotes.
QByteArray optionalString(const std::optional<QString>& text) {
    return text ? string(*text) : null();
}

QByteArray integer(qint64 value) {
    return QByteArray::number(value);
}

QByteArray boolean(bool value) {
    return value ? "true" : "false";
}

QByteArray null() {
    return "null";
}

// Converted to UTC first, since the Z is merely appended: 12:00 at +02:00 is written as
// 10:00:00.000Z.
QByteArray dateTime(const QDateTime& instant) {
    return string(instant.toTimeZone(QTimeZone::utc()).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) +
                  u'Z');
}

QByteArray array(const QList<QByteArray>& elements) {
    return '[' + elements.join(',') + ']';
}

// The key is escaped here but the value is taken as raw JSON. Keys are not compared, so adding one
// twice writes it twice.
Object& Object::add(const char* key, QByteArray rawValue) {
    _fields.append({string(QString::fromUtf8(key)), std::move(rawValue)});
    return *this;
}

QByteArray Object::json() const {
    QByteArray out = "{";
    for (qsizetype i = 0; i < _fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += _fields[i].first + ':' + _fields[i].second;
    }
    return out + '}';
}

QByteArray tagged(const QString& className, const QByteArray& data) {
    return Object().add("className", string(className)).add("data", data).json();
}

std::optional<ServerExceptionType> serverExceptionTypeFromName(const QString& name) {
    // The position in this list is cast to the enumeration, so both must keep the same order:
    // "deviceSessionNotCreated" is at 2. Matching is case-sensitive.
    static const QList<QString> names{u"userNotFound"_s, u"userAlreadyExists"_s,
                                      u"deviceSessionNotCreated"_s, u"deviceSessionNotFound"_s,
                                      u"internal"_s};
    const qsizetype index = names.indexOf(name);
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<ServerExceptionType>(index);
}

// The enumerator's index goes on the wire, so userAlreadyExists is sent as 1 and reordering the
// enumeration would change what clients receive.
QByteArray serverException(ServerExceptionType type, const QString& message) {
    return tagged(u"ServerException"_s, Object()
                                            .add("message", string(message))
                                            .add("errorType", integer(static_cast<int>(type)))
                                            .json());
}

QByteArray authExceptionTokenNotValid(const QString& message) {
    // AuthExceptionType has one value, tokenNotValid, at index 0.
    return tagged(u"authorization.AuthException"_s,
                  Object().add("message", string(message)).add("errorType", integer(0)).json());
}

}  // namespace velmo::devstack::wire
