#include "core/config/app_config.h"

#include "core/exception/format_exception.h"
#include "core/logging/log_redaction.h"
#include "core/network/url_policy.h"
#include "core/utilities/base64.h"
#include "core/utilities/json.h"

#include <QFile>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString& reason) {
    throw std::invalid_argument(QString(u"Deployment configuration: "_s + reason).toStdString());
}

QString text(const QJsonObject& object, const QString& field, bool required) {
    const auto value = object.value(field);
    if (value.isUndefined() || value.isNull()) {
        if (required) {
            fail(u"missing field \""_s + field + u'"');
        }
        return {};
    }
    if (!value.isString()) {
        fail(u"field \""_s + field + u"\" must be a text"_s);
    }
    return value.toString();
}

// Tokens and the Keycloak client secret travel to these addresses: a typo must not send them in
// the clear.
void checkUrl(const QString& value, const QString& field, bool allowEmpty) {
    if (value.isEmpty() && allowEmpty) {
        return;
    }
    if (const auto problem = webUrlProblem(QUrl(value, QUrl::StrictMode))) {
        fail(u"field \""_s + field + u"\" "_s + *problem);
    }
}

// OAuth client identifiers and secrets: letters, digits, ".", "-" and "_". A template's
// "<placeholder>" is not one.
bool isClientText(const QString& value) {
    return !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' || c == u'_';
    });
}

bool isGoogleHost(const QString& host) {
    const QString name = host.toLower();
    return name == u"google.com"_s || name.endsWith(u".google.com"_s) ||
           name == u"googleapis.com"_s || name.endsWith(u".googleapis.com"_s);
}

}  // namespace

AppConfig AppConfig::fromJson(const QByteArray& json) {
    // Notepad on older Windows saves UTF-8 with a byte order mark in front: an IT desk editing
    // the file there still gets a file that reads.
    const QByteArrayView utf8Mark("\xEF\xBB\xBF");
    const QByteArrayView unmarked =
        json.startsWith(utf8Mark) ? QByteArrayView(json).sliced(utf8Mark.size()) : json;
    JsonValue document;
    try {
        document = parseJson(unmarked);
    } catch (const FormatException& error) {
        // Where the text goes wrong, never the text: the file holds secrets.
        fail(u"not a JSON object ("_s + error.message() + u')');
    }
    if (!document.isMap()) {
        fail(u"not a JSON object"_s);
    }
    const QJsonObject object = document.toMap().toJsonObject();

    AppConfig config;
    config.backendBaseUrl = text(object, u"backendBaseUrl"_s, true);
    config.keycloakBaseUrl = text(object, u"keycloakBaseUrl"_s, true);
    config.updateFeedBaseUrl = text(object, u"updateFeedBaseUrl"_s, false);
    config.updatePublicKey = text(object, u"updatePublicKey"_s, false);
    config.keycloakClientSecret = text(object, u"keycloakClientSecret"_s, true);
    config.googleClientId = text(object, u"googleClientId"_s, true);
    config.googleClientSecret = text(object, u"googleClientSecret"_s, false);
    config.googleAuthorizationEndpoint = text(object, u"googleAuthorizationEndpoint"_s, true);
    config.googleTokenEndpoint = text(object, u"googleTokenEndpoint"_s, true);
    registerLastingLogSecret(config.keycloakClientSecret);
    registerLastingLogSecret(config.googleClientSecret);

    checkUrl(config.backendBaseUrl, u"backendBaseUrl"_s, false);
    checkUrl(config.keycloakBaseUrl, u"keycloakBaseUrl"_s, false);
    checkUrl(config.updateFeedBaseUrl, u"updateFeedBaseUrl"_s, true);
    checkUrl(config.googleAuthorizationEndpoint, u"googleAuthorizationEndpoint"_s, false);
    checkUrl(config.googleTokenEndpoint, u"googleTokenEndpoint"_s, false);
    // An update that cannot be checked must not be installable: a feed comes with its key.
    if (!config.updateFeedBaseUrl.isEmpty() && config.updatePublicKey.isEmpty()) {
        fail(u"field \"updatePublicKey\" is required with an update feed"_s);
    }
    if (!config.updatePublicKey.isEmpty() &&
        !decodeBase64Exactly(config.updatePublicKey, ed25519PublicKeySize)) {
        fail(u"field \"updatePublicKey\" is not a base64 Ed25519 public key"_s);
    }
    if (config.keycloakBaseUrl.endsWith(u'/')) {
        fail(u"field \"keycloakBaseUrl\" must not end with \"/\""_s);
    }
    // The value itself is never echoed: it is a secret.
    if (config.keycloakClientSecret.size() != 36 ||
        QUuid::fromString(config.keycloakClientSecret).isNull()) {
        fail(u"field \"keycloakClientSecret\" must be a hyphenated UUID"_s);
    }
    if (!isClientText(config.googleClientId)) {
        fail(u"field \"googleClientId\" is not a client identifier"_s);
    }
    if (!config.googleClientSecret.isEmpty() && !isClientText(config.googleClientSecret)) {
        fail(u"field \"googleClientSecret\" is not a client secret"_s);
    }
    // Google's desktop clients must present their secret when trading the code for tokens.
    if (config.googleClientSecret.isEmpty() &&
        (isGoogleHost(QUrl(config.googleAuthorizationEndpoint).host()) ||
         isGoogleHost(QUrl(config.googleTokenEndpoint).host()))) {
        fail(u"field \"googleClientSecret\" is required with Google's own endpoints"_s);
    }
    return config;
}

QString AppConfig::developmentReason() const {
    if (updatePublicKey.trimmed() == QLatin1StringView(standInUpdatePublicKey)) {
        return u"field \"updatePublicKey\" is the stand-in's release-signing key"_s;
    }
    const std::pair<const char*, const QString*> addresses[] = {
        {"backendBaseUrl", &backendBaseUrl},
        {"keycloakBaseUrl", &keycloakBaseUrl},
        {"updateFeedBaseUrl", &updateFeedBaseUrl},
        {"googleAuthorizationEndpoint", &googleAuthorizationEndpoint},
        {"googleTokenEndpoint", &googleTokenEndpoint}};
    for (const auto& [name, address] : addresses) {
        const QString host = QUrl(*address).host();
        if (!host.isEmpty() &&
            (isLoopbackAddress(host) || host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)) {
            return u"field \"%1\" is a loopback address"_s.arg(QLatin1StringView(name));
        }
    }
    return {};
}

bool AppConfig::isDevelopment() const {
    return !developmentReason().isEmpty();
}

AppConfig AppConfig::fromFlavor() {
    QFile file(QStringLiteral(":/velmo/deploy/app_config.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        fail(u"the built-in deployment file is missing"_s);
    }
    return fromJson(file.readAll());
}

}  // namespace velmo::core
