// Fuzz target: the entries kept between runs, the session and the user. Any input must end in a
// value or in the reader's own error; a session that reads must write back to the same session.
#include "core/exception/format_exception.h"
#include "core/utilities/json.h"
#include "data/preferences/stored_entries.h"
#include "fuzz_input.h"

#include <cstdlib>
#include <stdexcept>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    try {
        const auto session = data::readStoredSession(bytes);
        if (data::readStoredSession(core::writeJson(session.toJson())) != session) {
            std::abort();
        }
    } catch (const core::FormatException&) {
    }
    try {
        const domain::User user = data::readStoredUser(bytes);
        (void)user.toJsonText();
        (void)user.fullName();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
