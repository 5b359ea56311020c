// Fuzz target: requests to the loopback listener that waits for the browser after sign-in. Any
// input must be read as one of the kinds; the browser's answer carries a code or an error, never
// both, and only with our state.
#include "core/platform/google_sign_in/loopback_redirect_listener.h"
#include "fuzz_input.h"

#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Kind = core::RedirectRequest::Kind;
    const auto read = core::readRedirectRequest(fuzz::bytesOf(data, size),
                                                QStringLiteral("Zm9vYmFyLXN0YXRlLTAxMjM0NTY3"));
    const bool hasCode = read.redirect.code.has_value();
    const bool hasError = read.redirect.error.has_value();
    if (read.kind == Kind::redirect ? hasCode == hasError : hasCode || hasError) {
        std::abort();
    }
    return 0;
}
