// Command-line options of the stand-in (a developer tool, so flags are fine).
#pragma once

#include "tls.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace velmo::devstack {

struct Options {
    QString dataDir;
    quint16 backendPort = 0;
    quint16 keycloakPort = 0;
    quint16 googlePort = 0;
    qint64 accessTtlSeconds = 3600;
    qint64 refreshTtlSeconds = 30LL * 24 * 3600;
    QString keycloakClientSecret;
    QString googleClientId;
    QString googleClientSecret;
    // HTTPS and WSS on every port, with a certificate of this kind.
    bool tls = false;
    CertificateKind certificateKind = CertificateKind::valid;
};

struct OptionsHelp {
    QString text;
};

struct OptionsError {
    QString message;
};

// Parses the arguments (the first is the program); defaults match the program's built-in
// deployment configuration.
[[nodiscard]] std::variant<Options, OptionsHelp, OptionsError> parseOptions(
    const QStringList& arguments);

}  // namespace velmo::devstack
