// The stand-in's TLS: a test certificate authority made once in the data folder, and a server
// certificate for 127.0.0.1 and localhost that it issues at every start (and for
// "devstack.test", a name that only a test's proxy resolves: loopback is never proxied). Qt cannot
// make certificates, so OpenSSL's libcrypto does. The bad kinds exist so that a client's refusals
// can be tried; this is a developer tool, never part of the program.
#pragma once

#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace velmo::devstack {

enum class CertificateKind {
    valid,
    selfSigned,  // not issued by the test authority
    wrongHost,   // for another host name only
    expired,
};

[[nodiscard]] std::optional<CertificateKind> certificateKindFromName(const QString& name);

struct TlsIdentity {
    QSslConfiguration server;
    // The authority's certificate (PEM), for clients to trust.
    QString authorityFile;
};

// Loads or creates the authority under `dataDir`/tls (keys with mode 0600) and issues a server
// certificate of the given kind. Throws std::runtime_error on failure.
[[nodiscard]] TlsIdentity makeTlsIdentity(const QString& dataDir, CertificateKind kind);

}  // namespace velmo::devstack
