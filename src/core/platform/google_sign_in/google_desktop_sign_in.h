// Google sign-in for an installed application (OAuth 2.0 for native apps, RFC 8252): the system
// browser shows Google's consent page and hands the result back to a one-shot listener on
// 127.0.0.1; the authorization code is traded for tokens with a PKCE (S256) verifier. One attempt
// runs at a time: a new one, cancel(), or the object's end closes the running attempt's listener
// at once, and a listener that gets no answer closes by itself after the attempt's lifetime.
#pragma once

#include "core/config/limits.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmo::core {

class LoopbackRedirectListener;

struct GoogleSignInConfig {
    QString clientId;
    QString clientSecret;  // installed-app clients may have one; empty when not
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;
    QStringList scopes{QStringLiteral("openid"), QStringLiteral("email"),
                       QStringLiteral("profile")};
    ReplyLimits tokenLimits = limits::tokenCall;
    // How long the browser's answer is awaited.
    std::chrono::milliseconds attemptLifetime = limits::signInAttempt;
};

struct GoogleAccount {
    QString id;
    QString email;
    QString displayName;
    QString photoUrl;
    QString accessToken;
    std::optional<QString> idToken;
};

// Opens a URL in the system browser (replaced in tests).
class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    [[nodiscard]] virtual bool open(const QUrl& url) = 0;
};

// The platform's way to the system browser, one that leaves the address (with its state and PKCE
// challenge) off every program's command line: the desktop portal on Linux, the shell on Windows.
[[nodiscard]] std::shared_ptr<BrowserLauncher> makeSystemBrowserLauncher();

class GoogleDesktopSignIn final : public QObject {
    Q_OBJECT

public:
    explicit GoogleDesktopSignIn(GoogleSignInConfig config,
                                 std::shared_ptr<BrowserLauncher> browser = nullptr,
                                 QObject* parent = nullptr);
    ~GoogleDesktopSignIn() override;

    // Nothing when the employee cancels or Google reports an error in the redirect. Throws
    // std::runtime_error when the token exchange fails, and OperationCancelledException when the
    // attempt is called off or gets no answer in time. A browser that does not come up is logged
    // and the attempt waits on: its link can be opened in any browser on this computer.
    QCoro::Task<std::optional<GoogleAccount>> signIn();
    // The running attempt's one-time address of Google's consent page; nothing between attempts.
    [[nodiscard]] std::optional<QUrl> signInLink() const;
    // Calls off the running attempt: its listener closes at once.
    void cancel();
    // Forgets the account and tokens held.
    QCoro::Task<void> signOut();
    [[nodiscard]] const std::optional<GoogleAccount>& currentUser() const { return _current; }

    // PKCE helpers (RFC 7636), exposed for tests.
    [[nodiscard]] static QString makeCodeVerifier();
    [[nodiscard]] static QString codeChallenge(const QString& verifier);

private:
    QCoro::Task<GoogleAccount> exchangeCode(QString code, QString verifier, QString redirectUri);

    GoogleSignInConfig _config;
    std::shared_ptr<BrowserLauncher> _browser;
    QNetworkAccessManager* _network;
    std::optional<GoogleAccount> _current;
    quint64 _generation = 0;  // bumped by signOut so a sign-in that finishes later is not kept
    QPointer<LoopbackRedirectListener> _listener;  // the running attempt's
    QUrl _signInLink;                              // the running attempt's
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace velmo::core
