#include "rpc/stream_frame.h"

#include "rpc/codec.h"
#include "rpc/rpc_exceptions.h"

using namespace Qt::StringLiterals;

namespace velmo::rpc {

StreamFrame decodeStreamFrame(QByteArrayView text, const SerializationManager& registry) {
    const JsonObject object = codec::asObject(parseJson(text), u"a frame");
    if (object.contains("command"_L1)) {
        return {true, {}, {}};
    }
    const JsonValue endpoint = object.value("endpoint"_L1);
    if (!endpoint.isString()) {
        throw FormatException(u"A pushed message needs an \"endpoint\" text"_s);
    }
    return {false, endpoint.toString(), registry.deserializeByClassName(object.value("object"_L1))};
}

}  // namespace velmo::rpc
