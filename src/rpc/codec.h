// The wire's value encodings, used by the generated contract classes in both directions.
// Readers throw FormatException.
#pragma once

#include "core/utilities/json.h"
#include "rpc/date_time.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

namespace velmo::rpc::codec {

// The object, or a FormatException naming `what`.
[[nodiscard]] core::JsonObject asObject(const core::JsonValue& value, QStringView what);
[[nodiscard]] core::JsonArray asArray(const core::JsonValue& value, QStringView what);

// Member `key`; undefined when missing.
[[nodiscard]] core::JsonValue member(const core::JsonObject& object, QLatin1StringView key);

// Fails because a required value is absent.
[[noreturn]] void throwMissing(QLatin1StringView key);

// One value, already read whole.
[[nodiscard]] QString toText(const core::JsonValue& value);
[[nodiscard]] qint64 toInt(const core::JsonValue& value);
[[nodiscard]] double toReal(const core::JsonValue& value);
[[nodiscard]] bool toBool(const core::JsonValue& value);
// Nothing for text that is not a date-time.
[[nodiscard]] std::optional<DateTime> toDateTime(const core::JsonValue& value);
// Nothing for "null" or text that is not the wire's base64 form.
[[nodiscard]] std::optional<QByteArray> toBytes(const core::JsonValue& value);
[[nodiscard]] std::chrono::milliseconds toDuration(const core::JsonValue& value);
[[nodiscard]] QUuid toUuid(const core::JsonValue& value);
// An enumeration index: must be a JSON integer.
[[nodiscard]] qint64 toIndex(const core::JsonValue& value);

[[nodiscard]] core::JsonValue fromDateTime(const DateTime& value);
[[nodiscard]] core::JsonValue fromBytes(const QByteArray& value);
[[nodiscard]] core::JsonValue fromDuration(std::chrono::milliseconds value);
[[nodiscard]] core::JsonValue fromUuid(const QUuid& value);

template <class T, class F>
[[nodiscard]] core::JsonValue fromOptional(const std::optional<T>& value, F&& encode) {
    return value ? core::JsonValue(encode(*value)) : core::JsonValue(nullptr);
}

// The value at the reader, which moves past it; a null is the caller's to handle. Each reads as
// its counterpart above.
void enterObject(core::JsonReader& reader, QStringView what);
[[nodiscard]] QString readText(core::JsonReader& reader);
[[nodiscard]] qint64 readInt(core::JsonReader& reader);
[[nodiscard]] double readReal(core::JsonReader& reader);
[[nodiscard]] bool readBool(core::JsonReader& reader);
[[nodiscard]] std::optional<DateTime> readDateTime(core::JsonReader& reader);
[[nodiscard]] std::optional<QByteArray> readBytes(core::JsonReader& reader);
[[nodiscard]] std::chrono::milliseconds readDuration(core::JsonReader& reader);
[[nodiscard]] QUuid readUuid(core::JsonReader& reader);
[[nodiscard]] qint64 readIndex(core::JsonReader& reader);

template <class T, class F>
[[nodiscard]] QList<T> readList(core::JsonReader& reader, F&& readElement) {
    if (reader.peek() != core::JsonReader::Token::array) {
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
[[nodiscard]] core::JsonValue writeList(const QList<T>& list, F&& writeElement) {
    core::JsonArray array;
    for (const T& element : list) {
        array.append(writeElement(element));
    }
    return array;
}

}  // namespace velmo::rpc::codec
