#include "core/utilities/jwt.h"

#include "core/exception/format_exception.h"
#include "core/utilities/json.h"

#include <QByteArray>

#include <stdexcept>

namespace velmo::core {

QJsonObject decodeJwtPayload(const QString& token) {
    const auto parts = token.split(u'.');
    if (parts.size() != 3) {
        throw std::invalid_argument("Invalid token: expected three parts");
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        parts.at(1).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || parts.at(1).isEmpty()) {
        throw std::invalid_argument("Invalid token: payload is not base64url");
    }
    try {
        return parseJsonObject(*decoded);
    } catch (const FormatException&) {
        throw std::invalid_argument("Invalid token: payload is not a JSON object");
    }
}

}  // namespace velmo::core
