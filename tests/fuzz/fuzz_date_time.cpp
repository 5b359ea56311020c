// Fuzz target: ISO 8601 date-time text from the backend. Any input must end in an instant or in
// nothing; an instant must write back to text that reads as the same instant.
#include "fuzz_input.h"
#include "rpc/date_time.h"

#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto instant = rpc::DateTime::parse(QString::fromUtf8(fuzz::bytesOf(data, size)));
    if (!instant) {
        return 0;
    }
    (void)instant->toQDateTime();
    if (rpc::DateTime::parse(instant->toIso8601()) != instant) {
        std::abort();
    }
    return 0;
}
