#include "data/api_core/api_provider_core.h"

#include "core/async/delete_later.h"
#include "core/exception/format_exception.h"
#include "core/logging/log_categories.h"
#include "core/network/network_access.h"
#include "core/network/reply_guard.h"
#include "core/utilities/json.h"
#include "data/api_core/http_client_exception.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace velmo::data {

namespace {

using core::DeleteLater;

QString headerValue(const ApiFields& fields, QStringView name) {
    for (const auto& [key, value] : fields) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

QByteArray formEncode(const ApiFields& body) {
    QByteArray out;
    for (const auto& [name, value] : body) {
        if (!out.isEmpty()) {
            out += '&';
        }
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

QByteArray jsonEncode(const ApiFields& body) {
    QJsonObject object;
    for (const auto& [name, value] : body) {
        object.insert(name, value);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The URL without its query: a query could carry a secret.
QString loggedUrl(const QUrl& url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

}  // namespace

HttpClient::HttpClient() : _network(std::make_unique<core::NetworkAccessManager>()) {}

HttpClient::~HttpClient() = default;

QCoro::Task<QJsonValue> HttpClient::post(const ApiQueryCore& query) {
    const QUrl url(_baseUrl + query.path());
    QNetworkRequest request(url);
    for (const auto& [name, value] : query.headers()) {
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    }
    QByteArray body;
    if (headerValue(query.headers(), u"content-type")
            .startsWith(u"application/x-www-form-urlencoded"_s, Qt::CaseInsensitive)) {
        body = formEncode(query.body());
    } else {
        if (headerValue(query.headers(), u"content-type").isEmpty()) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
        }
        body = jsonEncode(query.body());
    }

    qCDebug(lcRpc).noquote() << u"--> POST "_s + loggedUrl(url);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(_network->post(request, body));
    core::ReplyGuard guard(reply.get(), _limits);
    co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (guard.isTimeout()) {
        // As for a server that cannot be reached: no answer.
        qCDebug(lcRpc).noquote() << u"<-- failed (no answer) "_s + loggedUrl(url);
        throw HttpClientException(std::nullopt, guard.breachText());
    }
    if (guard.breach() != core::ReplyGuard::Breach::none) {
        qCDebug(lcRpc).noquote() << u"<-- failed (answer too large) "_s + loggedUrl(url);
        throw HttpClientException(
            status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt,
            guard.breachText());
    }
    core::throwIfRefused(*reply);
    if (!status.isValid()) {
        qCDebug(lcRpc).noquote() << u"<-- failed (no answer) "_s + loggedUrl(url);
        throw HttpClientException(std::nullopt, reply->errorString());
    }
    const int code = status.toInt();
    qCDebug(lcRpc).noquote() << u"<-- "_s + QString::number(code) + u" "_s + loggedUrl(url);
    if (code < 200 || code > 299) {
        throw HttpClientException(code,
                                  u"Request failed with status code "_s + QString::number(code));
    }
    const QByteArray bytes = guard.takeBody();
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (contentType.contains(u"json"_s, Qt::CaseInsensitive)) {
        QJsonValue value;
        try {
            value = core::parseJson(bytes).toJsonValue();
        } catch (const core::FormatException&) {
            throw HttpClientException(code, u"The answer is not valid JSON"_s);
        }
        co_return value;
    }
    co_return QJsonValue(QString::fromUtf8(bytes));
}

ApiProviderCore::ApiProviderCore(QString baseUrl, std::shared_ptr<ErrorHandler> errorHandler)
    : _httpClient(std::make_unique<HttpClient>()), _errorHandler(std::move(errorHandler)) {
    _httpClient->init(std::move(baseUrl));
}

ApiProviderCore::~ApiProviderCore() = default;

}  // namespace velmo::data
