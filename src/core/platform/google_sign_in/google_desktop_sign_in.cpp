#include "core/platform/google_sign_in/google_desktop_sign_in.h"

#include "core/async/cancellation.h"
#include "core/async/delete_later.h"
#include "core/exception/app_exception.h"
#include "core/logging/log_categories.h"
#include "core/logging/log_redaction.h"
#include "core/network/network_access.h"
#include "core/network/reply_guard.h"
#include "core/platform/google_sign_in/google_token_answer.h"
#include "core/platform/google_sign_in/loopback_redirect_listener.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <stdexcept>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

QString randomUrlSafe(int bytes) {
    QByteArray buffer(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(buffer.begin(), buffer.end());
    return QString::fromLatin1(
        buffer.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

GoogleDesktopSignIn::GoogleDesktopSignIn(GoogleSignInConfig config,
                                         std::shared_ptr<BrowserLauncher> browser, QObject* parent)
    : QObject(parent),
      _config(std::move(config)),
      _browser(browser ? std::move(browser) : makeSystemBrowserLauncher()),
      _network(new NetworkAccessManager(this)) {}

GoogleDesktopSignIn::~GoogleDesktopSignIn() {
    // The waiting attempt ends now (it sees the object gone), instead of never.
    _alive.reset();
    cancel();
}

void GoogleDesktopSignIn::cancel() {
    if (_listener) {
        _listener->cancel();
    }
}

QString GoogleDesktopSignIn::makeCodeVerifier() {
    return randomUrlSafe(48);
}  // 64 characters

QString GoogleDesktopSignIn::codeChallenge(const QString& verifier) {
    const auto digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<void> GoogleDesktopSignIn::signOut() {
    _current.reset();
    ++_generation;
    co_return;
}

std::optional<QUrl> GoogleDesktopSignIn::signInLink() const {
    if (!_listener || _signInLink.isEmpty()) {
        return std::nullopt;
    }
    return _signInLink;
}

QCoro::Task<std::optional<GoogleAccount>> GoogleDesktopSignIn::signIn() {
    cancel();  // a new attempt replaces the running one
    const std::weak_ptr<bool> alive = _alive;
    const quint64 generation = _generation;
    const QString verifier = makeCodeVerifier();
    const QString state = randomUrlSafe(24);
    registerLogSecret(verifier);
    registerLogSecret(state);

    auto listener = std::make_unique<LoopbackRedirectListener>(state);
    if (!listener->listen(_config.attemptLifetime)) {
        throw std::runtime_error("Google sign-in: cannot listen for the browser's answer");
    }
    _listener = listener.get();
    const QString redirectUri = listener->redirectUri();

    QUrl url = _config.authorizationEndpoint;
    QUrlQuery query(url);
    query.addQueryItem(u"client_id"_s, _config.clientId);
    query.addQueryItem(u"redirect_uri"_s, redirectUri);
    query.addQueryItem(u"response_type"_s, u"code"_s);
    query.addQueryItem(u"scope"_s, _config.scopes.join(u' '));
    query.addQueryItem(u"code_challenge"_s, codeChallenge(verifier));
    query.addQueryItem(u"code_challenge_method"_s, u"S256"_s);
    query.addQueryItem(u"state"_s, state);
    query.addQueryItem(u"prompt"_s, u"select_account"_s);
    url.setQuery(query);
    _signInLink = url;
    if (!_browser->open(url)) {
        // The page offers the link to copy; the listener waits for it all the same.
        qCWarning(lcAuth).noquote() << "Google sign-in: the system browser could not be opened";
    }

    // Wait for the one request that carries our state, or for the attempt to end otherwise.
    co_await qCoro(listener.get(), &LoopbackRedirectListener::finished);
    const auto ending = listener->ending();
    const auto redirect = listener->result();
    listener.release()->deleteLater();  // we may be inside its signal

    if (ending != LoopbackRedirectListener::Ending::redirected || alive.expired()) {
        throw OperationCancelledException();
    }
    if (!redirect->code) {
        co_return std::nullopt;  // cancelled or refused in the browser
    }
    registerLogSecret(*redirect->code);
    auto exchange = exchangeCode(*redirect->code, verifier, redirectUri);
    auto account = co_await std::move(exchange);
    if (!alive.expired() && generation == _generation) {
        _current = account;
    }
    co_return account;
}

QCoro::Task<GoogleAccount> GoogleDesktopSignIn::exchangeCode(QString code, QString verifier,
                                                             QString redirectUri) {
    QUrlQuery form;
    form.addQueryItem(u"grant_type"_s, u"authorization_code"_s);
    form.addQueryItem(u"code"_s, code);
    form.addQueryItem(u"client_id"_s, _config.clientId);
    if (!_config.clientSecret.isEmpty()) {
        form.addQueryItem(u"client_secret"_s, _config.clientSecret);
    }
    form.addQueryItem(u"redirect_uri"_s, redirectUri);
    form.addQueryItem(u"code_verifier"_s, verifier);
    QNetworkRequest request(_config.tokenEndpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);

    const LaterDeleted<QNetworkReply> reply(
        _network->post(request, form.query(QUrl::FullyEncoded).toUtf8()));
    ReplyGuard guard(reply.get(), _config.tokenLimits);
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (guard.breach() != ReplyGuard::Breach::none) {
        throw std::runtime_error("Google sign-in: token request failed: " +
                                 guard.breachText().toStdString());
    }
    // No error handler stands behind this facility: it names these failures itself.
    try {
        throwIfRefused(*reply);
    } catch (const CertificateFailure& failure) {
        throw UntrustedCertificateException(failure.description());
    } catch (const ProxyAuthenticationFailure&) {
        throw ProxyAuthenticationException();
    } catch (const WindowsSignInRefused&) {
        throw WindowsSignInRefusedException();
    }
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        throw std::runtime_error("Google sign-in: token request failed: " +
                                 reply->errorString().toStdString());
    }
    if (status != 200) {
        throw std::runtime_error("Google sign-in: token request answered HTTP " +
                                 std::to_string(status));
    }
    co_return readGoogleTokenAnswer(guard.takeBody());
}

}  // namespace velmo::core
