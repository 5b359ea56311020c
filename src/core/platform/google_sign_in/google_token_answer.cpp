#include "core/platform/google_sign_in/google_token_answer.h"

#include "core/exception/format_exception.h"
#include "core/logging/log_redaction.h"
#include "core/utilities/json.h"
#include "core/utilities/jwt.h"

#include <QJsonObject>

#include <stdexcept>

namespace velmo::core {

using namespace Qt::StringLiterals;

GoogleAccount readGoogleTokenAnswer(QByteArrayView body) {
    QJsonObject tokens;
    try {
        tokens = parseJsonObject(body);
    } catch (const FormatException&) {
        throw std::runtime_error("Google sign-in: the token answer is not a JSON object");
    }
    const QString accessToken = tokens.value(u"access_token"_s).toString();
    if (accessToken.isEmpty()) {
        throw std::runtime_error("Google sign-in: the token answer has no access token");
    }
    GoogleAccount account;
    account.accessToken = accessToken;
    registerLogSecret(accessToken);
    if (const auto idToken = tokens.value(u"id_token"_s).toString(); !idToken.isEmpty()) {
        account.idToken = idToken;
        try {
            const auto claims = decodeJwtPayload(idToken);
            account.id = claims.value(u"sub"_s).toString();
            account.email = claims.value(u"email"_s).toString();
            account.displayName = claims.value(u"name"_s).toString();
            account.photoUrl = claims.value(u"picture"_s).toString();
        } catch (const std::invalid_argument&) {
            // The profile is a convenience; the access token is what sign-in needs.
        }
    }
    return account;
}

}  // namespace velmo::core
