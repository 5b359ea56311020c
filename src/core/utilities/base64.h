// Strict base64 for keys and signatures given as text: the whole text must decode, to exactly
// the size expected.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmo::core {

// The bytes of `base64` (surrounding white space ignored) when it decodes to `size` bytes.
[[nodiscard]] std::optional<QByteArray> decodeBase64Exactly(const QString& base64, qsizetype size);

// The size of an Ed25519 public key, as the deployment file gives the update key.
inline constexpr qsizetype ed25519PublicKeySize = 32;

}  // namespace velmo::core
