// The wire's value encodings, used by the generated contract classes in both directions.
// Readers throw FormatException; an optional reader gives nothing for null or a missing key.
#pragma once

#include "rpc/date_time.h"
#include "rpc/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

namespace velmo::rpc::codec {

[[nodiscard]] bool isAbsent(const JsonValue& value);

// The object, or a FormatException naming `what`.
[[nodiscard]] JsonObject asObject(const JsonValue& value, QStringView what);
[[nodiscard]] JsonArray asArray(const JsonValue& value, QStringView what);

// Member `key`; undefined when missing.
[[nodiscard]] JsonValue member(const JsonObject& object, QLatin1StringView key);

// Fails because a required value is absent.
[[noreturn]] void throwMissing(QLatin1StringView key);

[[nodiscard]] QString toText(const JsonValue& value);
[[nodiscard]] qint64 toInt(const JsonValue& value);
[[nodiscard]] double toReal(const JsonValue& value);
[[nodiscard]] bool toBool(const JsonValue& value);
[[nodiscard]] std::optional<DateTime> toDateTime(const JsonValue& value);  // unparsable: nothing
[[nodiscard]] std::optional<QByteArray> toBytes(const JsonValue& value);   // "null"/bad: nothing
[[nodiscard]] std::chrono::milliseconds toDuration(const JsonValue& value);
[[nodiscard]] QUuid toUuid(const JsonValue& value);
// An enumeration index: must be a JSON integer.
[[nodiscard]] qint64 toIndex(const JsonValue& value);

[[nodiscard]] JsonValue fromDateTime(const DateTime& value);
[[nodiscard]] JsonValue fromBytes(const QByteArray& value);
[[nodiscard]] JsonValue fromDuration(std::chrono::milliseconds value);
[[nodiscard]] JsonValue fromUuid(const QUuid& value);

template <class T, class F>
[[nodiscard]] JsonValue fromOptional(const std::optional<T>& value, F&& encode) {
    return value ? JsonValue(encode(*value)) : JsonValue(nullptr);
}

// The same readers straight from JSON text, for the value at the reader; a null is the caller's
// to handle. Each fails on the same values as its counterpart above.
void enterObject(JsonReader& reader, QStringView what);
[[nodiscard]] QString readText(JsonReader& reader);
[[nodiscard]] qint64 readInt(JsonReader& reader);
[[nodiscard]] double readReal(JsonReader& reader);
[[nodiscard]] bool readBool(JsonReader& reader);
[[nodiscard]] std::optional<DateTime> readDateTime(JsonReader& reader);
[[nodiscard]] std::optional<QByteArray> readBytes(JsonReader& reader);
[[nodiscard]] std::chrono::milliseconds readDuration(JsonReader& reader);
[[nodiscard]] QUuid readUuid(JsonReader& reader);
[[nodiscard]] qint64 readIndex(JsonReader& reader);

template <class T, class F>
[[nodiscard]] QList<T> readList(JsonReader& reader, F&& readElement) {
    if (reader.peek() != JsonReader::Token::array) {
        (void)asArray(reader.readValue(), u"a list");
    }
    QList<T> list;
    reader.enterArray();
    while (reader.nextElement()) {
        list.append(readElement(reader));
    }
    return list;
}

template <class T, class F>
[[nodiscard]] QList<T> readList(const JsonValue& value, F&& readElement) {
    const JsonArray array = asArray(value, u"a list");
    QList<T> list;
    list.reserve(array.size());
    for (const auto& element : array) {
        list.append(readElement(element));
    }
    return list;
}

template <class T, class F>
[[nodiscard]] JsonValue writeList(const QList<T>& list, F&& writeElement) {
    JsonArray array;
    for (const T& element : list) {
        array.append(writeElement(element));
    }
    return array;
}

}  // namespace velmo::rpc::codec
