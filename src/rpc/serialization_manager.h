// A contract package's registry: turns class-tagged objects ({"className", "data"}), as failure
// bodies and streamed messages carry them, into the object they name. The type is only known at
// run time, so results are type-erased in std::any; call results have typed decoders instead.
#pragma once

#include "core/utilities/json.h"

#include <QString>

#include <any>
#include <exception>

namespace velmo::rpc {

class SerializationManager {
public:
    virtual ~SerializationManager() = default;

    // Throws FormatException "No deserialization found for type named <name>" for unknown names.
    [[nodiscard]] virtual std::any deserializeByClassName(const core::JsonValue& object) const = 0;
    // The backend exception held in `value`, ready to be thrown; null for any other value.
    [[nodiscard]] virtual std::exception_ptr asBackendException(const std::any& value) const = 0;

    // The base types every registry ends with: String, int, double, bool, DateTime, ByteData,
    // Duration, UuidValue. Throws FormatException for another name or for bad data.
    [[nodiscard]] static std::any deserializeBaseType(const core::JsonValue& data,
                                                      QStringView type);
    // The class names of the base types; "int" reads data as an integer, and so on.
    [[nodiscard]] static bool isBaseClassName(QStringView name);

    // Splits {"className", "data"}; throws FormatException when `object` is not one.
    struct ClassTagged {
        QString className;
        core::JsonValue data;
    };
    [[nodiscard]] static ClassTagged splitClassTagged(const core::JsonValue& object);
    // {"className": name, "data": data}
    [[nodiscard]] static core::JsonValue withClassName(const core::JsonValue& object,
                                                       const QString& name);
    [[noreturn]] static void throwUnknownClassName(const QString& name);
};

}  // namespace velmo::rpc
