// Reading one JSON object of 100,000 keys with core::parseJson, next to QJsonDocument::fromJson of
// the same bytes in the same run. The reader must stay linear in the number of keys: its ratio to
// fromJson stays below 2. Prints both and their ratio.
#include "core/utilities/json.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace velmo;

namespace {

QByteArray object(int keys) {
    QByteArray out = "{";
    for (int i = 0; i < keys; ++i) {
        if (i > 0) {
            out += ',';
        }
        out += "\"key" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    }
    return out + "}";
}

// The best of `rounds` timings, in milliseconds.
double best(int rounds, const std::function<void()>& work) {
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
    const int keys = 100'000;
    const QByteArray bytes = object(keys);
    const int rounds = 9;
    qsizetype sink = 0;
    const double reference =
        best(rounds, [&] { sink += QJsonDocument::fromJson(bytes).object().size(); });
    const double parsing = best(rounds, [&] { sink += core::parseJson(bytes).toMap().size(); });
    std::printf("object: %lld bytes, %d keys (checksum %lld)\n",
                static_cast<long long>(bytes.size()), keys, static_cast<long long>(sink));
    std::printf("QJsonDocument::fromJson: %8.2f ms\n", reference);
    std::printf("core::parseJson:         %8.2f ms\n", parsing);
    std::printf("ratio (parseJson / fromJson): %5.2f (budget: below 2)\n", parsing / reference);
    return 0;
}
