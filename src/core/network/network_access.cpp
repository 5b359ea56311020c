#include "core/network/network_access.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

constexpr char certificateProblemProperty[] = "velmoCertificateProblem";

// The schemes through which Windows signs the user in to a server on their behalf.
bool isWindowsSignInScheme(const QByteArray& challenge) {
    const QByteArray scheme = challenge.trimmed().split(' ').constFirst().toLower();
    return scheme == "ntlm" || scheme == "negotiate" || scheme == "kerberos";
}

}  // namespace

CertificateProblem classifyCertificateErrors(const QList<QSslError>& errors) {
    bool expired = false;
    bool wrongHost = false;
    for (const QSslError& error : errors) {
        switch (error.error()) {
            case QSslError::UnableToGetIssuerCertificate:
            case QSslError::UnableToGetLocalIssuerCertificate:
            case QSslError::UnableToVerifyFirstCertificate:
            case QSslError::SelfSignedCertificate:
            case QSslError::SelfSignedCertificateInChain:
            case QSslError::CertificateUntrusted:
            case QSslError::CertificateRejected:
                // Nothing else about a certificate matters when its issuer is not trusted.
                return CertificateProblem::unknownAuthority;
            case QSslError::CertificateExpired:
            case QSslError::CertificateNotYetValid:
                expired = true;
                break;
            case QSslError::HostNameMismatch:
                wrongHost = true;
                break;
            default:
                break;
        }
    }
    if (expired) {
        return CertificateProblem::expired;
    }
    return wrongHost ? CertificateProblem::wrongHost : CertificateProblem::other;
}

CertificateFailure::CertificateFailure(CertificateProblem problem, QString host)
    : _problem(problem), _host(std::move(host)), _what(description().toUtf8()) {}

QString CertificateFailure::description() const {
    switch (_problem) {
        case CertificateProblem::unknownAuthority:
            return _host + u": the certificate is not from an authority this computer trusts"_s;
        case CertificateProblem::wrongHost:
            return _host + u": the certificate belongs to another server"_s;
        case CertificateProblem::expired:
            return _host + u": the certificate has expired or is not valid yet"_s;
        case CertificateProblem::other:
            break;
    }
    return _host + u": the certificate is not valid"_s;
}

NetworkAccessManager::NetworkAccessManager(QObject* parent) : QNetworkAccessManager(parent) {
    setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(this, &QNetworkAccessManager::sslErrors, this,
            [](QNetworkReply* reply, const QList<QSslError>& errors) {
                // Nothing calls ignoreSslErrors(): the reply fails after this.
                reply->setProperty(certificateProblemProperty,
                                   static_cast<int>(classifyCertificateErrors(errors)));
            });
}

QNetworkReply* NetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                   QIODevice* outgoingData) {
    QNetworkRequest prepared(request);
    // Qt's "withCredentials" off: no cached or URL credentials, no answer to any challenge, and
    // for NTLM and Negotiate no handshake at all. Whatever a slot of authenticationRequired might
    // fill in is not sent either.
    prepared.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // HTTP/1.1 only: the Windows build's Qt 6.4 carries known faults of its HTTP/2 code (HPACK
    // decoding, requests sent before the handshake is checked) that later Qt fixed, and every
    // peer of the program speaks HTTP/1.1.
    prepared.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return QNetworkAccessManager::createRequest(op, prepared, outgoingData);
}

bool askedForWindowsSignIn(const QNetworkReply& reply) {
    if (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 401) {
        return false;
    }
    // Several WWW-Authenticate headers arrive joined into one value.
    const QByteArray challenges = reply.rawHeader("WWW-Authenticate");
    for (const QByteArray& line : challenges.split('\n')) {
        for (const QByteArray& challenge : line.split(',')) {
            if (isWindowsSignInScheme(challenge)) {
                return true;
            }
        }
    }
    return false;
}

QString replyErrorText(const QNetworkReply& reply) {
    if (askedForWindowsSignIn(reply)) {
        return QString::fromLatin1(WindowsSignInRefused::text);
    }
    return reply.errorString();
}

void throwIfRefused(const QNetworkReply& reply) {
    if (askedForWindowsSignIn(reply)) {
        throw WindowsSignInRefused();
    }
    switch (reply.error()) {
        case QNetworkReply::SslHandshakeFailedError: {
            const QVariant problem = reply.property(certificateProblemProperty);
            throw CertificateFailure(problem.isValid()
                                         ? static_cast<CertificateProblem>(problem.toInt())
                                         : CertificateProblem::other,
                                     reply.url().host());
        }
        case QNetworkReply::ProxyAuthenticationRequiredError:
            throw ProxyAuthenticationFailure();
        default:
            return;
    }
}

}  // namespace velmo::core
