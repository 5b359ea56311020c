/*
 * Turns the program's arguments into one of three results: filled options, the help text or an
 * error message for the caller to print. Every option is declared first, then the arguments are
 * parsed, and help is answered before the values are looked at. After that the defaults are filled
 * in and the options that were given overwrite them. The two reader helpers leave their target
 * alone when an option is absent, which is how a default survives.
 */
#include "options.h"

#include "devstack_defaults.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

// Writes to out only on success; an absent option counts as success and keeps the default. 0 and
// 65535 pass, while 65536, -1 and text fail. The range is checked before the cast, because quint16
// would wrap 65536 to 0.
bool readPort(const QCommandLineParser& parser, const QString& name, quint16& out) {
    if (!parser.isSet(name)) {
        return true;
    }
    bool ok = false;
    const uint value = parser.value(name).toUInt(&ok);
    if (!ok || value > 65535) {
        return false;
    }
    out = static_cast<quint16>(value);
    return true;
}

// Works like readPort, but accepts 1 to 315360000 seconds (ten years of 365 days). The 10LL makes
// the limit a 64-bit product.
bool readSeconds(const QCommandLineParser& parser, const QString& name, qint64& out) {
    if (!parser.isSet(name)) {
        return true;
    }
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok);
    if (!ok || value < 1 || value > 10LL * 365 * 24 * 3600) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

std::variant<Options, OptionsHelp, OptionsError> parseOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Local stand-in for the company backend, Keycloak and Google, on 127.0.0.1.\n"
        "Prints \"ready backend=URL keycloak=URL google=URL\" once every port listens (with\n"
        "--tls, followed by \"ca=FILE\", the test authority to trust)."_s);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help."_s);
    parser.addOption(help);
    parser.addOption({u"data-dir"_s, u"Folder of the database and signing key."_s, u"DIR"_s});
    parser.addOption(
        {u"backend-port"_s,
         u"Backend port (default %1; 0 lets the system choose)."_s.arg(defaults::backendPort),
         u"N"_s});
    parser.addOption(
        {u"keycloak-port"_s,
         u"Keycloak port (default %1; 0 lets the system choose)."_s.arg(defaults::keycloakPort),
         u"N"_s});
    parser.addOption(
        {u"google-port"_s,
         u"Google port (default %1; 0 lets the system choose)."_s.arg(defaults::googlePort),
         u"N"_s});
    // The lifetime defaults named in these two help texts are typed by hand. They must change
    // together with the initialisers in Options: 3600, and 30 * 24 * 3600 = 2592000.
    parser.addOption(
        {u"access-ttl"_s, u"Lifetime of backend access tokens (default 3600)."_s, u"SECONDS"_s});
    parser.addOption({u"refresh-ttl"_s, u"Lifetime of refresh tokens (default 2592000, 30 days)."_s,
                      u"SECONDS"_s});
    parser.addOption({u"keycloak-client-secret"_s,
                      u"Client secret Keycloak expects (default: the build's)."_s, u"SECRET"_s});
    parser.addOption(
        {u"google-client-id"_s, u"Client id Google expects (default: the build's)."_s, u"ID"_s});
    parser.addOption({u"tls"_s,
                      u"Serve HTTPS and WSS with a certificate from a test authority in "
                      u"the data folder (its file is named on the ready line)."_s});
    parser.addOption({u"tls-certificate"_s,
                      u"For tests of refusals: serve a bad certificate, self-signed, wrong-host "
                      u"or expired (implies --tls)."_s,
                      u"KIND"_s});

    // parse() hands errors back, where process() would print them and end the program itself. That
    // leaves the output stream and the exit code to the caller.
    if (!parser.parse(arguments)) {
        return OptionsError{parser.errorText()};
    }
    // Comes before the value checks, so a request for help is answered even when a port in the
    // same command is wrong. An unknown option has already been reported above.
    if (parser.isSet(help)) {
        return OptionsHelp{parser.helpText()};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return OptionsError{u"unexpected argument: "_s + parser.positionalArguments().first()};
    }

    // The two lifetimes are not set here because the struct's own initialisers supply them. The
    // Google client secret has no option, so it keeps the built-in value.
    Options options;
    options.backendPort = defaults::backendPort;
    options.keycloakPort = defaults::keycloakPort;
    options.googlePort = defaults::googlePort;
    options.keycloakClientSecret = QString::fromUtf8(defaults::keycloakClientSecret);
    options.googleClientId = QString::fromUtf8(defaults::googleClientId);
    options.googleClientSecret = QString::fromUtf8(defaults::googleClientSecret);
    // The standard folder depends on the application name, so that must be set before this
    // function is called.
    options.dataDir = parser.isSet(u"data-dir"_s)
                          ? parser.value(u"data-dir"_s)
                          : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    // Each pair carries a pointer into options, so a successful read lands in the right field. The
    // first bad port in this order is the one reported.
    for (const auto& [name, port] : {std::pair{u"backend-port"_s, &options.backendPort},
                                     std::pair{u"keycloak-port"_s, &options.keycloakPort},
                                     std::pair{u"google-port"_s, &options.googlePort}}) {
        if (!readPort(parser, name, *port)) {
            return OptionsError{u"--"_s + name + u" needs a port number from 0 to 65535"_s};
        }
    }
    for (const auto& [name, seconds] : {std::pair{u"access-ttl"_s, &options.accessTtlSeconds},
                                        std::pair{u"refresh-ttl"_s, &options.refreshTtlSeconds}}) {
        if (!readSeconds(parser, name, *seconds)) {
            return OptionsError{u"--"_s + name + u" needs a positive number of seconds"_s};
        }
    }
    if (parser.isSet(u"keycloak-client-secret"_s)) {
        options.keycloakClientSecret = parser.value(u"keycloak-client-secret"_s);
    }
    if (parser.isSet(u"google-client-id"_s)) {
        options.googleClientId = parser.value(u"google-client-id"_s);
    }
    // Without this option the kind stays valid, so a plain --tls serves a good certificate. An
    // unknown name is an error and does not fall back to valid.
    if (parser.isSet(u"tls-certificate"_s)) {
        const auto kind = certificateKindFromName(parser.value(u"tls-certificate"_s));
        if (!kind) {
            return OptionsError{
                u"--tls-certificate needs one of valid, self-signed, wrong-host, expired"_s};
        }
        options.certificateKind = *kind;
    }
    options.tls = parser.isSet(u"tls"_s) || parser.isSet(u"tls-certificate"_s);
    // Catches both an empty --data-dir value and a system that offers no standard folder.
    if (options.dataDir.isEmpty()) {
        return OptionsError{u"no data folder: pass --data-dir"_s};
    }
    return options;
}

}  // namespace velmo::devstack
