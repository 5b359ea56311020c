// Fuzz target: the token answers of Keycloak (token exchange and refresh) and of Google (code
// exchange, with the profile read from its ID token). Any input must end in tokens or in the
// reader's own error.
#include "core/exception/format_exception.h"
#include "core/platform/google_sign_in/google_token_answer.h"
#include "core/utilities/json.h"
#include "data/keycloak/keycloak_session.h"
#include "fuzz_input.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    // The HTTP core hands Keycloak's reader the answer's JSON object, read strictly.
    try {
        (void)data::KeycloakSession::fromJson(core::parseJsonObject(bytes));
    } catch (const core::FormatException&) {
    } catch (const std::invalid_argument&) {
    }
    try {
        (void)core::readGoogleTokenAnswer(bytes);
    } catch (const std::runtime_error&) {
    }
    // The input as the payload of Google's ID token, where the profile is read.
    const QJsonObject answer{{QStringLiteral("access_token"), QStringLiteral("ya29.a")},
                             {QStringLiteral("id_token"), fuzz::tokenWithPayload(bytes)}};
    (void)core::readGoogleTokenAnswer(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    return 0;
}
