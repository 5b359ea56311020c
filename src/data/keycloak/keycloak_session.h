// The two Keycloak tokens the program uses, as read from Keycloak's token answer.
#pragma once

#include <QJsonObject>
#include <QString>

namespace velmo::data {

struct KeycloakSession {
    QString accessToken;
    QString refreshToken;

    bool operator==(const KeycloakSession&) const = default;

    // Both members must be present and text; everything else in the answer is ignored. Throws
    // std::invalid_argument otherwise.
    [[nodiscard]] static KeycloakSession fromJson(const QJsonObject& json);
    [[nodiscard]] QJsonObject toJson() const;
};

}  // namespace velmo::data
