// How every request of the program is set up and how its refusals are named. Redirects are
// answers, never followed: a 307 or 308 would send a form that carries a secret to another
// address. A server certificate that fails validation, a proxy that asks for credentials, or a
// server that asks for a Windows sign-in, gives a failure of its own instead of a bare error.
#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QSslError>
#include <QString>

#include <exception>

class QNetworkReply;

namespace velmo::core {

enum class CertificateProblem { unknownAuthority, wrongHost, expired, other };

// The problem that matters most among the errors of one handshake.
[[nodiscard]] CertificateProblem classifyCertificateErrors(const QList<QSslError>& errors);

// The server's certificate was refused; the request was not sent.
class CertificateFailure final : public std::exception {
public:
    CertificateFailure(CertificateProblem problem, QString host);

    [[nodiscard]] CertificateProblem problem() const { return _problem; }
    [[nodiscard]] const QString& host() const { return _host; }
    // Plain words for an error's second line: the host and what is wrong with its certificate.
    [[nodiscard]] QString description() const;
    [[nodiscard]] const char* what() const noexcept override { return _what.constData(); }

private:
    CertificateProblem _problem;
    QString _host;
    QByteArray _what;
};

// The proxy answered 407: it wants credentials the program does not have.
class ProxyAuthenticationFailure final : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override {
        return "The network's proxy requires authentication";
    }
};

// The server answered 401 with a Windows sign-in challenge (NTLM, Negotiate, Kerberos) and got
// no credentials.
class WindowsSignInRefused final : public std::exception {
public:
    static constexpr char text[] =
        "The server asked for a Windows sign-in; Velmo does not send one";
    [[nodiscard]] const char* what() const noexcept override { return text; }
};

// The one network access manager of the program: every one it makes is of this class.
// Redirects are off, each reply refused for its certificate remembers why, and no request ever
// carries server credentials. On Windows Qt answers an NTLM or Negotiate challenge by itself
// with the signed-in user's credentials (SSPI single sign-on), for Negotiate without even asking
// through authenticationRequired; Qt 6.4 sends its own NTLM negotiate message on Linux too. A
// request whose authentication is "manual" is never sent again with an Authorization header:
// the 401 is its answer. Proxy credentials are untouched: a tunnel's 407 is answered by the
// socket layer, as the README says.
class NetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit NetworkAccessManager(QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;
};

// Whether `reply` is a 401 that asks for a Windows sign-in.
[[nodiscard]] bool askedForWindowsSignIn(const QNetworkReply& reply);

// What went wrong with a failed reply, in words the employee can read where there are such.
[[nodiscard]] QString replyErrorText(const QNetworkReply& reply);

// Throws CertificateFailure, ProxyAuthenticationFailure or WindowsSignInRefused when that is why
// `reply` failed.
void throwIfRefused(const QNetworkReply& reply);

}  // namespace velmo::core
