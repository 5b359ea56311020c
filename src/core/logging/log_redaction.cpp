#include "core/logging/log_redaction.h"

#include <QRegularExpression>
#include <QStringList>

#include <deque>
#include <mutex>
#include <vector>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype shortestSecret = 8;
constexpr std::size_t keptSecrets = 64;

struct Secrets {
    std::mutex mutex;
    std::deque<QString> values;
    // The deployment's client secrets: never pushed out by the tokens that follow.
    std::vector<QString> kept;
};

Secrets& secrets() {
    // Never destroyed: Qt may log while static objects go away.
    static auto* registry = new Secrets;
    return *registry;
}

// scheme://[userinfo@]rest[?query][#fragment], up to white space or a quote.
const QRegularExpression& urlPattern() {
    static const QRegularExpression pattern(
        uR"((\b[a-zA-Z][a-zA-Z0-9+.\-]*://)([^\s/?#@"'<>]*@)?([^\s?#"'<>]*)([?#][^\s"'<>]*)?)"_s);
    return pattern;
}

const QList<std::pair<QRegularExpression, QString>>& replacements() {
    static const QList<std::pair<QRegularExpression, QString>> list{
        // JSON Web Tokens: three base64url parts, the first an encoded '{"'.
        {QRegularExpression(uR"(eyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+(\.[A-Za-z0-9_\-]*)?)"_s),
         u"[token]"_s},
        {QRegularExpression(uR"(\b(Bearer|Basic)\s+[A-Za-z0-9._~+/=\-]+)"_s,
                            QRegularExpression::CaseInsensitiveOption),
         u"\\1 [hidden]"_s},
        // Form and query parameters that carry secrets, wherever they appear.
        {QRegularExpression(
             uR"(\b(access_token|refresh_token|id_token|subject_token|client_secret|code_verifier|code_challenge|code|state|password|auth|token)=[^&\s"']+)"_s,
             QRegularExpression::CaseInsensitiveOption),
         u"\\1=[hidden]"_s},
        // The same as JSON members.
        {QRegularExpression(
             uR"re("(access_token|refresh_token|id_token|client_secret|code_verifier|password|token|accessToken|refreshToken)"\s*:\s*"[^"]*")re"_s,
             QRegularExpression::CaseInsensitiveOption),
         u"\"\\1\":\"[hidden]\""_s},
    };
    return list;
}

QString withoutAddressSecrets(const QString& text) {
    if (!text.contains(u"://"_s)) {
        return text;
    }
    QString out;
    qsizetype last = 0;
    auto matches = urlPattern().globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += match.captured(1) + match.captured(3);
        if (match.capturedLength(4) > 0) {
            out += u"?…"_s;
        }
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

}  // namespace

QString redactForLog(const QString& text) {
    QString out = withoutAddressSecrets(text);
    for (const auto& [pattern, replacement] : replacements()) {
        out.replace(pattern, replacement);
    }
    auto& registry = secrets();
    const std::lock_guard lock(registry.mutex);
    for (const auto& secret : registry.kept) {
        out.replace(secret, u"[secret]"_s);
    }
    for (const auto& secret : registry.values) {
        out.replace(secret, u"[secret]"_s);
    }
    return out;
}

void registerLastingLogSecret(const QString& secret) {
    if (secret.size() < shortestSecret) {
        return;
    }
    auto& registry = secrets();
    const std::lock_guard lock(registry.mutex);
    if (std::find(registry.kept.begin(), registry.kept.end(), secret) == registry.kept.end()) {
        registry.kept.push_back(secret);
    }
}

void registerLogSecret(const QString& secret) {
    if (secret.size() < shortestSecret) {
        return;
    }
    auto& registry = secrets();
    const std::lock_guard lock(registry.mutex);
    if (std::find(registry.values.begin(), registry.values.end(), secret) !=
        registry.values.end()) {
        return;
    }
    registry.values.push_back(secret);
    while (registry.values.size() > keptSecrets) {
        registry.values.pop_front();
    }
}

void clearLogSecrets() {
    auto& registry = secrets();
    const std::lock_guard lock(registry.mutex);
    registry.values.clear();
    registry.kept.clear();
}

}  // namespace velmo::core
