#include "devstack_fixture.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmo::test {

namespace {

// A file that cannot be opened or parsed gives an empty object, so the secret and client id read
// from it become empty strings.
QJsonObject readDeployConfig() {
    QFile file(QStringLiteral(VELMO_DEPLOY_CONFIG_FILE));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

// One question to the launcher and its answer; an empty object when it does not answer.
QJsonObject askLauncher(QTcpSocket& launcher, const QJsonObject& question, int timeoutMs) {
    // The exchange is one JSON object per line. Compact JSON contains no raw line break, so the
    // added one marks the end of the question.
    launcher.write(QJsonDocument(question).toJson(QJsonDocument::Compact) + '\n');
    QDeadlineTimer deadline(timeoutMs);
    // Waits in slices of at most 200 ms, so a long wait still notices the deadline or a lost
    // connection. The buffer is checked first, so an answer that has already arrived is read even
    // if the launcher then hangs up.
    while (!launcher.canReadLine() && !deadline.hasExpired() &&
           launcher.state() == QAbstractSocket::ConnectedState) {
        launcher.waitForReadyRead(200);
    }
    return QJsonDocument::fromJson(launcher.readLine()).object();
}

// Null means only that the variable is not set. If connecting fails, the unconnected socket is
// still returned, and askLauncher() then yields an empty object, which the callers treat as a
// failure instead of falling back to a local process.
std::unique_ptr<QTcpSocket> connectLauncher() {
    const QByteArray port = qgetenv("VELMO_DEVSTACK_LAUNCHER");
    if (port.isEmpty()) {
        return nullptr;
    }
    auto launcher = std::make_unique<QTcpSocket>();
    launcher->connectToHost(QHostAddress::LocalHost, port.toUShort());
    launcher->waitForConnected(10000);
    return launcher;
}

// The verifier and the redirect address are used twice in googleAccessToken(), for the consent and
// for the token; both requests must carry the same values.
const QString kVerifier = u"test-verifier-0123456789-abcdefghijklmnopqrstuvwxyz"_s;
const QString kRedirect = u"http://127.0.0.1:49152/callback"_s;

}  // namespace

bool trustAuthority(const QString& pemFile) {
    const QList<QSslCertificate> authority = QSslCertificate::fromPath(pemFile);
    if (authority.isEmpty()) {
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(authority);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

QJsonObject HttpResult::json() const {
    return QJsonDocument::fromJson(body).object();
}

// Keeps the percent-escapes as they were received, so a value containing an escaped & or = is not
// split; the caller decodes the item it picks.
QUrlQuery HttpResult::redirectQuery() const {
    return QUrlQuery(QUrl::fromEncoded(location).query(QUrl::FullyEncoded));
}

DevStackProcess::DevStackProcess() {
    _process.setProgram(QStringLiteral(VELMO_DEVSTACK_BINARY));
    // Undefined behaviour in the stand-in ends it, so the tests notice.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"UBSAN_OPTIONS"_s, u"halt_on_error=1:print_stacktrace=1"_s);
    _process.setProcessEnvironment(environment);
}

// A test that has called stop() itself gets 0 here, because by then there is neither a launcher
// nor a running process.
DevStackProcess::~DevStackProcess() {
    // A leak, undefined behaviour or a crash in the stand-in fails the test that ran it.
    if (const int code = stop(); code != 0) {
        qFatal("velmo-devstack ended with %d:\n%s", code, log().constData());
    }
}

// Returns an empty string on success and otherwise the reason as text, with the log where there is
// one.
QString DevStackProcess::start(const QStringList& extraArguments) {
    // Port 0 conventionally asks for any free port, so the real addresses are taken from the ready
    // line. The extra arguments come last.
    _process.setArguments(QStringList{u"--data-dir"_s, _dataDir.path() + u"/data"_s,
                                      u"--backend-port"_s, u"0"_s, u"--keycloak-port"_s, u"0"_s,
                                      u"--google-port"_s, u"0"_s, u"--tls"_s} +
                          extraArguments);
    if ((_launcher = connectLauncher())) {
        const QJsonObject answer =
            askLauncher(*_launcher,
                        {{u"arguments"_s, QJsonArray::fromStringList(_process.arguments())},
                         {u"mode"_s, u"serve"_s}},
                        40000);
        // A launcher that did not answer ends up here too, since its answer is an empty object.
        if (!answer.contains(u"ready"_s)) {
            _log += QByteArray::fromBase64(answer.value(u"log"_s).toString().toLatin1());
            // Without the launcher, stop() sees a local process that was never started and returns
            // 0, so the destructor does not abort on top of the error returned here.
            _launcher.reset();
            return u"no ready line: "_s + QString::fromUtf8(_log);
        }
        return takeReadyLine(answer.value(u"ready"_s).toString().toUtf8());
    }
    _process.start();
    if (!_process.waitForStarted(10000)) {
        return u"the stand-in did not start"_s;
    }
    QByteArray out;
    QDeadlineTimer deadline(30000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        // A false result may only mean that 200 ms passed without output; the loop gives up early
        // only if the process has ended as well.
        if (!_process.waitForReadyRead(200) && _process.state() != QProcess::Running) {
            break;
        }
        out += _process.readAllStandardOutput();
    }
    _log += _process.readAllStandardError();
    return takeReadyLine(out);
}

// Expects exactly five words separated by single spaces: ready backend=URL keycloak=URL google=URL
// ca=FILE. A space in the file path would make a sixth word and fail the check.
QString DevStackProcess::takeReadyLine(const QByteArray& line) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() != 5 || words[0] != "ready" || !words[1].startsWith("backend=") ||
        !words[2].startsWith("keycloak=") || !words[3].startsWith("google=") ||
        !words[4].startsWith("ca=")) {
        return u"no ready line: "_s + QString::fromUtf8(line + _log);
    }
    // Each mid() skips the prefix checked above: 8 characters for "backend=", 9 for "keycloak=", 7
    // for "google=" and 3 for "ca=".
    _backend = QUrl(QString::fromUtf8(words[1].mid(8)));
    _keycloak = QUrl(QString::fromUtf8(words[2].mid(9)));
    _google = QUrl(QString::fromUtf8(words[3].mid(7)));
    _authorityFile = QString::fromUtf8(words[4].mid(3));
    if (!trustAuthority(_authorityFile)) {
        return u"the stand-in's authority cannot be read: "_s + _authorityFile;
    }
    return {};
}

// Returns the program's exit code, or -1 if it had to be killed, crashed, or the launcher gave no
// exit code. What it logged is added to _log first, so the destructor can print it.
int DevStackProcess::stop() {
    if (_launcher) {
        const QJsonObject answer = askLauncher(*_launcher, {{u"request"_s, u"stop"_s}}, 20000);
        // From here on the object behaves as stopped: isRunning() and log() turn to the local
        // process, which was not started on this route.
        _launcher.reset();
        _log += QByteArray::fromBase64(answer.value(u"log"_s).toString().toLatin1());
        return answer.value(u"exit"_s).toInt(-1);
    }
    if (_process.state() == QProcess::NotRunning) {
        return 0;
    }
    _process.terminate();
    bool clean = _process.waitForFinished(10000);
    if (!clean) {
        // clean stays false even when the kill succeeds, so a program that ignores the request to
        // end for 10 s is reported as -1.
        _process.kill();
        _process.waitForFinished(5000);
    }
    _log += _process.readAllStandardError();
    // exitCode() means something only after a normal exit, so a crash is turned into -1.
    clean = clean && _process.exitStatus() == QProcess::NormalExit;
    return clean ? _process.exitCode() : -1;
}

bool DevStackProcess::isRunning() const {
    if (_launcher) {
        // No answer within 10 s counts as not running.
        return askLauncher(*_launcher, {{u"request"_s, u"status"_s}}, 10000)
            .value(u"running"_s)
            .toBool();
    }
    return _process.state() == QProcess::Running;
}

QByteArray DevStackProcess::log() {
    if (_launcher) {
        const QJsonObject answer = askLauncher(*_launcher, {{u"request"_s, u"log"_s}}, 10000);
        _log += QByteArray::fromBase64(answer.value(u"log"_s).toString().toLatin1());
        return _log;
    }
    // Reading drains the pipe, so the text is collected in _log and repeated calls still return
    // the earlier output.
    _log += _process.readAllStandardError();
    return _log;
}

// The path begins with a slash, so the Keycloak address must come without one at its end. The
// backend address is the reverse: call() and control() append to it directly.
QUrl DevStackProcess::keycloakTokenUrl() const {
    return QUrl(_keycloak.toString() +
                u"/auth/realms/corvane-group/protocol/openid-connect/token"_s);
}

// Turns an asynchronous reply into a blocking call by running a local event loop for up to 15 s.
// Other events of the test, such as timers, are handled meanwhile.
HttpResult DevStackProcess::send(QNetworkReply* reply) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bound to the loop, so the timer cannot fire into it after this method has returned.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    // A reply that has already finished will not signal again, and waiting for it would cost the
    // full 15 s.
    if (!reply->isFinished()) {
        loop.exec();
    }
    HttpResult result;
    // Without a response the attribute is invalid and the status becomes 0, which is how callers
    // see a timeout or a refused connection.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.location = reply->rawHeader("Location");
    result.contentType = reply->rawHeader("Content-Type");
    // Ends a request that is still running after the timeout. It comes after the reads because
    // aborting closes the reply.
    reply->abort();
    reply->deleteLater();
    return result;
}

