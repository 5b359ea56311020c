// Fuzz target: the tokens the stand-in receives (Google access tokens, Keycloak tokens, backend
// access tokens). Any input must end in claims or in nothing; only a token signed with the key
// passes, so the input is also signed here to reach the header, payload and claim checks.
#include "fuzz_input.h"
#include "jwt.h"
#include "tokens.h"

#include <QMessageAuthenticationCode>

#include <cstdlib>

using namespace velmo;

namespace {

const QByteArray key(32, 'k');

void verifyAll(const devstack::Tokens& tokens, const QString& token) {
    (void)tokens.verifyGoogleAccess(token, QStringLiteral("velmo-desktop.apps.example.com"));
    (void)tokens.verifyKeycloak(token, QStringLiteral("Bearer"));
    (void)tokens.verifyKeycloak(token, QStringLiteral("Refresh"));
    (void)tokens.readBackendAccess(token);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    devstack::Tokens tokens(devstack::Jwt(key), 3600);
    tokens.setKeycloakIssuer(QStringLiteral("http://127.0.0.1:8788/auth/realms/corvane-group"));
    verifyAll(tokens, QString::fromUtf8(bytes));

    // The input as header and payload of a token signed with the key.
    const auto [header, payload] = fuzz::splitAtNewline(bytes);
    const QByteArray input = fuzz::base64Url(header) + '.' + fuzz::base64Url(payload);
    const QByteArray signature =
        QMessageAuthenticationCode::hash(input, key, QCryptographicHash::Sha256);
    const QString signedToken = QString::fromLatin1(input + '.' + fuzz::base64Url(signature));
    verifyAll(tokens, signedToken);
    // A token the stand-in signs itself always verifies.
    if (!devstack::Jwt(key).verify(devstack::Jwt(key).sign({{QStringLiteral("n"), 1}}))) {
        std::abort();
    }
    return 0;
}
