#include "rpc/serialization_manager.h"

#include "core/exception/format_exception.h"
#include "core/logging/log_text.h"
#include "rpc/codec.h"

#include <optional>
#include <string_view>

using namespace Qt::StringLiterals;

namespace velmo::rpc {

namespace {

bool isAbsent(core::JsonReader* data) {
    return data == nullptr || data->skipNull();
}

template <class T>
T readRequired(core::JsonReader* data, T (*read)(core::JsonReader&)) {
    if (isAbsent(data)) {
        throw core::FormatException(u"Required value is null"_s);
    }
    return read(*data);
}

template <class T>
T readRequiredNullable(core::JsonReader* data, std::optional<T> (*read)(core::JsonReader&)) {
    const std::optional<T> value = isAbsent(data) ? std::nullopt : read(*data);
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

void SerializationManager::readClassTagged(core::JsonReader& reader, const DataReader& readData) {
    codec::enterObject(reader, u"a class-tagged object");
    std::optional<QString> className;
    bool dataRead = false;
    // Data met before the class name, to be read once the name is known.
    std::optional<QByteArrayView> laterData;
    while (reader.nextMember()) {
        const std::string_view key = reader.key();
        if (key == "className" && reader.peek() == core::JsonReader::Token::string) {
            className = reader.readString();
        } else if (key == "data" && className) {
            readData(*className, &reader);
            dataRead = true;
        } else if (key == "data") {
            laterData = reader.readRaw();
        } else {
            reader.skipValue();
        }
    }
    if (!className) {
        throw core::FormatException(u"A class-tagged object needs a \"className\" text"_s);
    }
    if (dataRead) {
        return;
    }
    if (!laterData) {
        readData(*className, nullptr);
        return;
    }
    core::JsonReader data(*laterData);
    readData(*className, &data);
    data.finish();
}

SerializationManager::BaseValue SerializationManager::readBaseValue(QStringView type,
                                                                    core::JsonReader* data) {
    if (type == u"String") {
        return readRequired<QString>(data, codec::readText);
    }
    if (type == u"int") {
        return readRequired<qint64>(data, codec::readInt);
    }
    if (type == u"double") {
        return readRequired<double>(data, codec::readReal);
    }
    if (type == u"bool") {
        return readRequired<bool>(data, codec::readBool);
    }
    if (type == u"Duration") {
        return readRequired<std::chrono::milliseconds>(data, codec::readDuration);
    }
    if (type == u"UuidValue") {
        return readRequired<QUuid>(data, codec::readUuid);
    }
    if (type == u"DateTime") {
        return readRequiredNullable<DateTime>(data, codec::readDateTime);
    }
    if (type == u"ByteData") {
        return readRequiredNullable<QByteArray>(data, codec::readBytes);
    }
    throwUnknownClassName(type.toString());
}

bool SerializationManager::isBaseClassName(QStringView name) {
    return name == u"int" || name == u"double" || name == u"String" || name == u"bool" ||
           name == u"DateTime" || name == u"ByteData" || name == u"Duration" ||
           name == u"UuidValue";
}

void SerializationManager::throwUnknownClassName(const QString& name) {
    throw core::FormatException(u"No deserialization found for type named "_s + shortened(name));
}

void SerializationManager::throwNoValue(QStringView name) {
    throw core::FormatException(u"No "_s + name + u" in this value"_s);
}

}  // namespace velmo::rpc
