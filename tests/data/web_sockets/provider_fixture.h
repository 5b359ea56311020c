// A streaming provider over a loopback server, with a driven connectivity monitor, a VPN check
// that answers only when the test releases it, and a clock moved by hand.
#pragma once

#include "core/async/tasks.h"
#include "core/managers/internet_connection_manager.h"
#include "data/server_pod/server_pod_client_provider.h"
#include "data/web_sockets/server_pod_web_socket_provider.h"
#include "support/fake_connectivity_monitor.h"
#include "support/test_support.h"
#include "web_sockets/streaming_fixture.h"

#include <QTest>

#include <memory>

namespace velmo::test {

// Reports that no session is stored, so the key manager built on it in ProviderFixture has none to
// read.
class NoSession final : public data::StoredSessionReader {
public:
    std::optional<protocol::authorization::AuthSession> getSession() const override {
        return std::nullopt;
    }
};

// Checks wait here until the test releases them with an answer.
struct VpnGate {
    bool active = false;
    // Counts the releases and doubles as the generation number a waiting check compares against.
    int released = 0;
    // Counts the checks begun, including those still waiting, so a test can tell when one has
    // reached the gate.
    int asked = 0;

    // One release answers every check waiting at that moment.
    void release(bool answer) {
        active = answer;
        ++released;
    }
};

// Takes the shared pointer by value, so the coroutine keeps the gate alive even if the fixture
// goes first.
inline QCoro::Task<bool> gatedVpnCheck(std::shared_ptr<VpnGate> gate) {
    ++gate->asked;
    // An earlier release does not answer a later check: one that starts when released is 1 waits
    // until it changes, say to 2.
    const int generation = gate->released;
    while (gate->released == generation) {
        co_await core::delay(std::chrono::milliseconds(5));
    }
    co_return gate->active;
}

// Members are built in this order, and later initialisers use earlier ones: internet needs
// monitor, clientProvider needs the server's port.
struct ProviderFixture {
    StreamingServer server;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeConnectivityMonitor> monitor =
        std::make_shared<FakeConnectivityMonitor>(core::ConnectivityReading::wifi);
    std::shared_ptr<core::InternetConnectionManager> internet =
        std::make_shared<core::InternetConnectionManager>(monitor);
    std::shared_ptr<data::ServerPodClientProvider> clientProvider =
        std::make_shared<data::ServerPodClientProvider>(
            server.baseUrl(),
            std::make_shared<data::ServerPodKeyManager>(std::make_shared<NoSession>()));
    std::shared_ptr<VpnGate> vpn = std::make_shared<VpnGate>();
    std::shared_ptr<data::ServerPodWebSocketProvider> provider;

    ProviderFixture() {
        // If this fails, the macro leaves the constructor early and provider stays null, which the
        // destructor allows for.
        QTRY_VERIFY(internet->hasInternet());
        // The check captures the gate itself, not the fixture, so it holds no pointer to a fixture
        // that may be gone.
        const auto gate = vpn;
        provider = std::make_shared<data::ServerPodWebSocketProvider>(
            internet, clientProvider, [gate] { return gatedVpnCheck(gate); }, clock);
    }
    ~ProviderFixture() {
        if (provider) {
            provider->dispose();
        }
        vpn->release(false);  // lets checks still waiting finish
    }

    [[nodiscard]] rpc::RpcClient& client() const { return clientProvider->client(); }
    void tick(int seconds = 1) { clock->advance(std::chrono::seconds(seconds)); }
};

// A device status pushed to "devices.deviceStatus".
inline QString deviceStatusFrame(const QString& ip) {
    return QStringLiteral(
               "{\"endpoint\":\"devices.deviceStatus\",\"object\":{\"className\":"
               "\"devices.DeviceConnectionStatus\",\"data\":{\"ip\":\"%1\",\"location\":{\"id\":1,"
               "\"country\":{\"id\":7,\"name\":\"Germany\",\"code\":\"DE\"},\"city\":{\"id\":3,"
               "\"name\":\"Berlin\",\"countryId\":7}},\"dateTime\":\"2024-05-01T10:00:00.000Z\"}}}")
        .arg(ip);
}

}  // namespace velmo::test
