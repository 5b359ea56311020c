// The three stand-in services over one store and one signing key.
#pragma once

#include "options.h"

#include <QObject>
#include <QString>

#include <memory>

namespace velmo::devstack {

class BackendService;
class GoogleService;
class KeycloakService;
class LoopbackHttpServer;
class Store;
class StreamHub;
class Tokens;

class DevStack final : public QObject {
    Q_OBJECT

public:
    explicit DevStack(Options options, QObject* parent = nullptr);
    ~DevStack() override;

    // Opens the store and listens on every port; throws with a message on failure.
    void start();
    // "ready backend=URL keycloak=URL google=URL", then " ca=FILE" over TLS
    [[nodiscard]] QString readyLine() const;

private:
    Options _options;
    std::unique_ptr<Store> _store;
    std::unique_ptr<Tokens> _tokens;
    std::unique_ptr<StreamHub> _streams;
    std::unique_ptr<BackendService> _backend;
    std::unique_ptr<KeycloakService> _keycloak;
    std::unique_ptr<GoogleService> _google;
    LoopbackHttpServer* _backendServer = nullptr;
    LoopbackHttpServer* _keycloakServer = nullptr;
    LoopbackHttpServer* _googleServer = nullptr;
    QString _backendUrl, _keycloakUrl, _googleUrl;
    QString _authorityFile;
};

}  // namespace velmo::devstack
