// The one rule for every address the program talks to or hands to the browser: TLS for every host,
// except a loopback address, where the local stand-in services speak plain HTTP.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace velmo::core {

// An IP literal in 127.0.0.0/8 or ::1. A name such as "localhost" goes through name resolution,
// so it is not one.
[[nodiscard]] bool isLoopbackAddress(const QString& host);

// Why `url` may not be used for a web request, or nothing when it may: it must be an absolute
// https address, or http to a loopback address.
[[nodiscard]] std::optional<QString> webUrlProblem(const QUrl& url);

[[nodiscard]] inline bool isAllowedWebUrl(const QUrl& url) {
    return !webUrlProblem(url).has_value();
}

}  // namespace velmo::core
