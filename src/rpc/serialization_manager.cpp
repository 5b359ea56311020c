#include "rpc/serialization_manager.h"

#include "core/utilities/log_text.h"
#include "rpc/codec.h"
#include "rpc/rpc_exceptions.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace velmo::rpc {

namespace {

template <class T, class Read>
std::any readBase(const JsonValue& data, bool optional, Read read) {
    if (optional) {
        return codec::isAbsent(data) ? std::optional<T>() : std::optional<T>(read(data));
    }
    if (codec::isAbsent(data)) {
        throw FormatException(u"Required value is null"_s);
    }
    return T(read(data));
}

template <class T>
std::any readNullable(const JsonValue& data, bool optional,
                      std::optional<T> (*read)(const JsonValue&)) {
    const std::optional<T> value = codec::isAbsent(data) ? std::nullopt : read(data);
    if (optional) {
        return value;
    }
    if (!value) {
        throw FormatException(u"Required value is absent"_s);
    }
    return *value;
}

// Class names from the wire reach failure texts and so the log: short, without control characters.
QString shortened(const QString& text) {
    return core::logSafe(text);
}

}  // namespace

std::any SerializationManager::deserializeBaseType(const JsonValue& data, QStringView type) {
    const bool optional = type.endsWith(u'?');
    const QStringView base = optional ? type.chopped(1) : type;
    if (base == u"String") {
        return readBase<QString>(data, optional, codec::toText);
    }
    if (base == u"int") {
        return readBase<qint64>(data, optional, codec::toInt);
    }
    if (base == u"double") {
        return readBase<double>(data, optional, codec::toReal);
    }
    if (base == u"bool") {
        return readBase<bool>(data, optional, codec::toBool);
    }
    if (base == u"Duration") {
        return readBase<std::chrono::milliseconds>(data, optional, codec::toDuration);
    }
    if (base == u"UuidValue") {
        return readBase<QUuid>(data, optional, codec::toUuid);
    }
    if (base == u"DateTime") {
        return readNullable<DateTime>(data, optional, codec::toDateTime);
    }
    if (base == u"ByteData") {
        return readNullable<QByteArray>(data, optional, codec::toBytes);
    }
    throw TypeNotFoundException(u"No deserialization found for type "_s +
                                shortened(type.toString()));
}

bool SerializationManager::isBaseClassName(QStringView name) {
    return name == u"int" || name == u"double" || name == u"String" || name == u"bool" ||
           name == u"DateTime" || name == u"ByteData" || name == u"Duration" ||
           name == u"UuidValue";
}

SerializationManager::ClassTagged SerializationManager::splitClassTagged(const JsonValue& object) {
    const JsonObject map = codec::asObject(object, u"a class-tagged object");
    const JsonValue name = map.value("className"_L1);
    if (!name.isString()) {
        throw FormatException(u"A class-tagged object needs a \"className\" text"_s);
    }
    return {name.toString(), map.value("data"_L1)};
}

JsonValue SerializationManager::withClassName(const JsonValue& object, const QString& name) {
    JsonObject map = object.toMap();
    map.insert("className"_L1, name);
    return map;
}

void SerializationManager::throwUnknownClassName(const QString& name) {
    throw FormatException(u"No deserialization found for type named "_s + shortened(name));
}

}  // namespace velmo::rpc
