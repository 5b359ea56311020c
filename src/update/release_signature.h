// Checks that a downloaded installer is the one the company signed: Ed25519 over the whole file,
// with the key and signature written as Sparkle writes them (base64).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velmo::update {

class ReleaseSignature final {
public:
    static constexpr qsizetype publicKeySize = 32;
    static constexpr qsizetype signatureSize = 64;

    // The 32 key bytes of a base64 public key; nothing when the text is not one.
    [[nodiscard]] static std::optional<QByteArray> decodePublicKey(const QString& base64);
    // The 64 bytes of a base64 signature (sparkle:edSignature); nothing when the text is not one.
    [[nodiscard]] static std::optional<QByteArray> decodeSignature(const QString& base64);
    // Whether `signature` is `publicKey`'s signature of `message`. False for keys or signatures
    // of the wrong size.
    [[nodiscard]] static bool verify(const QByteArray& publicKey, const QByteArray& signature,
                                     QByteArrayView message);
};

}  // namespace velmo::update