HttpResult DevStackProcess::get(const QUrl& url) {
    QNetworkRequest request(url);
    // Qt 6 follows redirects by default. The tests need the 302 itself, whose Location carries the
    // authorization code.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return send(_network.get(request));
}

HttpResult DevStackProcess::post(const QUrl& url, const QByteArray& body,
                                 const QByteArray& contentType) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (!contentType.isEmpty()) {
        request.setRawHeader("Content-Type", contentType);
    }
    return send(_network.post(request, body));
}

// Encodes names and values but keeps the order and any repeated names: scope with "openid email"
// becomes scope=openid%20email.
HttpResult DevStackProcess::postForm(const QUrl& url,
                                     const QList<std::pair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return post(url, body, "application/x-www-form-urlencoded");
}

HttpResult DevStackProcess::call(const QString& endpoint, const QJsonObject& arguments,
                                 const std::optional<QString>& auth) {
    QJsonObject body = arguments;
    // No value leaves the key out entirely, while an empty string is still sent, so a test can try
    // both. Inserting replaces an "auth" or "method" already present in the arguments.
    if (auth) {
        body.insert(u"auth"_s, *auth);
    }
    body.insert(u"method"_s, u"call"_s);
    return post(QUrl(_backend.toString() + endpoint),
                QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
}

HttpResult DevStackProcess::control(const QString& action, const QString& query, bool isPost) {
    QUrl url(_backend.toString() + u"_control/"_s + action);
    url.setQuery(query);
    // The query carries the arguments; the empty body says its type only to keep Qt from warning.
    return isPost ? post(url, {}, "application/x-www-form-urlencoded") : get(url);
}

// Goes through the authorization code flow without a browser: auto_approve stands in for the
// user's consent and login_hint names the account. Nothing has to listen on the redirect address,
// because the code is read from the redirect and not fetched. An empty string means that no token
// was issued.
QString DevStackProcess::googleAccessToken(const QString& email) {
    QUrl authorize(_google.toString() + u"/o/oauth2/v2/auth"_s);
    QUrlQuery query;
    query.addQueryItem(u"client_id"_s, googleClientId());
    query.addQueryItem(u"redirect_uri"_s, kRedirect);
    query.addQueryItem(u"response_type"_s, u"code"_s);
    query.addQueryItem(u"scope"_s, u"openid email profile"_s);
    query.addQueryItem(u"code_challenge"_s, pkceChallenge(kVerifier));
    query.addQueryItem(u"code_challenge_method"_s, u"S256"_s);
    query.addQueryItem(u"login_hint"_s, email);
    query.addQueryItem(u"auto_approve"_s, u"1"_s);
    authorize.setQuery(query);
    const HttpResult consent = get(authorize);
    const QString code = consent.redirectQuery().queryItemValue(u"code"_s, QUrl::FullyDecoded);
    if (consent.status != 302 || code.isEmpty()) {
        return {};
    }
    const HttpResult token = postForm(QUrl(_google.toString() + u"/token"_s),
                                      {{u"grant_type"_s, u"authorization_code"_s},
                                       {u"code"_s, code},
                                       {u"client_id"_s, googleClientId()},
                                       {u"redirect_uri"_s, kRedirect},
                                       {u"code_verifier"_s, kVerifier}});
    return token.json().value(u"access_token"_s).toString();
}

// A refused exchange is not reported separately: the error body lacks both keys, so both tokens
// come back empty. keycloakRefresh() behaves the same way.
KeycloakTokens DevStackProcess::exchange(const QString& googleAccessToken) {
    const HttpResult result =
        postForm(keycloakTokenUrl(),
                 {{u"client_id"_s, u"corvane-group-mobile"_s},
                  {u"client_secret"_s, keycloakSecret()},
                  {u"grant_type"_s, u"urn:ietf:params:oauth:grant-type:token-exchange"_s},
                  {u"subject_issuer"_s, u"google"_s},
                  {u"subject_token_type"_s, u"urn:ietf:params:oauth:token-type:access_token"_s},
                  {u"subject_token"_s, googleAccessToken}});
    return {result.json().value(u"access_token"_s).toString(),
            result.json().value(u"refresh_token"_s).toString()};
}

KeycloakTokens DevStackProcess::keycloakRefresh(const QString& refreshToken) {
    const HttpResult result =
        postForm(keycloakTokenUrl(), {{u"client_id"_s, u"corvane-group-mobile"_s},
                                      {u"grant_type"_s, u"refresh_token"_s},
                                      {u"refresh_token"_s, refreshToken},
                                      {u"client_secret"_s, keycloakSecret()}});
    return {result.json().value(u"access_token"_s).toString(),
            result.json().value(u"refresh_token"_s).toString()};
}

// Failures in the Google and Keycloak steps are passed on as empty tokens, so only the login
// status decides. Anything but 200 gives a default session.
BackendSession DevStackProcess::signIn(const QString& email, const QString& serialNumber,
                                       const QString& deviceName) {
    const KeycloakTokens keycloak = exchange(googleAccessToken(email));
    const HttpResult login =
        call(u"authorization.login"_s,
             {{u"input"_s, QJsonObject{{u"access"_s, keycloak.access},
                                       {u"refresh"_s, keycloak.refresh},
                                       {u"deviceInfo"_s, deviceInfo(serialNumber, deviceName)}}}});
    if (login.status != 200) {
        return {};
    }
    BackendSession session{login.json().value(u"access"_s).toString(),
                           login.json().value(u"refresh"_s).toString(), 0};
    // The login answer is not asked for the session id; it is taken from the access token's "sid"
    // claim and is 0 if that is missing.
    session.id = jwtPayload(session.access).value(u"sid"_s).toInteger();
    return session;
}

QJsonObject DevStackProcess::deviceInfo(const QString& serialNumber, const QString& name,
                                        int system) {
    return {{u"serialNumber"_s, serialNumber},
            {u"udid"_s, u"4C4C4544-0000-1000-8000-000000000001"_s},
            {u"model"_s, u"Test Model"_s},
            {u"name"_s, name},
            {u"system"_s, system}};
}

// Signs whatever claims it is given, so a test can make tokens the backend would not issue, such
// as expired ones. The key is read from the data directory that start() passed on; without that
// file the result is empty.
QString DevStackProcess::signWithStandInKey(const QJsonObject& claims) const {
    QFile file(_dataDir.path() + u"/data/jwt.key"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    // JWT parts use the URL alphabet without = padding, and the signature covers the encoded
    // header and payload, including the dot between them.
    constexpr auto mode = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray input = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(mode) + '.' +
                             QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(mode);
    return QString::fromLatin1(
        input + '.' +
        QMessageAuthenticationCode::hash(input, key, QCryptographicHash::Sha256).toBase64(mode));
}

// Only decodes the middle part and does not check the signature. A token without exactly two dots
// gives an empty object, as does an empty one.
QJsonObject DevStackProcess::jwtPayload(const QString& token) {
    const QList<QString> parts = token.split(u'.');
    if (parts.size() != 3) {
        return {};
    }
    return QJsonDocument::fromJson(
               QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
        .object();
}

// Runs a separate instance for cases where the program should end by itself, leaving the one from
// start() alone. The result is -1 on a timeout, a crash or a launcher that gives no exit code;
// output may be null.
int DevStackProcess::runToExit(const QStringList& arguments, QByteArray* output) {
    if (const auto launcher = connectLauncher()) {
        const QJsonObject answer = askLauncher(
            *launcher,
            {{u"arguments"_s, QJsonArray::fromStringList(arguments)}, {u"mode"_s, u"run"_s}},
            40000);
        if (output) {
            *output = QByteArray::fromBase64(answer.value(u"log"_s).toString().toLatin1());
        }
        return answer.value(u"exit"_s).toInt(-1);
    }
    QProcess process;
    process.start(QStringLiteral(VELMO_DEVSTACK_BINARY), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output) {
        *output = process.readAllStandardOutput() + process.readAllStandardError();
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QJsonObject DevStackProcess::deployConfig() {
    return readDeployConfig();
}

QString DevStackProcess::keycloakSecret() {
    return readDeployConfig().value(u"keycloakClientSecret"_s).toString();
}

QString DevStackProcess::googleClientId() {
    return readDeployConfig().value(u"googleClientId"_s).toString();
}

// Computes the S256 challenge: the 32-byte SHA-256 hash becomes 43 characters of unpadded
// base64url. Padding would make it 44, and the comparison with the verifier would fail.
QString DevStackProcess::pkceChallenge(const QString& verifier) {
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace velmo::test
