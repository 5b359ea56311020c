#include "rpc/codec.h"

#include "rpc/rpc_exceptions.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace velmo::rpc::codec {

namespace {

QString typeName(const JsonValue& value) {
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

[[noreturn]] void wrongType(QStringView expected, const JsonValue& value) {
    throw FormatException(u"Expected "_s + expected + u", got "_s + typeName(value));
}

}  // namespace

bool isAbsent(const JsonValue& value) {
    return value.isNull() || value.isUndefined();
}

JsonObject asObject(const JsonValue& value, QStringView what) {
    if (!value.isMap()) {
        const QString expected = u"an object for "_s + what;
        wrongType(expected, value);
    }
    return value.toMap();
}

JsonArray asArray(const JsonValue& value, QStringView what) {
    if (!value.isArray()) {
        const QString expected = u"an array for "_s + what;
        wrongType(expected, value);
    }
    return value.toArray();
}

JsonValue member(const JsonObject& object, QLatin1StringView key) {
    return object.value(key);
}

void throwMissing(QLatin1StringView key) {
    throw FormatException(u"Required value \""_s + key + u"\" is missing or null"_s);
}

QString toText(const JsonValue& value) {
    if (!value.isString()) {
        wrongType(u"text", value);
    }
    return value.toString();
}

qint64 toInt(const JsonValue& value) {
    // 1.0 is a real, not an integer: the reader keeps the difference.
    if (!value.isInteger()) {
        wrongType(u"an integer", value);
    }
    return value.toInteger();
}

double toReal(const JsonValue& value) {
    if (value.isInteger()) {
        return static_cast<double>(value.toInteger());
    }
    if (!value.isDouble()) {
        wrongType(u"a number", value);
    }
    return value.toDouble();
}

bool toBool(const JsonValue& value) {
    if (!value.isBool()) {
        wrongType(u"a boolean", value);
    }
    return value.toBool();
}

std::optional<DateTime> toDateTime(const JsonValue& value) {
    return DateTime::parse(toText(value));
}

std::optional<QByteArray> toBytes(const JsonValue& value) {
    const QString text = toText(value);
    static constexpr qsizetype prefix = 8;   // "decode('"
    static constexpr qsizetype suffix = 12;  // "', 'base64')"
    if (text == u"null"_s || text.size() < prefix + suffix) {
        return std::nullopt;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(text.mid(prefix, text.size() - prefix - suffix).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return decoded.decoded;
}

std::chrono::milliseconds toDuration(const JsonValue& value) {
    return std::chrono::milliseconds(toInt(value));
}

QUuid toUuid(const JsonValue& value) {
    static const QRegularExpression canonical(
        u"^(?:[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}|"
        "00000000-0000-0000-0000-000000000000)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString text = toText(value);
    if (!canonical.match(text).hasMatch()) {
        throw FormatException(u"Not a valid UUID"_s);
    }
    return QUuid::fromString(text);
}

qint64 toIndex(const JsonValue& value) {
    return toInt(value);
}

void enterObject(JsonReader& reader, QStringView what) {
    if (reader.peek() != JsonReader::Token::object) {
        (void)asObject(reader.readValue(), what);
    }
    reader.enterObject();
}

QString readText(JsonReader& reader) {
    if (reader.peek() == JsonReader::Token::string) {
        return reader.readString();
    }
    return toText(reader.readValue());
}

qint64 readInt(JsonReader& reader) {
    return toInt(reader.readValue());
}

double readReal(JsonReader& reader) {
    return toReal(reader.readValue());
}

bool readBool(JsonReader& reader) {
    return toBool(reader.readValue());
}

std::optional<DateTime> readDateTime(JsonReader& reader) {
    return DateTime::parse(readText(reader));
}

std::optional<QByteArray> readBytes(JsonReader& reader) {
    return toBytes(reader.readValue());
}

std::chrono::milliseconds readDuration(JsonReader& reader) {
    return toDuration(reader.readValue());
}

QUuid readUuid(JsonReader& reader) {
    return toUuid(reader.readValue());
}

qint64 readIndex(JsonReader& reader) {
    return toIndex(reader.readValue());
}

JsonValue fromDateTime(const DateTime& value) {
    return JsonValue(value.toIso8601());
}

JsonValue fromBytes(const QByteArray& value) {
    return JsonValue(u"decode('"_s + QString::fromLatin1(value.toBase64()) + u"', 'base64')"_s);
}

JsonValue fromDuration(std::chrono::milliseconds value) {
    return JsonValue(static_cast<qint64>(value.count()));
}

JsonValue fromUuid(const QUuid& value) {
    return JsonValue(value.toString(QUuid::WithoutBraces));
}

}  // namespace velmo::rpc::codec
