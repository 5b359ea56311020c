/*
 * Pumps Qt events by hand, turns captured exceptions into text, builds sample tokens and JSON, and
 * records log lines. The two event helpers differ in when they stop: one after a fixed number of
 * turns, the other once no detached task is left or time runs out. Log capture shares a file-level
 * pointer between its constructor, its destructor and the message handler.
 */
#include "support/test_support.h"

#include "core/async/detached_tasks.h"
#include "core/utilities/json.h"

#include <QJsonDocument>

namespace velmo::test {

void spinEventLoop(int turns) {
    for (int i = 0; i < turns; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool finishDetachedTasks(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (core::unfinishedDetachedTasks() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    // Processing events by hand does not by itself destroy objects passed to deleteLater(), so
    // their deletion is sent explicitly. This happens after a timeout too, and the tasks are
    // counted again afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return core::unfinishedDetachedTasks() == 0;
}

QString errorMessage(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    // Rethrowing is the way to get at the exception behind the pointer; a type not derived from
    // std::exception gets a fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

namespace {

// A Qt message handler is a plain function and can't capture state, hence this pointer. Captures
// must not overlap: the first to end clears it.
QStringList* capturedLines = nullptr;

QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

QString realisticJwt(const char* kind) {
    // The kind goes into "jti" unescaped, so it must not contain quotes or backslashes. "exp" is
    // 300 seconds after "iat".
    const QByteArray payload =
        "{\"exp\":1735689600,\"iat\":1735689300,\"jti\":\"" + QByteArray(kind) +
        "-6f1c2a9e-3b7d-4e11-9a0b-2c5d8e7f9a10\",\"iss\":\"https://sso.corvane.com/auth/realms/"
        "corvane-group\",\"aud\":[\"account\",\"velmo-backend\"],\"sub\":\"0b8f7c2e-5d4a-"
        "4c3b-9e1f-7a6b5c4d3e2f\",\"typ\":\"Bearer\",\"azp\":\"corvane-group-mobile\","
        "\"session_state\":\"9d8c7b6a-5f4e-3d2c-1b0a\",\"scope\":\"openid email profile\","
        "\"email\":\"anna.ivanova@corvane.com\",\"realm_access\":{\"roles\":[\"default-roles-"
        "corvane-group\",\"offline_access\",\"uma_authorization\",\"employee\"]},"
        "\"resource_access\":{\"account\":{\"roles\":[\"manage-account\",\"manage-account-"
        "links\",\"view-profile\"]}},\"sid\":\"9d8c7b6a-5f4e-3d2c-1b0a-0f1e2d3c4b5a\","
        "\"acr\":\"1\",\"allowed-origins\":[\"https://velmo.corvane.com\"],\"email_verified\":"
        "true,\"preferred_username\":\"anna.ivanova\",\"given_name\":\"Anna\",\"family_name\":"
        "\"Ivanova\",\"name\":\"Anna Ivanova\"}";
    // JWT parts are base64url without padding. The signature is 256 equal filler bytes, which
    // encode to 342 characters.
    return base64Url("{\"alg\":\"RS256\",\"typ\":\"JWT\",\"kid\":\"fJ3kX9qLmZ0pRtY7wE2v\"}") +
           u'.' + base64Url(payload) + u'.' + base64Url(QByteArray(256, '\x5a'));
}

QList<std::pair<QByteArray, QByteArray>> strictReaderRefusals(const QByteArray& object,
                                                              const QByteArray& repeated) {
    // Cutting before the last brace makes room for one more member: {"a": 1} becomes {"a": 1, "a":
    // 2}. The object needs a member already, or the added comma would break the syntax.
    const QByteArray open = object.left(object.lastIndexOf('}'));
    const auto withMember = [&](const QByteArray& member) -> QByteArray {
        return open + ", " + member + '}';
    };
    // The object is one level already.
    const QByteArray deep =
        QByteArray(core::maxJsonDepth, '[') + QByteArray(core::maxJsonDepth, ']');
    QList<std::pair<QByteArray, QByteArray>> refusals = {
        {"a member name given twice", withMember(repeated)},
        {"an unpaired surrogate escape", withMember(R"("extra": "\ud800")")},
        {"a control character in a text", withMember("\"extra\": \"a\tb\"")},
        {"a number with no digit after its point", withMember(R"("extra": 1.)")},
        {"nesting beyond the limit", withMember("\"extra\": " + deep)},
        {"a byte order mark in front", "\xef\xbb\xbf" + object},
    };
    // A variant that Qt's parser also rejects would prove nothing about strictness, so it aborts
    // the run. The strict reader itself is not called here.
    for (const auto& [name, text] : refusals) {
        QJsonParseError error{};
        (void)QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError) {
            qFatal("QJsonDocument refuses \"%s\" too: not a case for the strict reader",
                   name.constData());
        }
    }
    return refusals;
}

LogCapture::LogCapture(QStringList* lines) {
    // Set before the handler is installed, so the first message already has a target. The list
    // must outlive this object.
    capturedLines = lines;
    _previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (capturedLines) {
                capturedLines->append(text);
            }
        });
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(_previous);
    capturedLines = nullptr;
}

}  // namespace velmo::test
