#include "rpc/stream_frame.h"

#include "core/exception/format_exception.h"
#include "core/utilities/json.h"
#include "rpc/codec.h"

#include <optional>
#include <string_view>

using namespace Qt::StringLiterals;

namespace velmo::rpc {

StreamFrame decodeStreamFrame(QByteArrayView text) {
    core::JsonReader reader(text);
    codec::enterObject(reader, u"a frame");
    StreamFrame frame;
    std::optional<QString> endpoint;
    std::optional<QByteArrayView> object;
    while (reader.nextMember()) {
        const std::string_view key = reader.key();
        if (key == "command") {
            frame.isControl = true;
            reader.skipValue();
        } else if (key == "endpoint" && reader.peek() == core::JsonReader::Token::string) {
            endpoint = reader.readString();
        } else if (key == "object") {
            object = reader.readRaw();
        } else {
            reader.skipValue();
        }
    }
    reader.finish();
    if (frame.isControl) {
        return frame;
    }
    if (!endpoint) {
        throw core::FormatException(u"A pushed message needs an \"endpoint\" text"_s);
    }
    if (!object) {
        throw core::FormatException(u"A pushed message needs an \"object\""_s);
    }
    frame.endpoint = *endpoint;
    frame.object = object->toByteArray();
    return frame;
}

}  // namespace velmo::rpc
