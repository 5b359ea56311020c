// Fuzz target: the entries kept between runs, the session and the user. Any input must end in a
// value or in the reader's own error; a session that reads must write back to the same session.
#include "data/preferences/stored_entries.h"
#include "fuzz_input.h"
#include "rpc/json.h"
#include "rpc/rpc_exceptions.h"

#include <cstdlib>
#include <stdexcept>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    try {
        const auto session = data::readStoredSession(bytes);
        if (data::readStoredSession(rpc::writeJson(session.toJson())) != session) {
            std::abort();
        }
    } catch (const rpc::RpcFailure&) {
    }
    try {
        const domain::User user = data::readStoredUser(bytes);
        (void)user.toJsonText();
        (void)user.fullName();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
