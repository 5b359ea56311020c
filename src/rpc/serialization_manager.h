// A contract package's registry: turns decoded JSON values into typed values by type name
// ("UserDevice", "UserDevice?", "List<UserDevice>", "DateTime") and class-tagged objects
// ({"className", "data"}) into the object they name. Results are type-erased in std::any.
#pragma once

#include "rpc/json.h"

#include <QString>

#include <any>
#include <exception>

namespace velmo::rpc {

class SerializationManager {
public:
    virtual ~SerializationManager() = default;

    // Throws TypeNotFoundException "No deserialization found for type <type>" when neither this
    // registry nor the ones it hands on to know the type, FormatException when the data is bad.
    [[nodiscard]] virtual std::any deserialize(const JsonValue& data, QStringView type) const = 0;
    // Throws FormatException "No deserialization found for type named <name>" for unknown names.
    [[nodiscard]] virtual std::any deserializeByClassName(const JsonValue& object) const = 0;
    // The backend exception held in `value`, ready to be thrown; null for any other value.
    [[nodiscard]] virtual std::exception_ptr asBackendException(const std::any& value) const = 0;

    // The base types every registry ends with: String, int, double, bool, DateTime, ByteData,
    // Duration, UuidValue, each optional with a trailing "?".
    [[nodiscard]] static std::any deserializeBaseType(const JsonValue& data, QStringView type);
    // The class names of the base types; "int" reads data as an integer, and so on.
    [[nodiscard]] static bool isBaseClassName(QStringView name);

    // Splits {"className", "data"}; throws FormatException when `object` is not one.
    struct ClassTagged {
        QString className;
        JsonValue data;
    };
    [[nodiscard]] static ClassTagged splitClassTagged(const JsonValue& object);
    // {"className": name, "data": data}
    [[nodiscard]] static JsonValue withClassName(const JsonValue& object, const QString& name);
    [[noreturn]] static void throwUnknownClassName(const QString& name);
};

}  // namespace velmo::rpc
