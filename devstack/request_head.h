// The head of an HTTP request as the body cap sees it, before the HTTP server buffers anything.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velmo::devstack {

struct RequestHead {
    // As sent when it is an upper-case token, else "?" (it is logged).
    QByteArray method;
    // The target's path, percent-encoded (it is logged).
    QString path;
    qint64 declaredLength = 0;  // Content-Length
    bool chunked = false;
    // The head with its blank line plus the declared body: what the request occupies in all.
    qint64 totalBytes = 0;
};

// Nothing until the head is complete (up to its blank line).
[[nodiscard]] std::optional<RequestHead> readRequestHead(QByteArrayView bytes);

}  // namespace velmo::devstack
