/*
 * Issues and checks HS256 tokens with one symmetric key, held by the object for its lifetime. The
 * key comes from a base64 file that is created on first use. Signing joins the encoded header and
 * payload with a dot and appends their HMAC. Verifying recomputes that HMAC over the received
 * text, and hands out the claims only once form, algorithm and signature have all passed.
 */
#include "jwt.h"

#include <QFile>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

constexpr qsizetype kKeyBytes = 32;
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Qt's hash() takes the message first and the key second, the reverse of this helper's parameters.
QByteArray hmac(const QByteArray& key, const QByteArray& data) {
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// The loop ORs every byte difference together rather than stopping at the first, so its duration
// does not tell how many leading bytes matched.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

// Gives nothing on an illegal character, where Qt's default decoding would skip it and accept the
// rest.
std::optional<QByteArray> decodeSegment(const QByteArray& segment) {
    auto result = QByteArray::fromBase64Encoding(
        segment, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return std::nullopt;
    }
    return *result;
}

}  // namespace

Jwt Jwt::loadOrCreate(const QString& keyPath) {
    QFile file(keyPath);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read the signing key");
        }
        const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
        // Decoding the key file skips invalid characters, so damage shows up as a short key. An
        // empty file yields 0 bytes and is refused too.
        if (key.size() < kKeyBytes) {
            throw std::runtime_error("the signing key file is damaged");
        }
        return Jwt(key);
    }
    QByteArray key(kKeyBytes, '\0');
    // Fills the 32 bytes as 8 words of 4 bytes from the system's random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()),
                                          kKeyBytes / sizeof(quint32));
    // Restrict the mode before the key is written, so it is never readable by others.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(key.toBase64() + '\n') < 0 || !file.flush()) {
        throw std::runtime_error("cannot write the signing key");
    }
    return Jwt(key);
}

QString Jwt::sign(const QJsonObject& claims) const {
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(kBase64Url);
    const QByteArray payload =
        QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
    const QByteArray input = header + '.' + payload;
    return QString::fromLatin1(input + '.' + hmac(_key, input).toBase64(kBase64Url));
}

std::optional<QJsonObject> Jwt::verify(const QString& token) const {
    if (token.size() > 8192) {
        return std::nullopt;
    }
    const QByteArray bytes = token.toLatin1();
    const QList<QByteArray> parts = bytes.split('.');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const auto header = decodeSegment(parts[0]);
    const auto payload = decodeSegment(parts[1]);
    const auto signature = decodeSegment(parts[2]);
    if (!header || !payload || !signature) {
        return std::nullopt;
    }
    // Only HS256 is accepted: "none" or another algorithm never passes.
    const QJsonDocument headerJson = QJsonDocument::fromJson(*header);
    if (!headerJson.isObject() || headerJson.object().value(u"alg"_s).toString() != u"HS256"_s) {
        return std::nullopt;
    }
    // The HMAC covers the segments exactly as received, so nothing depends on JSON being
    // re-encoded identically. The payload is parsed only after this check.
    if (!constantTimeEquals(*signature, hmac(_key, parts[0] + '.' + parts[1]))) {
        return std::nullopt;
    }
    const QJsonDocument payloadJson = QJsonDocument::fromJson(*payload);
    if (!payloadJson.isObject()) {
        return std::nullopt;
    }
    return payloadJson.object();
}

}  // namespace velmo::devstack
