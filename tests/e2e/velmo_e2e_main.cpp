// The program as the end-to-end test runs it: the real start-up, with a deployment file that
// points at the stand-in services over TLS on loopback, and the stand-in's test authority
// (VELMO_E2E_CA_FILE) trusted. The shipped program can take neither: its deployment file is
// compiled in, and it trusts the system's authorities only.
#include "app/main/main_common.h"

#include <QDir>
#include <QResource>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    // The built-in deployment file gives way to the test one compiled into this program.
    Q_CLEANUP_RESOURCE(velmo_deploy);

    const auto trustTestAuthority = [] {
        const QString file = QDir::fromNativeSeparators(qEnvironmentVariable("VELMO_E2E_CA_FILE"));
        const auto authority = QSslCertificate::fromPath(file);
        if (authority.isEmpty()) {
            std::fprintf(stderr, "velmo-e2e: VELMO_E2E_CA_FILE names no certificate\n");
            std::exit(2);
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(authority);
        QSslConfiguration::setDefaultConfiguration(configuration);
    };
    return velmo::app::runApplication(argc, argv, QStringLiteral(VELMO_VERSION),
                                      QStringLiteral(VELMO_BUILD_NUMBER), trustTestAuthority);
}
