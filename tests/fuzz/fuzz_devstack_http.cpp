// Fuzz target: what the stand-in reads itself from a request before the HTTP server does (the
// head that the body cap looks at), form bodies, and the client's streaming frames.
#include "fuzz_input.h"
#include "loopback_http_server.h"
#include "request_head.h"
#include "stream_hub.h"

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    (void)devstack::readRequestHead(bytes);
    (void)devstack::parseForm("application/x-www-form-urlencoded", bytes.toByteArray());
    (void)devstack::readClientFrame(QString::fromUtf8(bytes));
    return 0;
}
