/*
 * Answers the backend's HTTP requests and decides which WebSocket connections may open. Requests
 * are routed by path: test controls first, then pictures and update files, then the named
 * endpoints, whose JSON body is parsed and dispatched by name. Every endpoint except login passes
 * its token through one check against the stored sessions, and login and refresh end in the same
 * step that issues new tokens. The controls change the store, the streams, the table of injected
 * failures and the published release, which the ordinary requests read, so a control steers the
 * answers that follow it.
 */
#include "backend_service.h"

#include "avatar.h"
#include "store.h"
#include "stream_hub.h"
#include "tokens.h"
#include "wire_json.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

// Counted in QString units, not bytes: a text of 1,024 is accepted and one of 1,025 refused.
constexpr qsizetype kMaxText = 1024;
// Valid system indexes are therefore 0 to 6.
constexpr int kOperatingSystems = 7;

// This list decides which paths are routed as calls, what call accepts and which names failNext
// takes. A new endpoint needs an entry here and its own branch in call, whose last line treats the
// remaining name as devices.myDevices.
const QStringList kEndpoints = {u"authorization.login"_s, u"authorization.logout"_s,
                                u"authorization.refreshToken"_s, u"employee.me"_s,
                                u"devices.myDevices"_s};

HttpReply unauthorized() {
    return HttpReply::text(401, "Unauthorized");
}

HttpReply badArgument(const QString& name) {
    return HttpReply::text(400, "Invalid argument: " + name.toUtf8());
}

// Typed exceptions travel as status 400 with a JSON body that names the type, unlike the
// plain-text 401 that a refused token gets.
HttpReply serverFailure(wire::ServerExceptionType type, const QString& message) {
    return HttpReply::json(wire::serverException(type, message), 400);
}

HttpReply tokenNotValid(const QString& message) {
    return HttpReply::json(wire::authExceptionTokenNotValid(message), 400);
}

// Expects an array or an object. Any other value would come out as an empty object, since toObject
// falls back to one.
HttpReply jsonReply(const QJsonValue& value) {
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return HttpReply::json(document.toJson(QJsonDocument::Compact));
}

// Gives nothing for a missing key, a value that is not a string or one that is too long. An empty
// string passes, so callers that need content must test for it themselves.
std::optional<QString> text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().size() > kMaxText) {
        return std::nullopt;
    }
    return value.toString();
}

// QJsonValue cannot tell 1 from 1.0; a whole number in range is taken as the index.
std::optional<int> enumIndex(const QJsonValue& value, int count) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // With a count of 7, the value 3.0 is taken as 3, while 2.5 is refused because it truncates to
    // 2, and 7 is refused as one past the end.
    if (number != static_cast<double>(static_cast<int>(number)) || number < 0 || number >= count) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

// An absent row becomes JSON null, so the key stays present in the enclosing object.
QByteArray named(const std::optional<Named>& row) {
    if (!row) {
        return wire::null();
    }
    return wire::Object()
        .add("id", wire::integer(row->id))
        .add("translation", wire::string(row->translation))
        .add("value", wire::string(row->value))
        .json();
}

QByteArray orgUnit(const std::optional<OrgUnit>& row) {
    if (!row) {
        return wire::null();
    }
    return wire::Object()
        .add("id", wire::integer(row->id))
        .add("typeId", wire::integer(row->typeId))
        .add("name", wire::string(row->name))
        .json();
}

QByteArray deviceJson(const Device& device) {
    return wire::Object()
        .add("id", wire::integer(device.id))
        .add("name", wire::string(device.name))
        .add("serialNumber", wire::string(device.serialNumber))
        .add("udid", wire::optionalString(device.udid))
        .add("model", wire::string(device.model))
        .add("system", wire::integer(device.system))
        .add("isDefault", wire::boolean(device.isDefault))
        .add("addedAt", wire::dateTime(device.addedAt))
        .add("lastUpdated", wire::dateTime(device.lastUpdated))
        .json();
}

}  // namespace

