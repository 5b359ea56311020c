#include "data/keycloak/keycloak_api_provider.h"

namespace velmo::data {

using namespace Qt::StringLiterals;

namespace {

const QString formContentType = u"application/x-www-form-urlencoded"_s;

}  // namespace

KeycloakQuery KeycloakQuery::tokens(const QString& googleAccessToken, const QString& clientSecret) {
    return KeycloakQuery(
        QString::fromLatin1(tokenPath),
        {{u"subject_token"_s, googleAccessToken}, {u"content-type"_s, formContentType}},
        {{u"client_id"_s, QString::fromLatin1(clientId)},
         {u"client_secret"_s, clientSecret},
         {u"grant_type"_s, u"urn:ietf:params:oauth:grant-type:token-exchange"_s},
         {u"subject_issuer"_s, u"google"_s},
         {u"subject_token_type"_s, u"urn:ietf:params:oauth:token-type:access_token"_s},
         {u"subject_token"_s, googleAccessToken}});
}

KeycloakQuery KeycloakQuery::refresh(const QString& refreshToken, const QString& clientSecret) {
    return KeycloakQuery(QString::fromLatin1(tokenPath), {{u"content-type"_s, formContentType}},
                         {{u"client_id"_s, QString::fromLatin1(clientId)},
                          {u"grant_type"_s, u"refresh_token"_s},
                          {u"refresh_token"_s, refreshToken},
                          {u"client_secret"_s, clientSecret}});
}

KeycloakApiProvider::KeycloakApiProvider(QString keycloakBaseUrl, QString clientSecret,
                                         std::shared_ptr<ErrorHandler> errorHandler)
    : ApiProviderCore(std::move(keycloakBaseUrl), std::move(errorHandler)),
      _clientSecret(std::move(clientSecret)) {}

QCoro::Task<KeycloakSession> KeycloakApiProvider::startSession(QString googleAccessToken) {
    auto post = this->post<KeycloakSession>(KeycloakQuery::tokens(googleAccessToken, _clientSecret),
                                            &KeycloakSession::fromJson);
    co_return co_await std::move(post);
}

QCoro::Task<KeycloakSession> KeycloakApiProvider::refreshSession(QString refreshToken) {
    auto post = this->post<KeycloakSession>(KeycloakQuery::refresh(refreshToken, _clientSecret),
                                            &KeycloakSession::fromJson);
    co_return co_await std::move(post);
}

QCoro::Task<void> KeycloakApiProvider::endSession() {
    co_return;
}

}  // namespace velmo::data
