#include "rpc/stream_frame.h"

#include "core/exception/format_exception.h"
#include "rpc/codec.h"

using namespace Qt::StringLiterals;

namespace velmo::rpc {

StreamFrame decodeStreamFrame(QByteArrayView text, const SerializationManager& registry) {
    const core::JsonObject object = codec::asObject(core::parseJson(text), u"a frame");
    if (object.contains("command"_L1)) {
        return {true, {}, {}};
    }
    const core::JsonValue endpoint = object.value("endpoint"_L1);
    if (!endpoint.isString()) {
        throw core::FormatException(u"A pushed message needs an \"endpoint\" text"_s);
    }
    return {false, endpoint.toString(), registry.deserializeByClassName(object.value("object"_L1))};
}

}  // namespace velmo::rpc
