/*
 * Looks for the end of the head in the bytes received so far, then takes from it the body length,
 * the chunked flag, the method and the path, and works out the size of the whole request.
 */
#include "request_head.h"

#include <QList>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace velmo::devstack {

std::optional<RequestHead> readRequestHead(QByteArrayView bytes) {
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return std::nullopt;
    }
    RequestHead head;
    const QList<QByteArray> lines = bytes.first(headEnd).toByteArray().split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed().toLower();
        if (line.startsWith("content-length:")) {
            head.declaredLength = line.mid(15).trimmed().toLongLong();
        } else if (line.startsWith("transfer-encoding:") && line.contains("chunked")) {
            head.chunked = true;
        }
    }
    // Read from the untouched line, since the loop's copies are lower-cased. "GET /a?b=1 HTTP/1.1"
    // gives the path "/a"; the query is dropped.
    const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
    if (parts.size() > 1) {
        head.path = QUrl(QString::fromLatin1(parts.at(1))).path(QUrl::FullyEncoded);
    }
    head.method = parts.value(0);
    const bool token = !head.method.isEmpty() && head.method.size() <= 16 &&
                       std::all_of(head.method.cbegin(), head.method.cend(),
                                   [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!token) {
        head.method = "?";
    }
    // A declared length near the largest number would overflow the sum: it saturates (such a
    // request is refused and cut off anyway).
    const qint64 headBytes = headEnd + 4;
    // With the blank line at offset 96 the head takes 100 bytes, and 50 declared bytes make 150.
    // Subtracting from the limit avoids the overflow that adding first could cause.
    head.totalBytes = head.declaredLength > std::numeric_limits<qint64>::max() - headBytes
                          ? std::numeric_limits<qint64>::max()
                          : headBytes + head.declaredLength;
    return head;
}

}  // namespace velmo::devstack
