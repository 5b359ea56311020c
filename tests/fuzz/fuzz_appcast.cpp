// Fuzz target: the update feed, an RSS appcast from the network. Any input must end in a list of
// releases or in AppcastError.
#include "fuzz_input.h"
#include "update/appcast/appcast.h"

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    try {
        int items = 0;
        const auto releases = update::Appcast::parse(bytes.toByteArray(), &items);
        (void)update::Appcast::latest(releases);
        for (std::size_t i = 1; i < releases.size(); ++i) {
            (void)update::Appcast::compareVersions(releases[i - 1].version, releases[i].version);
        }
    } catch (const update::AppcastError&) {
    }
    // Versions straight from the input, as an item's text would give them.
    const auto [left, right] = fuzz::splitAtNewline(bytes);
    (void)update::Appcast::compareVersions(QString::fromUtf8(left), QString::fromUtf8(right));
    return 0;
}
