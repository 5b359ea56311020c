// The stand-in's release signing: an Ed25519 key in the data folder that signs the sample
// installer it publishes under the update feed, as a company's release pipeline signs its own.
#pragma once

#include <QByteArray>
#include <QString>

namespace velmo::devstack {

// Seed of the key a new data folder gets: the private half of the development deployment's
// "updatePublicKey" (a test checks that the two agree). A stand-in key that signs nothing real.
inline constexpr char kStandInReleaseSeed[] =
    "5f1c0a7e93b24d6a8e17c3f0b9d4265a1e8c7b3f60a94d25c8e1f7b03a6d9e42";

class ReleaseSigner final {
public:
    // The key of a 32-byte seed.
    explicit ReleaseSigner(QByteArray seed) : _seed(std::move(seed)) {}
    // Reads the key file (the seed in hex), or writes one with the stand-in's seed (mode 0600).
    // Throws std::runtime_error when it cannot.
    static ReleaseSigner loadOrCreate(const QString& keyPath);

    // The 64-byte Ed25519 signature of `message`.
    [[nodiscard]] QByteArray sign(const QByteArray& message) const;
    // The 32 public key bytes.
    [[nodiscard]] QByteArray publicKey() const;

    // The release manifest the program checks before it offers or starts a release: what the
    // key vouches for besides the bytes (version, build, platform, file name, length, SHA-256)
    // and how the release is offered (critical, minimum system, release notes' address).
    struct Offer {
        bool critical = false;
        QString minimumSystemVersion;
        QString releaseNotes;
    };
    [[nodiscard]] static QByteArray manifest(const QString& version, const QString& build,
                                             const QString& platform, const QString& fileName,
                                             const QByteArray& installer, const Offer& offer);

    // The sample "installer" of `version`: a shell script that installs nothing and appends a
    // line to `recordFile`, so that a test can see it ran.
    [[nodiscard]] static QByteArray sampleInstaller(const QString& version,
                                                    const QString& recordFile);

private:
    QByteArray _seed;
};

}  // namespace velmo::devstack
