/*
 * Decodes base64 keys and signatures to fixed sizes and checks Ed25519 signatures with libsodium.
 * Both decoders give nothing for a wrong length, and verify() tests the sizes again because it
 * takes plain byte arrays from its callers.
 */
#include "update/release_signature.h"

#include "core/utilities/base64.h"

#include <sodium.h>

namespace velmo::update {

namespace {

static_assert(ReleaseSignature::publicKeySize == crypto_sign_PUBLICKEYBYTES);
static_assert(ReleaseSignature::signatureSize == crypto_sign_BYTES);
// The deployment file's key is checked against the same size when it is read.
static_assert(ReleaseSignature::publicKeySize == core::ed25519PublicKeySize);

}  // namespace

std::optional<QByteArray> ReleaseSignature::decodePublicKey(const QString& base64) {
    return core::decodeBase64Exactly(base64, publicKeySize);
}

std::optional<QByteArray> ReleaseSignature::decodeSignature(const QString& base64) {
    return core::decodeBase64Exactly(base64, signatureSize);
}

bool ReleaseSignature::verify(const QByteArray& publicKey, const QByteArray& signature,
                              QByteArrayView message) {
    // libsodium receives bare pointers for the key and signature, so a shorter array would be read
    // past its end. An empty key, which Updater keeps when decoding fails, also ends here as
    // false.
    if (publicKey.size() != publicKeySize || signature.size() != signatureSize) {
        return false;
    }
    // Idempotent and thread-safe.
    if (sodium_init() < 0) {
        return false;
    }
    // The function returns 0 for a valid signature and -1 otherwise, hence the comparison with 0.
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) ==
           0;
}

}  // namespace velmo::update
