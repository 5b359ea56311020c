// The last guard before a line reaches the log: whatever a caller or Qt itself puts into a
// message, addresses lose their user name, password, query and fragment, tokens and
// secret-looking parameters are hidden, and every secret the program registered is replaced.
// Callers still never log a token or a body; this catches what slips through.
#pragma once

#include <QString>

namespace velmo::core {

// `text` as it may be logged.
[[nodiscard]] QString redactForLog(const QString& text);

// Makes `secret` (a token, a client secret) unloggable from now on. Short values are ignored:
// hiding every "1234" would hide ordinary text. The newest few dozen are kept.
void registerLogSecret(const QString& secret);
// The same for a secret that lives as long as the program (the deployment's client secrets):
// it is never forgotten, however many tokens are registered after it.
void registerLastingLogSecret(const QString& secret);
// Forgets every registered secret (tests).
void clearLogSecrets();

}  // namespace velmo::core
