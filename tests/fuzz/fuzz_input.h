// Helpers shared by the fuzz targets: the input as Qt bytes, and well-formed wrappers that carry it
// past checks random bytes rarely pass (base64url segments of a token, an HMAC signature).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace velmo::fuzz {

inline QByteArrayView bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input cut at its first newline; the second part is empty when there is none.
inline std::pair<QByteArrayView, QByteArrayView> splitAtNewline(QByteArrayView bytes) {
    const qsizetype at = bytes.indexOf('\n');
    if (at < 0) {
        return {bytes, {}};
    }
    return {bytes.first(at), bytes.sliced(at + 1)};
}

inline QByteArray base64Url(QByteArrayView bytes) {
    return bytes.toByteArray().toBase64(QByteArray::Base64UrlEncoding |
                                        QByteArray::OmitTrailingEquals);
}

// A token of three parts whose payload is the given bytes (header and signature are not read).
inline QString tokenWithPayload(QByteArrayView payload) {
    return QString::fromLatin1("eyJhbGciOiJIUzI1NiJ9." + base64Url(payload) + ".c2lnbmF0dXJl");
}

}  // namespace velmo::fuzz
