// A loopback server for update tests: a feed and installers, each path with its own answer (a
// status, a body, a wrong Content-Length, a connection cut part-way, or silence), and a release
// signing key made for the test run.
#pragma once

#include "update/appcast/appcast.h"
#include "update/release_manifest.h"

#include <QCryptographicHash>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include <sodium.h>

#include <optional>

namespace velmo::test {

class ReleaseServer final : public QTcpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        // Announces this length instead of the body's.
        std::optional<qint64> contentLength;
        // Sends this many bytes of the body, then closes the connection.
        std::optional<qint64> cutAfter;
        // Sends the headers and this many bytes, then stays silent.
        std::optional<qint64> stallAfter;
        // More header lines, each "Name: value".
        QByteArrayList headers = {};
    };

    QStringList paths;
    // Each request's line and headers, as they came.
    QByteArrayList requests;

    ReleaseServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (auto* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }

    void answer(const QString& path, Answer answer) { _answers[path] = std::move(answer); }
    [[nodiscard]] QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    void serve(QTcpSocket* socket) {
        auto& buffer = _buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) {
            return;
        }
        const QString path = QString::fromLatin1(buffer.split(' ').value(1));
        requests << buffer.left(buffer.indexOf("\r\n\r\n"));
        buffer.clear();
        paths << path;
        const Answer answer = _answers.value(path, Answer{404, "Not found", "text/plain"});
        const qint64 length = answer.contentLength.value_or(answer.body.size());
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                      " Status\r\nContent-Length: " + QByteArray::number(length) +
                      "\r\nContent-Type: " + answer.contentType + "\r\n");
        for (const QByteArray& header : answer.headers) {
            socket->write(header + "\r\n");
        }
        socket->write("Connection: close\r\n\r\n");
        if (answer.stallAfter) {
            socket->write(answer.body.left(*answer.stallAfter));
            return;
        }
        socket->write(answer.body.left(answer.cutAfter.value_or(answer.body.size())));
        socket->disconnectFromHost();
    }

    QHash<QString, Answer> _answers;
    QHash<QTcpSocket*, QByteArray> _buffers;
};

// An Ed25519 key pair made for one test run.
class SigningKey final {
public:
    SigningKey() {
        if (sodium_init() < 0) {
            qFatal("libsodium cannot start");
        }
        crypto_sign_keypair(_public, _secret);
    }

    [[nodiscard]] QString publicKeyBase64() const {
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(_public), sizeof _public).toBase64());
    }
    [[nodiscard]] QString signBase64(const QByteArray& message) const {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()),
                             static_cast<unsigned long long>(message.size()), _secret);
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64());
    }

    // The manifest of `release` as a publisher signs it for `body` on this platform, unless
    // `change` alters it first (another version, platform, file...).
    template <typename Change = void (*)(update::ReleaseManifest&)>
    void signRelease(
        update::AppcastRelease& release, const QByteArray& body,
        Change change = [](update::ReleaseManifest&) {}) const {
        update::ReleaseManifest manifest{
            release.displayVersion,
            release.version,
            update::ReleaseManifest::platformName(core::currentOperatingSystem()),
            release.downloadUrl.fileName(),
            body.size(),
            QCryptographicHash::hash(body, QCryptographicHash::Sha256),
            release.critical,
            release.minimumSystemVersion,
            release.releaseNotesUrl.toString()};
        change(manifest);
        release.manifest = manifest.toText();
        release.manifestSignature = signBase64(release.manifest);
        release.edSignature = signBase64(body);
    }
    // The feed's element that carries a release's manifest.
    [[nodiscard]] static QByteArray manifestElement(const update::AppcastRelease& release) {
        return "<velmo:manifest xmlns:velmo='urn:corvane:velmo:release-manifest' signature='" +
               release.manifestSignature.toLatin1() + "'>" + release.manifest.toBase64() +
               "</velmo:manifest>";
    }

private:
    unsigned char _public[crypto_sign_PUBLICKEYBYTES]{};
    unsigned char _secret[crypto_sign_SECRETKEYBYTES]{};
};

}  // namespace velmo::test
