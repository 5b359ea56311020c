// Base of the providers that speak plain HTTP with JSON answers: sends a query as a POST, hands
// the decoded answer to a parser and turns every failure into an application exception.
#pragma once

#include "core/config/limits.h"
#include "data/api_core/api_query_core.h"
#include "data/exception/error_handler.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace velmo::data {

// The HTTP client of one provider: its connections, its base URL and the bounds of each
// exchange (token answers by default: the one provider is Keycloak's).
class HttpClient final {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sets the base URL and nothing else.
    void init(QString baseUrl) { _baseUrl = std::move(baseUrl); }
    [[nodiscard]] const QString& baseUrl() const { return _baseUrl; }
    void setLimits(core::ReplyLimits limits) { _limits = limits; }

    // POSTs `query`; completes with the decoded answer (JSON, else the text) for a status of 200
    // to 299, fails with HttpClientException otherwise. Logs method, URL and status only.
    QCoro::Task<QJsonValue> post(const ApiQueryCore& query);

private:
    std::unique_ptr<QNetworkAccessManager> _network;
    QString _baseUrl;
    core::ReplyLimits _limits = core::limits::tokenCall;
};

class ApiProviderCore {
public:
    template <class T>
    using Parser = std::function<T(const QJsonObject&)>;

    ApiProviderCore(QString baseUrl, std::shared_ptr<ErrorHandler> errorHandler);
    virtual ~ApiProviderCore();

    template <class T>
    QCoro::Task<T> post(ApiQueryCore query, Parser<T> parser) {
        co_return co_await _safeRequest<T>(httpClient().post(query), std::move(parser));
    }

    [[nodiscard]] HttpClient& httpClient() const { return *_httpClient; }

protected:
    template <class T>
    QCoro::Task<T> _safeRequest(QCoro::Task<QJsonValue> pending, Parser<T> parser) {
        std::exception_ptr failure;
        try {
            const QJsonValue answer = co_await std::move(pending);
            if (answer.isObject()) {
                co_return parser(answer.toObject());
            }
            co_return parser(QJsonObject{{QStringLiteral("results"), answer}});
        } catch (...) {
            failure = std::current_exception();
        }
        _errorHandler->handleError(failure);
    }

private:
    std::unique_ptr<HttpClient> _httpClient;
    std::shared_ptr<ErrorHandler> _errorHandler;
};

}  // namespace velmo::data
