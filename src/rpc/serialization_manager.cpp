#include "rpc/serialization_manager.h"

#include "core/exception/format_exception.h"
#include "core/utilities/log_text.h"
#include "rpc/codec.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace velmo::rpc {

namespace {

template <class T, class Read>
T readRequired(const core::JsonValue& data, Read read) {
    if (codec::isAbsent(data)) {
        throw core::FormatException(u"Required value is null"_s);
    }
    return T(read(data));
}

template <class T>
T readRequiredNullable(const core::JsonValue& data,
                       std::optional<T> (*read)(const core::JsonValue&)) {
    const std::optional<T> value = codec::isAbsent(data) ? std::nullopt : read(data);
    if (!value) {
        throw core::FormatException(u"Required value is absent"_s);
    }
    return *value;
}

// Class names from the wire reach failure texts and so the log: short, without control characters.
QString shortened(const QString& text) {
    return core::logSafe(text);
}

}  // namespace

std::any SerializationManager::deserializeBaseType(const core::JsonValue& data, QStringView type) {
    if (type == u"String") {
        return readRequired<QString>(data, codec::toText);
    }
    if (type == u"int") {
        return readRequired<qint64>(data, codec::toInt);
    }
    if (type == u"double") {
        return readRequired<double>(data, codec::toReal);
    }
    if (type == u"bool") {
        return readRequired<bool>(data, codec::toBool);
    }
    if (type == u"Duration") {
        return readRequired<std::chrono::milliseconds>(data, codec::toDuration);
    }
    if (type == u"UuidValue") {
        return readRequired<QUuid>(data, codec::toUuid);
    }
    if (type == u"DateTime") {
        return readRequiredNullable<DateTime>(data, codec::toDateTime);
    }
    if (type == u"ByteData") {
        return readRequiredNullable<QByteArray>(data, codec::toBytes);
    }
    throwUnknownClassName(type.toString());
}

bool SerializationManager::isBaseClassName(QStringView name) {
    return name == u"int" || name == u"double" || name == u"String" || name == u"bool" ||
           name == u"DateTime" || name == u"ByteData" || name == u"Duration" ||
           name == u"UuidValue";
}

SerializationManager::ClassTagged SerializationManager::splitClassTagged(
    const core::JsonValue& object) {
    const core::JsonObject map = codec::asObject(object, u"a class-tagged object");
    const core::JsonValue name = map.value("className"_L1);
    if (!name.isString()) {
        throw core::FormatException(u"A class-tagged object needs a \"className\" text"_s);
    }
    return {name.toString(), map.value("data"_L1)};
}

core::JsonValue SerializationManager::withClassName(const core::JsonValue& object,
                                                    const QString& name) {
    core::JsonObject map = object.toMap();
    map.insert("className"_L1, name);
    return map;
}

void SerializationManager::throwUnknownClassName(const QString& name) {
    throw core::FormatException(u"No deserialization found for type named "_s + shortened(name));
}

}  // namespace velmo::rpc
