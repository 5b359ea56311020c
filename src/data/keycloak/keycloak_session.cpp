#include "data/keycloak/keycloak_session.h"

#include "core/logging/log_redaction.h"

#include <stdexcept>

namespace velmo::data {

using namespace Qt::StringLiterals;

namespace {

QString tokenText(const QJsonObject& json, const QString& member) {
    const auto value = json.value(member);
    if (!value.isString()) {
        throw std::invalid_argument("Keycloak answer without \"" + member.toStdString() + "\"");
    }
    return value.toString();
}

}  // namespace

KeycloakSession KeycloakSession::fromJson(const QJsonObject& json) {
    KeycloakSession session{tokenText(json, u"access_token"_s),
                            tokenText(json, u"refresh_token"_s)};
    core::registerLogSecret(session.accessToken);
    core::registerLogSecret(session.refreshToken);
    return session;
}

QJsonObject KeycloakSession::toJson() const {
    return {{u"access_token"_s, accessToken}, {u"refresh_token"_s, refreshToken}};
}

}  // namespace velmo::data
