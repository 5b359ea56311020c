// A contract package's registry: reads class-tagged objects ({"className", "data"}), as failure
// bodies and streamed messages carry them, into the object they name. The class is known only
// from the text, so a generated registry gives a std::variant of its protocol's classes; the
// client itself needs of it only the backend exception a failure body may hold.
#pragma once

#include "core/utilities/json.h"
#include "rpc/date_time.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUuid>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace velmo::rpc {

class SerializationManager {
public:
    virtual ~SerializationManager() = default;

    // The backend exception that the class-tagged object in `text` holds, ready to be thrown;
    // null for any other object. Throws FormatException for text that is not a class-tagged
    // object this registry can read.
    [[nodiscard]] virtual std::exception_ptr readBackendException(QByteArrayView text) const = 0;

    // Reads {"className": name, "data": value} at the reader, its members in any order, and hands
    // the name and the data to `readData`: a reader at the value, which `readData` must read
    // whole, or null when there is no "data". Throws FormatException when the object has no
    // "className" text.
    using DataReader = std::function<void(const QString& className, core::JsonReader* data)>;
    static void readClassTagged(core::JsonReader& reader, const DataReader& readData);

    // The data of class `name`, read by `read` (which gives a T, or for an enumeration a
    // std::optional<T> that is empty for an index without a value). Throws FormatException
    // "No <name> in this value" when the data is absent, null or reads as nothing.
    template <class T, class Read>
    [[nodiscard]] static T readRequiredData(core::JsonReader* data, QStringView name, Read&& read) {
        if (data != nullptr && !data->skipNull()) {
            if constexpr (std::is_same_v<std::invoke_result_t<Read&, core::JsonReader&>, T>) {
                return read(*data);
            } else if (std::optional<T> value = read(*data)) {
                return std::move(*value);
            }
        }
        throwNoValue(name);
    }

    // The base types every registry ends with: String, int, double, bool, DateTime, ByteData,
    // Duration, UuidValue; "int" reads its data as an integer, and so on.
    using BaseValue = std::variant<QString, qint64, double, bool, DateTime, QByteArray,
                                   std::chrono::milliseconds, QUuid>;
    [[nodiscard]] static bool isBaseClassName(QStringView name);
    // The data (null when absent) of base type `type`. Throws FormatException for another name
    // or for bad data.
    [[nodiscard]] static BaseValue readBaseValue(QStringView type, core::JsonReader* data);
    // The same as a `Message`, a variant that holds every base type.
    template <class Message>
    [[nodiscard]] static Message readBaseType(QStringView type, core::JsonReader* data) {
        return std::visit(
            [](auto&& value) {
                using T = std::decay_t<decltype(value)>;
                return Message(std::in_place_type<T>, std::forward<decltype(value)>(value));
            },
            readBaseValue(type, data));
    }

    [[noreturn]] static void throwUnknownClassName(const QString& name);
    [[noreturn]] static void throwNoValue(QStringView name);
};

}  // namespace velmo::rpc
