// One incoming frame of the streaming connection: a control message, or an object pushed to an
// endpoint.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velmo::rpc {

struct StreamFrame {
    // A frame with a "command" key, whatever else it holds; ignored apart from counting.
    bool isControl = false;
    QString endpoint;
    // The pushed object's text, class-tagged, for the endpoint's registry to read.
    QByteArray object;
};

// Throws FormatException for text that is not a JSON object, and for an endpoint message without
// an "endpoint" text or without an "object".
[[nodiscard]] StreamFrame decodeStreamFrame(QByteArrayView text);

}  // namespace velmo::rpc
