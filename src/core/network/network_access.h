// How every request of the program is set up and how its refusals are named. Redirects are
// answers, never followed: a 307 or 308 would send a form that carries a secret to another
// address. A server certificate that fails validation, or a proxy that asks for credentials, gives
// a failure of its own instead of a bare transport error.
#pragma once

#include <QList>
#include <QSslError>
#include <QString>

#include <exception>

class QNetworkAccessManager;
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

// Turns redirects off and lets each reply that is refused for its certificate remember why.
void prepareNetworkAccess(QNetworkAccessManager& manager);

// Throws CertificateFailure or ProxyAuthenticationFailure when that is why `reply` failed.
void throwIfRefused(const QNetworkReply& reply);

}  // namespace velmo::core
