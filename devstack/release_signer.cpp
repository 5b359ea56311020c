/*
 * Keeps an Ed25519 key as a 32-byte seed, signs messages with it and derives its public half. The
 * seed comes from a hex file that is written on first use and read from then on. Each signing or
 * public key call builds a fresh OpenSSL key from the seed and frees it on return. The manifest
 * and the sample installer are plain text builders that use no key; their bytes can be passed to
 * sign. Failures of the key file or of OpenSSL are thrown as std::runtime_error.
 */
#include "release_signer.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace velmo::devstack {

namespace {

constexpr qsizetype kSeedBytes = 32;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Never returns null, so callers use the key unchecked. A seed of the wrong length, which the
// public constructor accepts, is refused here.
KeyPtr privateKey(const QByteArray& seed) {
    KeyPtr key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char*>(seed.data()),
                                            static_cast<size_t>(seed.size())),
               &EVP_PKEY_free);
    if (!key) {
        throw std::runtime_error("cannot load the release signing key");
    }
    return key;
}

}  // namespace

ReleaseSigner ReleaseSigner::loadOrCreate(const QString& keyPath) {
    QFile file(keyPath);
    // An existing file is never replaced: if it cannot be read or is damaged, loading fails, so
    // the key does not change unnoticed.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read the release signing key");
        }
        const QByteArray seed = QByteArray::fromHex(file.readAll().trimmed());
        // fromHex skips characters that are not hex digits, so damage shows up as a wrong size. 64
        // digits give 32 bytes, 62 give only 31.
        if (seed.size() != kSeedBytes) {
            throw std::runtime_error("the release signing key file is damaged");
        }
        return ReleaseSigner(seed);
    }
    const QByteArray hex(kStandInReleaseSeed);
    // NewOnly fails if the file has appeared since the check above. The permissions are narrowed
    // before the seed is written, and flush brings out write errors that buffering would hide.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(hex + '\n') < 0 || !file.flush()) {
        throw std::runtime_error("cannot write the release signing key");
    }
    return ReleaseSigner(QByteArray::fromHex(hex));
}

QByteArray ReleaseSigner::sign(const QByteArray& message) const {
    const KeyPtr key = privateKey(_seed);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    size_t length = static_cast<size_t>(signature.size());
    // Ed25519 takes no separate digest, hence the null arguments, and signs the whole message in
    // one call. length goes in as the buffer size and comes back as the bytes written.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       static_cast<size_t>(message.size())) != 1 ||
        length != 64) {
        throw std::runtime_error("cannot sign the release");
    }
    return signature;
}

QByteArray ReleaseSigner::publicKey() const {
    const KeyPtr key = privateKey(_seed);
    QByteArray bytes(32, '\0');
    size_t length = static_cast<size_t>(bytes.size());
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(bytes.data()),
                                    &length) != 1 ||
        length != 32) {
        throw std::runtime_error("cannot read the release public key");
    }
    return bytes;
}

QByteArray ReleaseSigner::manifest(const QString& version, const QString& build,
                                   const QString& platform, const QString& fileName,
                                   const QByteArray& installer, const Offer& offer) {
    // A signature over this text covers the order of the lines and the final newline too, so
    // whatever checks it must expect exactly this layout.
    return "velmo-release-manifest/2\nversion=" + version.toUtf8() + "\nbuild=" + build.toUtf8() +
           "\nplatform=" + platform.toUtf8() + "\nfile=" + fileName.toUtf8() +
           "\nlength=" + QByteArray::number(installer.size()) +
           "\nsha256=" + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() +
           "\ncritical=" + QByteArray(offer.critical ? "1" : "0") +
           "\nminimumSystemVersion=" + offer.minimumSystemVersion.toUtf8() +
           "\nnotes=" + offer.releaseNotes.toUtf8() + "\n";
}

QByteArray ReleaseSigner::sampleInstaller(const QString& version, const QString& recordFile) {
    // Single quotes hold anything but a single quote, which closes, escapes and reopens.
    QByteArray quoted = recordFile.toUtf8();
    // For example, a'b becomes a'\''b; the outer quotes are added in the script below.
    quoted.replace('\'', "'\\''");
    return "#!/bin/sh\n"
           "# Velmo Desktop " +
           version.toUtf8() +
           ": the stand-in's sample installer. It installs nothing; it records that it ran.\n"
           "printf '%s %s\\n' '" +
           version.toUtf8() + "' \"$(date -u +%Y-%m-%dT%H:%M:%SZ)\" >> '" + quoted + "'\n";
}

}  // namespace velmo::devstack
