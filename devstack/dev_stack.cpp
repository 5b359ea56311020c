/*
 * Builds the store, the tokens and the three services, and puts each service behind its own
 * loopback HTTP server. start() works in dependency order: data folder, shared objects, services,
 * servers, and last the listening ports. The public URLs are known only once the ports are bound,
 * so services that need the backend URL get a callback that reads it later. readyLine() reports
 * what start() filled in and is of use only after start() has returned.
 */
#include "dev_stack.h"

#include "backend_service.h"
#include "google_service.h"
#include "jwt.h"
#include "keycloak_service.h"
#include "loopback_http_server.h"
#include "store.h"
#include "stream_hub.h"
#include "tls.h"
#include "tokens.h"

#include <QDir>
#include <QFile>
#include <QWebSocket>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

// RPC bodies are small; the cap keeps a hostile client from filling memory.
constexpr qint64 kMaxBodyBytes = 256 * 1024;

// Leaves off the trailing slash: start() adds one to the backend URL only, while the issuer path
// brings its own.
QString loopbackUrl(bool tls, quint16 port) {
    return (tls ? u"https://127.0.0.1:"_s : u"http://127.0.0.1:"_s) + QString::number(port);
}

}  // namespace

DevStack::DevStack(Options options, QObject* parent)
    : QObject(parent), _options(std::move(options)) {}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs the full definitions. Members go in reverse order, so _backend is destroyed before
// the _streams, _tokens and _store it refers to.
DevStack::~DevStack() = default;

// A throw does not undo earlier steps: if the third port cannot be bound, the first two servers
// are already listening.
void DevStack::start() {
    QDir dir(_options.dataDir);
    if (!dir.exists()) {
        if (!dir.mkpath(u"."_s)) {
            throw std::runtime_error("cannot create the data folder");
        }
        // Only a folder made here is narrowed to its owner; a given one keeps its mode.
        QFile::setPermissions(dir.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner);
    }
    _store = std::make_unique<Store>(dir.filePath(u"devstack.sqlite"_s));
    _tokens = std::make_unique<Tokens>(Jwt::loadOrCreate(dir.filePath(u"jwt.key"_s)),
                                       _options.refreshTtlSeconds);
    _streams = std::make_unique<StreamHub>(*_store);

    // The URL is passed as a callback because _backendUrl is still empty here; a copy taken now
    // would stay empty.
    _backend = std::make_unique<BackendService>(
        *_store, *_tokens, *_streams, _options.accessTtlSeconds, _options.refreshTtlSeconds,
        [this] { return _backendUrl; },
        ReleaseSigner::loadOrCreate(dir.filePath(u"release-signing.key"_s)),
        dir.filePath(u"installer-runs.log"_s));
    _keycloak = std::make_unique<KeycloakService>(*_store, *_tokens, _options.keycloakClientSecret,
                                                  _options.googleClientId);
    _google = std::make_unique<GoogleService>(*_store, *_tokens, _options.googleClientId,
                                              _options.googleClientSecret,
                                              [this] { return _backendUrl; });

    _backendServer = new LoopbackHttpServer(
        u"backend"_s, kMaxBodyBytes,
        [this](const auto& request) { return _backend->handle(request); }, this);
    _backendServer->setUpgradeHandler(
        [this](const auto& request) { return _backend->upgrade(request); });
    connect(_backendServer, &LoopbackHttpServer::newWebSocketConnection, this, [this] {
        // Drains the queue, since several connections may be waiting when the slot runs; a null
        // pointer ends the loop. Ownership of each socket moves to the backend.
        while (auto socket = _backendServer->nextPendingWebSocketConnection()) {
            _backend->acceptStream(std::move(socket));
        }
    });
    _keycloakServer = new LoopbackHttpServer(
        u"keycloak"_s, kMaxBodyBytes,
        [this](const auto& request) { return _keycloak->handle(request); }, this);
    _googleServer = new LoopbackHttpServer(
        u"google"_s, kMaxBodyBytes,
        [this](const auto& request) { return _google->handle(request); }, this);

    // Stays empty without TLS. The same option picks the URL scheme below, so the two agree.
    std::optional<QSslConfiguration> tls;
    if (_options.tls) {
        TlsIdentity identity = makeTlsIdentity(dir.absolutePath(), _options.certificateKind);
        tls = identity.server;
        _authorityFile = identity.authorityFile;
    }
    // The URL members go in by address so that the loop body can write each result back into its
    // own field.
    for (const auto& [server, port, url, name] :
         {std::tuple{_backendServer, _options.backendPort, &_backendUrl, "backend"},
          std::tuple{_keycloakServer, _options.keycloakPort, &_keycloakUrl, "keycloak"},
          std::tuple{_googleServer, _options.googlePort, &_googleUrl, "google"}}) {
        // The URL is built from the port returned here, not from the one asked for; zero means
        // that listening failed.
        const quint16 bound = server->start(port, tls);
        if (bound == 0) {
            throw std::runtime_error(std::string("cannot listen on 127.0.0.1:") +
                                     std::to_string(port) + " (" + name + ")");
        }
        *url = loopbackUrl(_options.tls, bound);
    }
    // Callers append relative paths such as "avatars/" directly, so the slash has to be part of
    // the URL.
    _backendUrl += u'/';
    // Must follow the loop, because the issuer contains the bound Keycloak port. The backend holds
    // a reference to this same Tokens object, so it sees the value although it was built earlier.
    _tokens->setKeycloakIssuer(_keycloakUrl + u"/auth/realms/"_s + kKeycloakRealm);
}

// The file path is written without quotes and comes last, so a path with spaces can still be read
// to the end of the line.
QString DevStack::readyLine() const {
    QString line = u"ready backend="_s + _backendUrl + u" keycloak="_s + _keycloakUrl +
                   u" google="_s + _googleUrl;
    if (!_authorityFile.isEmpty()) {
        line += u" ca="_s + _authorityFile;
    }
    return line;
}

}  // namespace velmo::devstack
