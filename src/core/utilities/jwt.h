// Reads the payload of a JSON Web Token (RFC 7519). Signatures are not checked: the tokens come
// straight from the issuer and only their claims are read.
#pragma once

#include <QJsonObject>
#include <QString>

namespace velmo::core {

// Throws std::invalid_argument unless the token has exactly three parts and its middle part is
// base64url (padding optional) of a JSON object that the strict reader accepts.
[[nodiscard]] QJsonObject decodeJwtPayload(const QString& token);

}  // namespace velmo::core
