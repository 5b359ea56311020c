/*
 * Converts between the wire's JSON values and C++ types. The conversions from a value check its
 * JSON type first and report a mismatch through one shared exception, while text that is no
 * date-time or no base64 gives an empty optional instead. The read functions take the next value
 * from a streaming reader and hand it to the matching conversion, so both routes accept the same
 * input. The from functions produce the forms that the conversions read back.
 */
#include "rpc/codec.h"

#include "core/exception/format_exception.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace velmo::rpc::codec {

namespace {

// The default branch covers undefined, which is what member returns for an absent key, so the
// message then says "got nothing".
QString typeName(const core::JsonValue& value) {
    switch (value.type()) {
        case QCborValue::Integer:
            return u"integer"_s;
        case QCborValue::Double:
            return u"real number"_s;
        case QCborValue::String:
            return u"text"_s;
        case QCborValue::True:
        case QCborValue::False:
            return u"boolean"_s;
        case QCborValue::Array:
            return u"array"_s;
        case QCborValue::Map:
            return u"object"_s;
        case QCborValue::Null:
            return u"null"_s;
        default:
            return u"nothing"_s;
    }
}

// Being noreturn lets the callers go on after their check as if the type were proven.
[[noreturn]] void wrongType(QStringView expected, const core::JsonValue& value) {
    throw core::FormatException(u"Expected "_s + expected + u", got "_s + typeName(value));
}

}  // namespace

core::JsonObject asObject(const core::JsonValue& value, QStringView what) {
    if (!value.isMap()) {
        const QString expected = u"an object for "_s + what;
        wrongType(expected, value);
    }
    return value.toMap();
}

core::JsonArray asArray(const core::JsonValue& value, QStringView what) {
    if (!value.isArray()) {
        const QString expected = u"an array for "_s + what;
        wrongType(expected, value);
    }
    return value.toArray();
}

core::JsonValue member(const core::JsonObject& object, QLatin1StringView key) {
    return object.value(key);
}

void throwMissing(QLatin1StringView key) {
    throw core::FormatException(u"Required value \""_s + key + u"\" is missing or null"_s);
}

QString toText(const core::JsonValue& value) {
    if (!value.isString()) {
        wrongType(u"text", value);
    }
    return value.toString();
}

qint64 toInt(const core::JsonValue& value) {
    // 1.0 is a real, not an integer: the reader keeps the difference.
    if (!value.isInteger()) {
        wrongType(u"an integer", value);
    }
    return value.toInteger();
}

// Integers are accepted too, so 20 and 20.0 both give 20.0. Beyond 2 to the power of 53 an integer
// may be rounded, as a double cannot hold each one exactly.
double toReal(const core::JsonValue& value) {
    if (value.isInteger()) {
        return static_cast<double>(value.toInteger());
    }
    if (!value.isDouble()) {
        wrongType(u"a number", value);
    }
    return value.toDouble();
}

bool toBool(const core::JsonValue& value) {
    if (!value.isBool()) {
        wrongType(u"a boolean", value);
    }
    return value.toBool();
}

std::optional<DateTime> toDateTime(const core::JsonValue& value) {
    return DateTime::parse(toText(value));
}

std::optional<QByteArray> toBytes(const core::JsonValue& value) {
    const QString text = toText(value);
    static constexpr qsizetype prefix = 8;   // "decode('"
    static constexpr qsizetype suffix = 12;  // "', 'base64')"
    // At least 20 characters are needed to cut off both ends; exactly 20 leave an empty payload
    // and so an empty array, which differs from no value.
    if (text == u"null"_s || text.size() < prefix + suffix) {
        return std::nullopt;
    }
    // decode('AQID', 'base64') has 24 characters, so the 4 from offset 8 on remain, and AQID
    // decodes to the bytes 1, 2, 3. Without the abort option Qt would skip invalid characters and
    // return wrong bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.mid(prefix, text.size() - prefix - suffix).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return decoded.decoded;
}

// The wire carries whole milliseconds, so 1500 is one and a half seconds and 1500.0 is refused by
// toInt.
std::chrono::milliseconds toDuration(const core::JsonValue& value) {
    return std::chrono::milliseconds(toInt(value));
}

QUuid toUuid(const core::JsonValue& value) {
    // Takes versions 1 to 5 with the variant digit 8, 9, a or b, or the all-zero UUID. Checking
    // first matters because QUuid::fromString returns a null UUID for malformed text, which would
    // look like a valid all-zero one.
    static const QRegularExpression canonical(
        u"^(?:[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}|"
        "00000000-0000-0000-0000-000000000000)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString text = toText(value);
    if (!canonical.match(text).hasMatch()) {
        throw core::FormatException(u"Not a valid UUID"_s);
    }
    return QUuid::fromString(text);
}

qint64 toIndex(const core::JsonValue& value) {
    return toInt(value);
}

void enterObject(core::JsonReader& reader, QStringView what) {
    // For anything but an object the value is read whole just so that asObject can throw with its
    // type; reader.enterObject is then not reached.
    if (reader.peek() != core::JsonReader::Token::object) {
        (void)asObject(reader.readValue(), what);
    }
    reader.enterObject();
}

QString readText(core::JsonReader& reader) {
    // A string is taken straight from the reader without building a value; other types go through
    // toText for its exception.
    if (reader.peek() == core::JsonReader::Token::string) {
        return reader.readString();
    }
    return toText(reader.readValue());
}

qint64 readInt(core::JsonReader& reader) {
    return toInt(reader.readValue());
}

double readReal(core::JsonReader& reader) {
    return toReal(reader.readValue());
}

bool readBool(core::JsonReader& reader) {
    return toBool(reader.readValue());
}

std::optional<DateTime> readDateTime(core::JsonReader& reader) {
    return DateTime::parse(readText(reader));
}

std::optional<QByteArray> readBytes(core::JsonReader& reader) {
    return toBytes(reader.readValue());
}

std::chrono::milliseconds readDuration(core::JsonReader& reader) {
    return toDuration(reader.readValue());
}

QUuid readUuid(core::JsonReader& reader) {
    return toUuid(reader.readValue());
}

qint64 readIndex(core::JsonReader& reader) {
    return toIndex(reader.readValue());
}

core::JsonValue fromDateTime(const DateTime& value) {
    return core::JsonValue(value.toIso8601());
}

// The inverse of toBytes: the bytes 1, 2, 3 become decode('AQID', 'base64').
core::JsonValue fromBytes(const QByteArray& value) {
    return core::JsonValue(u"decode('"_s + QString::fromLatin1(value.toBase64()) +
                           u"', 'base64')"_s);
}

core::JsonValue fromDuration(std::chrono::milliseconds value) {
    return core::JsonValue(static_cast<qint64>(value.count()));
}

// Without braces, because the pattern in toUuid does not accept them.
core::JsonValue fromUuid(const QUuid& value) {
    return core::JsonValue(value.toString(QUuid::WithoutBraces));
}

}  // namespace velmo::rpc::codec
