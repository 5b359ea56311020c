// Fuzz target: the stand-in's backend calls with hostile JSON bodies, over a seeded store in
// memory. The first byte picks the endpoint; "$ACCESS", "$KC_ACCESS" and "$KC_REFRESH" in the
// body become valid tokens, so that the fuzzer reaches what lies behind the authorisation.
#include "backend_service.h"
#include "fuzz_input.h"
#include "jwt.h"
#include "store.h"
#include "stream_hub.h"
#include "tokens.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <memory>

using namespace velmo;
using namespace velmo::devstack;

namespace {

const QStringList endpoints{QStringLiteral("authorization.login"),
                            QStringLiteral("authorization.refreshToken"),
                            QStringLiteral("authorization.logout"), QStringLiteral("employee.me"),
                            QStringLiteral("devices.myDevices")};
constexpr auto employee = "anna.ivanova@corvane.com";

struct Backend {
    Store store{QStringLiteral(":memory:")};
    Tokens tokens{Jwt(QByteArray(32, 'k')), 3600};
    StreamHub streams{store};
    BackendService service{store,
                           tokens,
                           streams,
                           3600,
                           86400,
                           [] { return QStringLiteral("http://127.0.0.1:8787/"); },
                           ReleaseSigner(QByteArray(32, 's')),
                           QStringLiteral("/dev/null")};
    QByteArray access;

    Backend() { tokens.setKeycloakIssuer(QStringLiteral("http://127.0.0.1:8788/auth/realms/x")); }

    // A backend session of the seeded employee, opened again when a call ended or rotated it.
    void signIn() {
        const KeycloakPair pair = tokens.keycloakPair(QString::fromLatin1(employee));
        const QJsonObject device{{QStringLiteral("serialNumber"), QStringLiteral("FUZZ-SN")},
                                 {QStringLiteral("udid"), QStringLiteral("u")},
                                 {QStringLiteral("model"), QStringLiteral("m")},
                                 {QStringLiteral("name"), QStringLiteral("n")},
                                 {QStringLiteral("system"), 1}};
        const QJsonObject body{
            {QStringLiteral("input"), QJsonObject{{QStringLiteral("access"), pair.accessToken},
                                                  {QStringLiteral("refresh"), pair.refreshToken},
                                                  {QStringLiteral("deviceInfo"), device}}},
            {QStringLiteral("method"), QStringLiteral("call")}};
        const HttpReply reply =
            service.call(endpoints[0], QJsonDocument(body).toJson(QJsonDocument::Compact));
        access = QJsonDocument::fromJson(reply.body).object().value(u"access").toString().toUtf8();
        if (reply.status != 200 || access.isEmpty()) {
            std::abort();
        }
    }
};

Backend* backend = nullptr;
int inputs = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    backend = new Backend;
    backend->signIn();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // A fresh store now and then: sessions and devices that the calls add pile up in memory.
    if (++inputs % 5000 == 0) {
        delete backend;
        backend = new Backend;
        backend->signIn();
    }
    const QString& endpoint = endpoints[data[0] % endpoints.size()];
    const KeycloakPair pair = backend->tokens.keycloakPair(QString::fromLatin1(employee));
    QByteArray body = fuzz::bytesOf(data + 1, size - 1).toByteArray();
    body.replace("$ACCESS", backend->access)
        .replace("$KC_ACCESS", pair.accessToken.toUtf8())
        .replace("$KC_REFRESH", pair.refreshToken.toUtf8());
    const HttpReply reply = backend->service.call(endpoint, body);
    if (reply.status < 200 || reply.status > 599) {
        std::abort();
    }
    // A logout or refresh ends or rotates the session: open a new one for the next input.
    if (endpoint != u"employee.me" && endpoint != u"devices.myDevices" &&
        backend->service
                .call(endpoints[3], "{\"auth\":\"" + backend->access + "\",\"method\":\"call\"}")
                .status != 200) {
        backend->signIn();
    }
    return 0;
}
