// Runs velmo-devstack as a separate process on free loopback ports with its own data folder, over
// TLS, and talks to it with plain requests, as the program and the e2e tests do. The stand-in's
// test authority is trusted by this test process only. Under Wine, where a Windows test cannot
// wait for a Linux process, tests/windows/devstack_launcher.py starts it on the fixture's behalf
// (VELMO_DEVSTACK_LAUNCHER names its port).
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace velmo::test {

struct HttpResult {
    int status = 0;
    QByteArray body;
    QByteArray location;  // of a redirect
    QByteArray contentType;

    [[nodiscard]] QJsonObject json() const;
    [[nodiscard]] QUrlQuery redirectQuery() const;
};

struct BackendSession {
    QString access;
    QString refresh;
    qint64 id = 0;  // from the access token's "sid"
};

struct KeycloakTokens {
    QString access;
    QString refresh;
};

class DevStackProcess final {
public:
    DevStackProcess();
    ~DevStackProcess();

    // Starts the binary with ports 0 and TLS, waits for its ready line and trusts the authority it
    // names. Returns an error text or "".
    [[nodiscard]] QString start(const QStringList& extraArguments = {});
    // Asks it to quit (SIGTERM) and returns its exit code; -1 when it crashed or hung.
    int stop();
    [[nodiscard]] bool isRunning() const;
    // Everything the stand-in has logged so far.
    [[nodiscard]] QByteArray log();

    [[nodiscard]] QString dataDir() const { return _dataDir.path(); }
    // 0 when the launcher started it.
    [[nodiscard]] qint64 processId() const { return _process.processId(); }
    [[nodiscard]] QUrl backend() const { return _backend; }
    [[nodiscard]] QUrl keycloak() const { return _keycloak; }
    [[nodiscard]] QUrl google() const { return _google; }
    [[nodiscard]] QUrl keycloakTokenUrl() const;
    // The test authority's certificate file named on the ready line.
    [[nodiscard]] QString authorityFile() const { return _authorityFile; }

    HttpResult get(const QUrl& url);
    HttpResult post(const QUrl& url, const QByteArray& body, const QByteArray& contentType);
    HttpResult postForm(const QUrl& url, const QList<std::pair<QString, QString>>& fields);
    // A backend call: the arguments, then "auth" when given, then "method": "call".
    HttpResult call(const QString& endpoint, const QJsonObject& arguments = {},
                    const std::optional<QString>& auth = std::nullopt);
    HttpResult control(const QString& action, const QString& query = {}, bool isPost = true);

    // The Google code flow with one-request consent; returns the Google access token or "".
    QString googleAccessToken(const QString& email);
    KeycloakTokens exchange(const QString& googleAccessToken);
    KeycloakTokens keycloakRefresh(const QString& refreshToken);
    // Google, Keycloak and the backend login; an empty session on any failure.
    BackendSession signIn(const QString& email,
                          const QString& serialNumber = QStringLiteral("TEST-SN-1"),
                          const QString& deviceName = QStringLiteral("TEST-PC"));

    // A token signed with the stand-in's own key, as if it had issued these claims.
    [[nodiscard]] QString signWithStandInKey(const QJsonObject& claims) const;

    // Runs the binary to its end with these arguments only; returns its exit code.
    static int runToExit(const QStringList& arguments, QByteArray* output = nullptr);
    // The deployment file the program and the stand-in are built with.
    [[nodiscard]] static QJsonObject deployConfig();

    [[nodiscard]] static QJsonObject deviceInfo(const QString& serialNumber, const QString& name,
                                                int system = 1);
    [[nodiscard]] static QJsonObject jwtPayload(const QString& token);
    [[nodiscard]] static QString keycloakSecret();
    [[nodiscard]] static QString googleClientId();
    [[nodiscard]] static QString pkceChallenge(const QString& verifier);

private:
    HttpResult send(QNetworkReply* reply);
    QString takeReadyLine(const QByteArray& line);

    QTemporaryDir _dataDir;
    QProcess _process;
    std::unique_ptr<QTcpSocket> _launcher;
    QByteArray _log;
    QNetworkAccessManager _network;
    QUrl _backend, _keycloak, _google;
    QString _authorityFile;
};

// Adds the certificate authority in `pemFile` to the default TLS configuration of this process:
// the tests' only way to trust the stand-in. Returns false when the file holds no certificate.
bool trustAuthority(const QString& pemFile);

}  // namespace velmo::test
