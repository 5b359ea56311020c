#include "core/auto_update/release_signature.h"

#include <sodium.h>

namespace velmo::core {

namespace {

static_assert(ReleaseSignature::publicKeySize == crypto_sign_PUBLICKEYBYTES);
static_assert(ReleaseSignature::signatureSize == crypto_sign_BYTES);

std::optional<QByteArray> decodeExactly(const QString& base64, qsizetype size) {
    const auto decoded = QByteArray::fromBase64Encoding(
        base64.trimmed().toLatin1(),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size) {
        return std::nullopt;
    }
    return decoded.decoded;
}

}  // namespace

std::optional<QByteArray> ReleaseSignature::decodePublicKey(const QString& base64) {
    return decodeExactly(base64, publicKeySize);
}

std::optional<QByteArray> ReleaseSignature::decodeSignature(const QString& base64) {
    return decodeExactly(base64, signatureSize);
}

bool ReleaseSignature::verify(const QByteArray& publicKey, const QByteArray& signature,
                              QByteArrayView message) {
    if (publicKey.size() != publicKeySize || signature.size() != signatureSize) {
        return false;
    }
    // Idempotent and thread-safe.
    if (sodium_init() < 0) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) ==
           0;
}

}  // namespace velmo::core
