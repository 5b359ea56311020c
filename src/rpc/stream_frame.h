// One incoming frame of the streaming connection: a control message, or an object pushed to an
// endpoint.
#pragma once

#include "rpc/serialization_manager.h"

#include <QByteArrayView>
#include <QString>

#include <any>

namespace velmo::rpc {

struct StreamFrame {
    // A frame with a "command" key, whatever else it holds; ignored apart from counting.
    bool isControl = false;
    QString endpoint;
    std::any object;
};

// Throws FormatException for text that is not a JSON object, an endpoint message without an
// "endpoint" text, or an "object" the registry cannot read.
[[nodiscard]] StreamFrame decodeStreamFrame(QByteArrayView text,
                                            const SerializationManager& registry);

}  // namespace velmo::rpc
