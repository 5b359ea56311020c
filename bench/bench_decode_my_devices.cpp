// Decoding a "devices.myDevices" answer of 10,000 devices into wire UserDevice values, as the
// client does, next to a plain QJsonDocument::fromJson of the same bytes in the same run. Prints
// both and their ratio.
#include "protocol/velmo_be_client.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace velmo;

namespace {

// Builds the array by hand with varied fields. Ids divisible by 3 (0, 3, 6) get a null udid and
// the others a string, system cycles through 0 to 6, and only device 0 is the default.
QByteArray answer(int devices) {
    QByteArray out = "[";
    for (int i = 0; i < devices; ++i) {
        if (i > 0) {
            out += ',';
        }
        out +=
            R"({"id":)" + QByteArray::number(i) + R"(,"name":"Ноутбук )" + QByteArray::number(i) +
            R"(","serialNumber":"C02XK)" + QByteArray::number(100000 + i) + R"(","udid":)" +
            (i % 3 == 0 ? QByteArray("null") : R"("5f1c-)" + QByteArray::number(i) + '"') +
            R"(,"model":"MacBookPro18,1","system":)" + QByteArray::number(i % 7) +
            R"(,"isDefault":)" + (i == 0 ? "true" : "false") +
            R"(,"addedAt":"2024-03-01T09:15:00.000Z","lastUpdated":"2024-03-02T10:00:00.123456Z"})";
    }
    return out + "]";
}

// The best of `rounds` timings, in milliseconds.
double best(int rounds, const std::function<void()>& work) {
    // Starts above any real timing, so the first round replaces it. With zero rounds this value
    // itself would be returned.
    double fastest = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

}  // namespace

int main() {
    const QByteArray bytes = answer(10'000);
    const int rounds = 15;
    // Both measured lambdas add their result size here and the total is printed, so the work has a
    // visible use and cannot be optimised away. If both read all 10,000 devices in 15 rounds, the
    // checksum is 2 * 15 * 10,000 = 300,000.
    qsizetype sink = 0;
    const double reference =
        best(rounds, [&] { sink += QJsonDocument::fromJson(bytes).array().size(); });
    // Runs after the reference over the same bytes and the same number of rounds, so the two
    // minima can be divided.
    const double decoding = best(
        rounds, [&] { sink += protocol::devices::EndpointMyDevices::readResult(bytes).size(); });
    std::printf("answer: %lld bytes, 10000 devices (checksum %lld)\n",
                static_cast<long long>(bytes.size()), static_cast<long long>(sink));
    std::printf("QJsonDocument::fromJson:          %8.2f ms\n", reference);
    std::printf("decode into List<UserDevice>:     %8.2f ms\n", decoding);
    std::printf("ratio (decode / fromJson):        %8.2f\n", decoding / reference);
    return 0;
}
