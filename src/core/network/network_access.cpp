#include "core/network/network_access.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

constexpr char certificateProblemProperty[] = "velmoCertificateProblem";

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

void prepareNetworkAccess(QNetworkAccessManager& manager) {
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QObject::connect(&manager, &QNetworkAccessManager::sslErrors, &manager,
                     [](QNetworkReply* reply, const QList<QSslError>& errors) {
                         // Nothing calls ignoreSslErrors(): the reply fails after this.
                         reply->setProperty(certificateProblemProperty,
                                            static_cast<int>(classifyCertificateErrors(errors)));
                     });
}

void throwIfRefused(const QNetworkReply& reply) {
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
