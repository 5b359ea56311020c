// A stream use case the test feeds by hand, and short builders of connection pictures.
#pragma once

#include "core/async/stream.h"
#include "domain/connection/models/device_connection_data.h"
#include "domain/use_case.h"

#include <QString>

namespace velmo::test {

// Each execute() hands out a stream of the same `values`, so a second bloc built over this fake is
// fed by the same add() calls.
class FakeObserveConnectionData final : public domain::StreamUseCase<domain::DeviceConnectionData> {
public:
    core::Stream<domain::DeviceConnectionData> execute(const domain::NoParams&) override {
        ++executed;
        return values.stream();
    }

    core::ReplayStream<domain::DeviceConnectionData> values;
    int executed = 0;
};

// Leaves retryInSeconds untouched; a test that needs a countdown sets it on the returned value.
inline domain::DeviceConnectionData connectionPicture(
    core::ConnectivityReading reading, domain::ServerConnectionStatus status,
    std::optional<domain::ConnectionData> report = std::nullopt) {
    return domain::DeviceConnectionData{reading, status, std::move(report)};
}

// The screen tests compare the shown address with this one as a literal, so the two have to change
// together.
inline domain::ConnectionData berlinReport() {
    return domain::ConnectionData{
        QStringLiteral("198.51.100.4"),
        domain::Location{QStringLiteral("Berlin"), QStringLiteral("Germany"),
                         QStringLiteral("DE")}};
}

}  // namespace velmo::test
