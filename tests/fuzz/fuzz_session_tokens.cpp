// Fuzz target: the stored backend session's tokens, read for their payload and their lifetime
// claims ("iat", "exp"). Any input must end in a reading or in std::invalid_argument.
#include "core/utilities/clock.h"
#include "core/utilities/jwt.h"
#include "data/session/helper/session_lifetime_helper.h"
#include "fuzz_input.h"

#include <stdexcept>

using namespace velmo;

namespace {

class FixedClock final : public core::SystemClock {
public:
    [[nodiscard]] TimePoint now() const override {
        return TimePoint(std::chrono::seconds(1'714'557'600));  // 2024-05-01
    }
};

void readSession(const QString& access, const QString& refresh) {
    try {
        (void)core::decodeJwtPayload(access);
    } catch (const std::invalid_argument&) {
    }
    const FixedClock clock;
    try {
        const data::SessionLifeTimeHelper helper(access, refresh, clock);
        (void)helper.tokenExpirationTime();
        (void)helper.shouldRefresh();
        (void)helper.canRefresh();
    } catch (const std::invalid_argument&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [first, second] = fuzz::splitAtNewline(fuzz::bytesOf(data, size));
    // The two tokens as stored text...
    readSession(QString::fromUtf8(first), QString::fromUtf8(second));
    // ...and as the payloads of well-formed tokens, where the claims are read.
    readSession(fuzz::tokenWithPayload(first), fuzz::tokenWithPayload(second));
    return 0;
}