// The update feed of one platform: an empty channel until a release is published through the
// controls, then that release with its signed sample installer under the platform's file name.
QByteArray BackendService::appcast(const QByteArray& installerSuffix) const {
    // Stays empty while nothing is published, which leaves a well-formed channel without items.
    QByteArray items;
    if (_publishedRelease) {
        // The version is digits and dots (checked when published), the base our own address.
        const QByteArray version = _publishedRelease->toUtf8();
        // The base must end with a slash, because paths such as "updates/notes.html" are appended
        // to it directly.
        const QByteArray base = _baseUrl().toUtf8();
        // Must match the download paths that handle serves, or the link in the feed leads to a
        // 404. Version 1.2.0 with the suffix "-linux.run" gives velmo-setup-1.2.0-linux.run.
        const QByteArray fileName = "velmo-setup-" + version + installerSuffix;
        // Signed per platform: the same script is the Windows and the Linux file here.
        const QByteArray notes = base + "updates/notes.html";
        // The manifest takes the platform and the file name, so the two feeds carry different
        // manifests although the installer bytes are the same.
        const QByteArray manifest = ReleaseSigner::manifest(
            *_publishedRelease, *_publishedRelease,
            installerSuffix == ".msi" ? QStringLiteral("windows") : QStringLiteral("linux"),
            QString::fromUtf8(fileName), _installer, {.releaseNotes = QString::fromUtf8(notes)});
        // The manifest's signature covers its raw bytes, not the base64 text placed in the
        // element, so a reader has to decode before verifying.
        items = "<item><title>Velmo Desktop " + version + "</title><sparkle:version>" + version +
                "</sparkle:version><sparkle:releaseNotesLink>" + notes +
                "</sparkle:releaseNotesLink><enclosure url=\"" + base + "updates/" + fileName +
                "\" type=\"application/octet-stream\" length=\"" +
                QByteArray::number(_installer.size()) + "\" sparkle:edSignature=\"" +
                _installerSignature +
                "\"/><velmo:manifest xmlns:velmo=\"urn:corvane:velmo:release-manifest\" "
                "signature=\"" +
                _signer.sign(manifest).toBase64() + "\">" + manifest.toBase64() +
                "</velmo:manifest></item>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" "
           "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
           "<channel><title>Velmo Desktop (devstack)</title><language>en</language>" +
           items + "</channel></rss>\n";
}

// The controls are tested first and for every method, since they choose their own 403 and 405
// answers. The picture and update paths answer GET only, and any other method on them falls
// through to the final 404.
HttpReply BackendService::handle(const QHttpServerRequest& request) {
    const QString path = request.url().path();
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    if (path.startsWith(u"/_control/"_s)) {
        return control(request);
    }
    if (path == u"/"_s && get) {
        return HttpReply::text(200, "velmo-devstack backend");
    }
    // At most nine digits are allowed, so the conversion to a number below cannot overflow. The
    // optional second group picks the size: /avatars/12-mini.png is drawn at 96 pixels and
    // /avatars/12.png at 256.
    static const QRegularExpression avatar(u"^/avatars/([0-9]{1,9})(-mini)?\\.png$"_s);
    if (const auto match = avatar.match(path); match.hasMatch() && get) {
        const auto employee = _store.employee(match.captured(1).toLongLong());
        // An unknown employee and one without a picture get the same answer.
        if (!employee || !employee->hasPicture) {
            return HttpReply::text(404, "Not found");
        }
        HttpReply reply{200,
                        "image/png",
                        avatarPng(employee->id, match.capturedLength(2) > 0 ? 96 : 256),
                        {{"Cache-Control", "max-age=3600"}}};
        return reply;
    }
    // Whatever stands between the prefix and the ending is accepted, so a feed path may contain
    // further segments. /updates/windows/appcast.xml matches too, as both tests may share the
    // slash.
    if (path.startsWith(u"/updates/"_s) && path.endsWith(u"/windows/appcast.xml"_s) && get) {
        return HttpReply{200, "application/rss+xml; charset=utf-8", appcast(".msi"), {}};
    }
    if (path.startsWith(u"/updates/"_s) && path.endsWith(u"/linux/appcast.xml"_s) && get) {
        return HttpReply{200, "application/rss+xml; charset=utf-8", appcast("-linux.run"), {}};
    }
    if (path == u"/updates/notes.html"_s && get) {
        return HttpReply::html(
            "<!doctype html><meta charset=utf-8><title>Release notes</title><h1>Release "
            "notes</h1><p>The stand-in publishes a release for trying the update prompt; there "
            "is nothing new in it.</p>");
    }
    // The Windows feed's file is the same script: the stand-in cannot make a real installer.
    if (_publishedRelease && get &&
        (path == u"/updates/velmo-setup-"_s + *_publishedRelease + u".msi"_s ||
         path == u"/updates/velmo-setup-"_s + *_publishedRelease + u"-linux.run"_s)) {
        // Only the version published at this moment matches, so a link from an earlier feed stops
        // working once another release is published or the release is withdrawn.
        return HttpReply{200, "application/octet-stream", _installer, {}};
    }
    // Drops the leading slash, so "/employee.me" becomes "employee.me".
    const QString endpoint = path.mid(1);
    if (kEndpoints.contains(endpoint)) {
        return rpc(endpoint, request);
    }
    return HttpReply::text(404, "Not found");
}

HttpReply BackendService::rpc(const QString& endpoint, const QHttpServerRequest& request) {
    if (request.method() != QHttpServerRequest::Method::Post) {
        HttpReply reply = HttpReply::text(405, "Calls are POST requests");
        // HTTP requires a 405 answer to list the methods that are allowed.
        reply.headers.emplaceBack("Allow", "POST");
        return reply;
    }
    // Only the beginning is compared, so "application/json; charset=utf-8" passes as well.
    if (!request.value("content-type").toLower().startsWith("application/json")) {
        return HttpReply::text(415, "Calls carry a JSON body (application/json)");
    }
    return call(endpoint, request.body());
}

// Checks the name, the JSON body and the method before it dispatches. The name is tested here too
// because the dispatch ends in myDevices for anything it has not matched earlier.
HttpReply BackendService::call(const QString& endpoint, const QByteArray& requestBody) {
    if (!kEndpoints.contains(endpoint)) {
        return HttpReply::text(404, "Not found");
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(requestBody, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return HttpReply::text(400, "Malformed request: the body must be a JSON object");
    }
    const QJsonObject body = document.object();
    if (body.value(u"method"_s).toString() != u"call"_s) {
        return HttpReply::text(400, "Unknown method: endpoints have one method, \"call\"");
    }
    // Injected failures come after the body checks and before any token check: a malformed request
    // does not use one up, while a request with a bad token does. With a count of 2, the first
    // call leaves 1 and the second removes the entry. The reply is built first because erasing
    // destroys the data it copies.
    if (auto failure = _failures.find(endpoint); failure != _failures.end()) {
        HttpReply reply{failure->status, failure->contentType, failure->body, {}};
        if (--failure->remaining <= 0) {
            _failures.erase(failure);
        }
        return reply;
    }
    if (endpoint == u"authorization.login"_s) {
        return login(body);
    }
    if (endpoint == u"authorization.refreshToken"_s) {
        return refresh(body);
    }
    if (endpoint == u"authorization.logout"_s) {
        return logout(body);
    }
    if (endpoint == u"employee.me"_s) {
        return me(body);
    }
    return myDevices(body);
}

// Returns a copy of the stored session, or the finished refusal for the caller to send on. Every
// refusal is the same 401, so the client is not told which check failed.
std::variant<Session, HttpReply> BackendService::authorize(const QJsonValue& auth,
                                                           bool allowExpired) const {
    // A request without a token arrives here as an undefined or null value and is refused by this
    // test.
    if (!auth.isString()) {
        return unauthorized();
    }
    const auto access = _tokens.readBackendAccess(auth.toString());
    if (!access) {
        return unauthorized();
    }
    const auto session = _store.session(access->sessionId);
    // A retired token (after a refresh) or an ended session no longer authorises anything.
    if (!session || session->ended || session->accessJti != access->jti) {
        return unauthorized();
    }
    // The earlier of the two expiry times counts, so shortening the stored one ends a token that
    // is already issued. If the token says 1000 and the session 900, it is refused from 900 on.
    if (!allowExpired && Tokens::now() >= qMin(access->expires, session->accessExpires)) {
        return unauthorized();
    }
    return *session;
}

// Checks the shape of the input first, then the tokens, the employee and the serial number. The
// device is registered only after all of these pass, so a refused login leaves no device behind.
HttpReply BackendService::login(const QJsonObject& body) {
    const QJsonObject input = body.value(u"input"_s).toObject();
    const auto access = text(input, u"access"_s);
    const auto refreshToken = text(input, u"refresh"_s);
    if (!body.value(u"input"_s).isObject() || !access || !refreshToken) {
        return badArgument(u"input"_s);
    }
    const QJsonValue deviceValue = input.value(u"deviceInfo"_s);
    const QJsonObject device = deviceValue.toObject();
    DeviceInput deviceInput;
    // Pairs each key with the member it fills, so the first missing or invalid field is named in
    // the answer, for example "input.deviceInfo.udid".
    for (const auto& [key, field] :
         {std::pair{u"serialNumber"_s, &deviceInput.serialNumber},
          std::pair{u"udid"_s, &deviceInput.udid}, std::pair{u"model"_s, &deviceInput.model},
          std::pair{u"name"_s, &deviceInput.name}}) {
        const auto value = text(device, key);
        if (!deviceValue.isObject() || !value) {
            return badArgument(u"input.deviceInfo."_s + key);
        }
        *field = *value;
    }
    const auto system = enumIndex(device.value(u"system"_s), kOperatingSystems);
    if (!system) {
        return badArgument(u"input.deviceInfo.system"_s);
    }
    deviceInput.system = *system;

    const auto accessClaims = _tokens.verifyKeycloak(*access, u"Bearer"_s);
    const auto refreshClaims = _tokens.verifyKeycloak(*refreshToken, u"Refresh"_s);
    // Both tokens must carry the same email, so an access token of one account cannot be combined
    // with the refresh token of another.
    if (!accessClaims || !refreshClaims ||
        accessClaims->value(u"email"_s) != refreshClaims->value(u"email"_s)) {
        return tokenNotValid(u"The Keycloak tokens are not valid"_s);
    }
    const auto employee = _store.employeeByEmail(accessClaims->value(u"email"_s).toString());
    if (!employee) {
        return serverFailure(wire::ServerExceptionType::userNotFound,
                             u"No employee has this account"_s);
    }
    // Needed because text lets empty and blank strings through.
    if (deviceInput.serialNumber.trimmed().isEmpty()) {
        return serverFailure(wire::ServerExceptionType::deviceSessionNotCreated,
                             u"The device has no serial number"_s);
    }
    const Device registered =
        _store.registerDevice(employee->id, deviceInput, QDateTime::currentDateTimeUtc());
    // No id is set here: issueSession takes an id of 0 as the sign to open a new session.
    Session session;
    session.employeeId = employee->id;
    session.deviceId = registered.id;
    return issueSession(session, employee->email);
}

// Shared by login and refresh. Each run gives the session a new access id, and authorize compares
// that id with the one in the token, so the access token issued before stops working at once.
HttpReply BackendService::issueSession(Session session, const QString& email) {
    const qint64 now = Tokens::now();
    session.accessJti = Tokens::newId();
    session.refreshJti = Tokens::newId();
    session.accessExpires = now + _accessTtl;
    session.refreshExpires = now + _refreshTtl;
    // Must come before the token is made, because the token carries the session id, and a new
    // session has none until the store opens it.
    if (session.id == 0) {
        session.id = _store.openSession(session);
    } else {
        _store.rotateSession(session);
    }
    const QString access =
        _tokens.backendAccess(BackendAccess{session.id, session.accessJti, session.accessExpires},
                              session.employeeId, now);
    // The session's refresh token is a Keycloak refresh token: the program renews a session
    // through Keycloak's refresh grant first, then here.
    const QString refreshToken = _tokens.keycloakPair(email).refreshToken;
    return HttpReply::json(wire::Object()
                               .add("access", wire::string(access))
                               .add("refresh", wire::string(refreshToken))
                               .json());
}

HttpReply BackendService::refresh(const QJsonObject& body) {
    // The program renews a session whose access token may already have expired.
    auto authorized = authorize(body.value(u"auth"_s), true);
    // The variant holds either a refusal or a session, so the std::get below is valid only once
    // this test has returned.
    if (auto* refusal = std::get_if<HttpReply>(&authorized)) {
        return *refusal;
    }
    Session session = std::get<Session>(authorized);
    // authorize was told to overlook the expired access token, so the session's own refresh
    // deadline has to be tested here. Past it, only a new login helps.
    if (Tokens::now() >= session.refreshExpires) {
        return unauthorized();
    }
    const QJsonObject input = body.value(u"input"_s).toObject();
    const auto access = text(input, u"access"_s);
    const auto refreshToken = text(input, u"refresh"_s);
    if (!body.value(u"input"_s).isObject() || !access || !refreshToken) {
        return badArgument(u"input"_s);
    }
    const auto employee = _store.employee(session.employeeId);
    const auto accessClaims = _tokens.verifyKeycloak(*access, u"Bearer"_s);
    const auto refreshClaims = _tokens.verifyKeycloak(*refreshToken, u"Refresh"_s);
    // The tokens must belong to the employee who owns the session. The access token's email is
    // compared with the stored one without regard to letter case, while the two tokens must agree
    // with each other exactly.
    if (!employee || !accessClaims || !refreshClaims ||
        accessClaims->value(u"email"_s).toString().compare(employee->email, Qt::CaseInsensitive) !=
            0 ||
        refreshClaims->value(u"email"_s) != accessClaims->value(u"email"_s)) {
        return tokenNotValid(u"The Keycloak tokens are not valid for this session"_s);
    }
    return issueSession(session, employee->email);
}

// Unlike refresh, this needs an access token that has not expired; an expired one gets a 401 and
// the session is left as it was.
HttpReply BackendService::logout(const QJsonObject& body) {
    auto authorized = authorize(body.value(u"auth"_s), false);
    if (auto* refusal = std::get_if<HttpReply>(&authorized)) {
        return *refusal;
    }
    const Session& session = std::get<Session>(authorized);
    // The session is ended in the store before its streams are closed, so a client that reconnects
    // at once is already refused by authorize.
    _store.endSession(session.id);
    _streams.closeSession(session.id);
    return HttpReply::json("null");
}

HttpReply BackendService::me(const QJsonObject& body) const {
    auto authorized = authorize(body.value(u"auth"_s), false);
    if (auto* refusal = std::get_if<HttpReply>(&authorized)) {
        return *refusal;
    }
    // The session can be valid while its employee is not found, hence the separate typed answer.
    const auto employee = _store.employee(std::get<Session>(authorized).employeeId);
    if (!employee) {
        return serverFailure(wire::ServerExceptionType::userNotFound, u"Employee not found"_s);
    }
    return HttpReply::json(userJson(*employee));
}

HttpReply BackendService::myDevices(const QJsonObject& body) const {
    auto authorized = authorize(body.value(u"auth"_s), false);
    if (auto* refusal = std::get_if<HttpReply>(&authorized)) {
        return *refusal;
    }
    QList<QByteArray> devices;
    // Keeps the order in which the store returns the devices; no sorting is done here.
    for (const Device& device : _store.devicesOf(std::get<Session>(authorized).employeeId)) {
        devices.append(deviceJson(device));
    }
    return HttpReply::json(wire::array(devices));
}

QByteArray BackendService::userJson(const Employee& e) const {
    // An id that is not set and an id without a matching row both end as JSON null.
    const auto lookup = [this](NamedTable table, const std::optional<qint64>& id) {
        return named(id ? _store.named(table, *id) : std::nullopt);
    };
    const auto unit = [this](const std::optional<qint64>& id) {
        return orgUnit(id ? _store.orgUnit(*id) : std::nullopt);
    };
    QByteArray office = wire::null();
    if (const auto row = e.officeId ? _store.office(*e.officeId) : std::nullopt) {
        office = wire::Object()
                     .add("id", wire::integer(row->id))
                     .add("countryCode", wire::string(row->countryCode))
                     .add("address", wire::string(row->address))
                     .json();
    }
    // Holds the address without its ending. For employee 12, ".png" and "-mini.png" complete it to
    // avatars/12.png and avatars/12-mini.png, which must fit the pattern in handle.
    const QString picture = _baseUrl() + u"avatars/"_s + QString::number(e.id);
    return wire::Object()
        .add("id", wire::integer(e.id))
        .add("hrmId", wire::integer(e.hrmId))
        .add("email", wire::string(e.email))
        .add("firstNameRu", wire::string(e.firstNameRu))
        .add("firstNameEn", wire::string(e.firstNameEn))
        .add("lastNameRu", wire::string(e.lastNameRu))
        .add("lastNameEn", wire::string(e.lastNameEn))
        .add("professionalLevel", lookup(NamedTable::professionalLevel, e.professionalLevelId))
        .add("jobPosition", lookup(NamedTable::jobPosition, e.jobPositionId))
        .add("workFormat", lookup(NamedTable::workFormat, e.workFormatId))
        .add("office", office)
        .add("department", unit(e.departmentId))
        .add("unit", unit(e.unitId))
        .add("division", unit(e.divisionId))
        .add("linkProfilePicture", e.hasPicture ? wire::string(picture + u".png"_s) : wire::null())
        .add("linkProfilePictureMini",
             e.hasPicture ? wire::string(picture + u"-mini.png"_s) : wire::null())
        .add("createdAt", wire::dateTime(e.createdAt))
        .add("updatedAt", wire::dateTime(e.updatedAt))
        .json();
}

// An empty result means that the upgrade may go ahead; otherwise the reply is the refusal to send.
std::optional<HttpReply> BackendService::upgrade(const QHttpServerRequest& request) const {
    if (request.url().path() != u"/websocket"_s) {
        return HttpReply::text(404, "Not found");
    }
    const QString auth = request.query().queryItemValue(u"auth"_s, QUrl::FullyDecoded);
    // An empty token is passed as null, which authorize refuses because it is not a string.
    const auto authorized = authorize(auth.isEmpty() ? QJsonValue() : QJsonValue(auth), false);
    if (const auto* refusal = std::get_if<HttpReply>(&authorized)) {
        return *refusal;
    }
    return std::nullopt;
}

// Authorizes again from the socket's own URL, because upgrade hands back no session and the
// session may have ended since that check.
void BackendService::acceptStream(std::unique_ptr<QWebSocket> socket) {
    const QString auth =
        QUrlQuery(socket->requestUrl()).queryItemValue(u"auth"_s, QUrl::FullyDecoded);
    // Starts as a refusal, so an exception inside authorize leaves the connection refused.
    std::variant<Session, HttpReply> authorized = unauthorized();
    try {
        authorized = authorize(auth.isEmpty() ? QJsonValue() : QJsonValue(auth), false);
    } catch (const std::exception&) {
        // A store failure refuses the connection like a bad token.
    }
    if (!std::holds_alternative<Session>(authorized)) {
        // The socket is still owned by this function here, so it is destroyed on return.
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    // The hub gets the session id along with the socket, and logout later closes streams by that
    // same id.
    _streams.accept(std::move(socket), std::get<Session>(authorized).id);
}

// Reads are GET and changes are POST, and both are answered only to loopback addresses. That test
// comes before the action is even looked at.
HttpReply BackendService::control(const QHttpServerRequest& request) {
    if (!request.remoteAddress().isLoopback()) {
        return HttpReply::text(403, "Test controls answer loopback only");
    }
    // "/_control/" is 10 characters long, so "/_control/sessions" leaves "sessions".
    const QString action = request.url().path().mid(10);
    const QUrlQuery query = request.query();
    // A key that is absent gives an empty string. Flags compared with "1" are therefore off by
    // default, and those compared against "0" are on.
    const auto value = [&](const QString& key) {
        return query.queryItemValue(key, QUrl::FullyDecoded);
    };
    const auto result = [](const QJsonObject& object) { return jsonReply(object); };
    if (request.method() == QHttpServerRequest::Method::Get) {
        if (action == u"sessions"_s) {
            QJsonArray sessions;
            for (const Session& s : _store.sessions()) {
                QJsonObject session{{u"id"_s, s.id},
                                    {u"employeeId"_s, s.employeeId},
                                    {u"deviceId"_s, s.deviceId},
                                    {u"ended"_s, s.ended},
                                    {u"accessExpires"_s, s.accessExpires},
                                    {u"refreshExpires"_s, s.refreshExpires}};
                // The system the client said it runs on, as its device was registered.
                for (const Device& device : _store.devicesOf(s.employeeId)) {
                    // If no device of the employee has this id, the entry simply goes out without
                    // a system.
                    if (device.id == s.deviceId) {
                        session.insert(u"system"_s, device.system);
                    }
                }
                sessions.append(session);
            }
            return jsonReply(sessions);
        }
        if (action == u"streams"_s) {
            return result(
                {{u"connections"_s, _streams.count()}, {u"accepted"_s, _streams.accepted()}});
        }
        return HttpReply::text(404, "Unknown control");
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        return HttpReply::text(405, "Controls that change something are POST requests");
    }
    if (action == u"dropConnections"_s) {
        return result({{u"dropped"_s, _streams.dropAll(value(u"abort"_s) == u"1"_s)}});
    }
    if (action == u"expireSession"_s) {
        // Stays empty for "all", which asks the store for every session. A missing parameter is
        // not the same as "all": the empty text fails the number conversion and gets a 400.
        std::optional<qint64> id;
        if (value(u"session"_s) != u"all"_s) {
            bool ok = false;
            id = value(u"session"_s).toLongLong(&ok);
            if (!ok) {
                return HttpReply::text(400, "session must be a session id or \"all\"");
            }
        }
        // The new expiry lies just before the current time, so the next check in authorize already
        // refuses the token.
        const int expired =
            _store.expireSessions(id, value(u"refresh"_s) == u"1"_s, Tokens::now() - 1);
        return result({{u"expired"_s, expired}});
    }
    if (action == u"failNext"_s) {
        const QString endpoint = value(u"endpoint"_s);
        if (!kEndpoints.contains(endpoint)) {
            return HttpReply::text(400, "endpoint must be one of the backend's calls");
        }
        bool countOk = true;
        // One failure is injected when no count is given, but a count that is present and not a
        // number is an error.
        const int count = query.hasQueryItem(u"count"_s) ? value(u"count"_s).toInt(&countOk) : 1;
        const QString exception = value(u"exception"_s);
        bool statusOk = true;
        // Without an explicit status, a plain failure is 500 and a named exception 400, the status
        // that real exceptions use here.
        const int status = query.hasQueryItem(u"status"_s) ? value(u"status"_s).toInt(&statusOk)
                                                           : (exception.isEmpty() ? 500 : 400);
        // Success statuses are allowed too, so a call can be made to answer 200 with a body the
        // client does not expect.
        if (!countOk || count < 1 || count > 1000 || !statusOk || status < 200 || status > 599) {
            return HttpReply::text(400, "count must be 1..1000 and status 200..599");
        }
        Failure failure{count, status, "Injected failure\n", "text/plain; charset=utf-8"};
        if (exception == u"tokenNotValid"_s) {
            failure.body = wire::authExceptionTokenNotValid(u"Injected failure"_s);
            failure.contentType = "application/json";
        } else if (!exception.isEmpty()) {
            const auto type = wire::serverExceptionTypeFromName(exception);
            if (!type) {
                return HttpReply::text(400,
                                       "exception must name a ServerExceptionType or be "
                                       "tokenNotValid");
            }
            failure.body = wire::serverException(*type, u"Injected failure"_s);
            failure.contentType = "application/json";
        }
        // Replaces an entry that is still pending for this endpoint; the counts are not added up.
        _failures.insert(endpoint, failure);
        return result({});
    }
    if (action == u"location"_s) {
        const QString ip = value(u"ip"_s);
        if (QHostAddress(ip).isNull()) {
            return HttpReply::text(400, "ip must be an IP address");
        }
        if (value(u"none"_s) == u"1"_s) {
            _store.setLocation(ip, std::nullopt);
        } else {
            const QString country = value(u"country"_s);
            // Upper-cased before the pattern test, so "de" is accepted and stored as "DE".
            const QString code = value(u"code"_s).toUpper();
            const QString city = value(u"city"_s);
            static const QRegularExpression iso(u"^[A-Z]{2}$"_s);
            if (country.isEmpty() || city.isEmpty() || !iso.match(code).hasMatch() ||
                country.size() > kMaxText || city.size() > kMaxText) {
                return HttpReply::text(400,
                                       "give country, code (ISO 3166 alpha-2) and city, "
                                       "or none=1");
            }
            // Stable made-up identifiers: the program shows names, not ids.
            const auto id = [](const QString& text) {
                // The remainder is 0 to 999,999 and the added 1 makes the ids run from 1 to
                // 1,000,000, so 0 never occurs.
                return static_cast<qint64>(qHash(text) % 1000000) + 1;
            };
            // Three different texts are hashed, and the slash keeps the last one apart from the
            // first, so a single location does not reuse one hash input for two ids.
            _store.setLocation(ip, Location{id(code + city), id(code), country, code,
                                            id(code + u'/' + city), city});
        }
        // Comes after the store has changed, so anything that reacts by reading the location finds
        // the new one.
        _streams.locationChanged(ip);
        return result({});
    }
    if (action == u"publishRelease"_s) {
        if (value(u"none"_s) == u"1"_s) {
            // All three are cleared together, as the feed and the download read them as one
            // release.
            _publishedRelease.reset();
            _installer.clear();
            _installerSignature.clear();
            return result({});
        }
        // Allows one to four groups of up to five digits: "1.2.0" passes, "1.2.0-beta" and
        // "1.2.3.4.5" do not. appcast puts the version into XML and file names without escaping,
        // so loosening this pattern means adding escaping there.
        static const QRegularExpression dotted(u"^[0-9]{1,5}(\\.[0-9]{1,5}){0,3}$"_s);
        const QString version = value(u"version"_s);
        if (!dotted.match(version).hasMatch()) {
            return HttpReply::text(400,
                                   "version must be a dotted version such as 1.2.0, or none=1");
        }
        _publishedRelease = version;
        // The installer has to exist before it can be signed. Its signature is kept as base64
        // because appcast inserts it as text.
        _installer = ReleaseSigner::sampleInstaller(version, _installerRecord);
        _installerSignature = _signer.sign(_installer).toBase64();
        return result({});
    }
    if (action == u"pushing"_s) {
        // Both switches are on unless they are given as "0", so a call without parameters restores
        // normal pushing.
        _streams.setPushing(value(u"enabled"_s) != u"0"_s, value(u"pong"_s) != u"0"_s);
        return result({});
    }
    if (action == u"pushServerException"_s) {
        const auto type = wire::serverExceptionTypeFromName(value(u"type"_s));
        if (!type) {
            return HttpReply::text(400, "type must name a ServerExceptionType");
        }
        return result({{u"pushed"_s, _streams.pushServerException(static_cast<int>(*type),
                                                                  u"Pushed by a test"_s)}});
    }
    return HttpReply::text(404, "Unknown control");
}

}  // namespace velmo::devstack
