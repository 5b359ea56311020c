// Runs a fuzz target without libFuzzer (GCC builds): every file of the corpus, then a bounded
// number of random mutations of them. Arguments: corpus folder, number of mutations.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Defined by the targets that need set-up once (libFuzzer calls it the same way).
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

void run(const QByteArray& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()),
                           static_cast<std::size_t>(input.size()));
}

QByteArray mutate(QByteArray input, QRandomGenerator& random) {
    static const char tokens[] = "{}[]\",:0123456789.eE-+ntfu\\\xff\xc3";
    const int steps = 1 + random.bounded(8);
    for (int i = 0; i < steps; ++i) {
        const auto at = input.isEmpty() ? 0 : random.bounded(input.size());
        switch (random.bounded(4)) {
            case 0:
                input.insert(at, tokens[random.bounded(int(sizeof(tokens) - 1))]);
                break;
            case 1:
                if (!input.isEmpty()) {
                    input.remove(at, 1 + random.bounded(4));
                }
                break;
            case 2:
                if (!input.isEmpty()) {
                    input[at] = static_cast<char>(random.bounded(256));
                }
                break;
            default:
                input.truncate(at);  // truncated frames
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <corpus dir> <mutations>\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    QList<QByteArray> corpus;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            corpus.append(file.readAll());
        }
    }
    for (const QByteArray& input : corpus) {
        run(input);
    }
    // Deep nesting, a huge number and a 1 MB array, beyond what the mutations reach.
    run(QByteArray(200000, '['));
    run(QByteArray("[") + QByteArray(5000, '9') + "]");
    QByteArray large = "[0";
    while (large.size() < (1 << 20)) {
        large += ",0";
    }
    run(large + ']');
    QRandomGenerator random(20240501);
    const long mutations = std::atol(argv[2]);
    for (long i = 0; i < mutations && !corpus.isEmpty(); ++i) {
        run(mutate(corpus.at(random.bounded(corpus.size())), random));
    }
    std::printf("ran %lld inputs\n", static_cast<long long>(corpus.size() + mutations + 3));
    return 0;
}
