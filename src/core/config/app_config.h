// The deployment configuration: built into the program from one file under deploy/.
#pragma once

#include <QByteArray>
#include <QString>

namespace velmo::core {

class AppConfig final {
public:
    // Base address of the backend's RPC server.
    QString backendBaseUrl;
    // Base address of the company's Keycloak server, without a trailing "/".
    QString keycloakBaseUrl;
    // Folder above the update feed; empty turns automatic updates off.
    QString updateFeedBaseUrl;
    // The release-signing public key (Ed25519, base64 of its 32 bytes, as Sparkle writes it): a
    // downloaded installer runs only when its signature checks against it. Required with a feed.
    QString updatePublicKey;
    // Secret of the confidential Keycloak client (a build setting; never logged or shown).
    QString keycloakClientSecret;
    // The company's Google OAuth client for installed applications.
    QString googleClientId;
    // Secret Google issues to installed-application clients; empty when the provider needs none.
    QString googleClientSecret;
    // Google's authorization and token endpoints (the stand-in's in the default build).
    QString googleAuthorizationEndpoint;
    QString googleTokenEndpoint;

    bool operator==(const AppConfig&) const = default;

    // The public half of the stand-in's release-signing key, whose private half is in the
    // repository: it must never check a distributed program's updates.
    static constexpr auto standInUpdatePublicKey = "HdmTMqA55Aef7GKbtqFqoi+1Y2MMOMJMHY4t58TPyTk=";

    // The development deployment: the stand-in's signing key, or a service on a loopback
    // address (where any user of the computer may listen first). Fine for the demo and the
    // tests; never for a program given to employees.
    [[nodiscard]] bool isDevelopment() const;
    // The reason isDevelopment() holds, naming the field; empty when it does not.
    [[nodiscard]] QString developmentReason() const;

    // The configuration this program was built with.
    [[nodiscard]] static AppConfig fromFlavor();
    // Parses a deployment file; throws std::invalid_argument naming the first bad field.
    [[nodiscard]] static AppConfig fromJson(const QByteArray& json);
};

}  // namespace velmo::core
