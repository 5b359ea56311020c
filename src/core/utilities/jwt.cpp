#include "core/utilities/jwt.h"

#include <QByteArray>
#include <QJsonDocument>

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
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw std::invalid_argument("Invalid token: payload is not a JSON object");
    }
    return document.object();
}

}  // namespace velmo::core
