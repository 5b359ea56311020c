// Fuzz target: backend answers and streamed frames, as hostile bytes. Any input must end in a
// value, an RPC failure or a format failure; a crash, a sanitizer report or another exception
// type is a bug.
#include "core/exception/format_exception.h"
#include "core/utilities/json.h"
#include "protocol/velmo_be_client.h"
#include "rpc/codec.h"
#include "rpc/rpc_exceptions.h"
#include "rpc/stream_frame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmo;

namespace {

template <class F>
void expectValueOrFailure(F&& f) {
    try {
        f();
    } catch (const rpc::RpcFailure&) {
    } catch (const core::FormatException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto& registry = protocol::Protocol::instance();

    // A failure body: class-tagged decoding and the backend exception check.
    expectValueOrFailure([&] {
        const protocol::StreamMessage object = registry.deserializeByClassName(bytes);
        (void)registry.asBackendException(object);
    });
    // A call's result of each shape the client reads, straight from the text. Devices that read
    // must come from text the tree parser takes too: the reader checks everything it skips.
    std::optional<QList<protocol::devices::UserDevice>> read;
    expectValueOrFailure([&] { read = protocol::devices::EndpointMyDevices::readResult(bytes); });
    if (read) {
        try {
            (void)core::parseJson(bytes);
        } catch (const core::FormatException&) {
            std::abort();
        }
    }
    expectValueOrFailure([&] { (void)protocol::employee::EndpointMe::readResult(bytes); });
    expectValueOrFailure([&] { (void)protocol::authorization::EndpointLogin::readResult(bytes); });
    // A streamed frame, and the object it pushes.
    expectValueOrFailure([&] {
        const rpc::StreamFrame frame = rpc::decodeStreamFrame(bytes);
        if (!frame.isControl) {
            (void)registry.deserializeByClassName(frame.object);
        }
    });
    // Whatever parses must write back to text that parses to the same value.
    try {
        const core::JsonValue value = core::parseJson(bytes);
        if (core::parseJson(core::writeJson(value)) != value) {
            std::abort();
        }
    } catch (const core::FormatException&) {
    }
    return 0;
}
