/*
 * Decodes base64 text and accepts the result only when no character was invalid and the byte count
 * equals the size asked for.
 */
#include "core/utilities/base64.h"

namespace velmo::core {

std::optional<QByteArray> decodeBase64Exactly(const QString& base64, qsizetype size) {
    const auto decoded = QByteArray::fromBase64Encoding(
        base64.trimmed().toLatin1(),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size) {
        return std::nullopt;
    }
    return decoded.decoded;
}

}  // namespace velmo::core
