// Every bound the program puts on a wait or on the size of outside input, in one place. The
// README's "Limits" table repeats these values; test_limits_table fails when the two differ.
#pragma once

#include <QtGlobal>

#include <chrono>

namespace velmo::core {

// How long one HTTP exchange may take and how large its answer may be.
struct ReplyLimits {
    // Until the request has been written: the TCP and TLS connection.
    std::chrono::milliseconds connection;
    // Longest silence once the request is out: no header, no byte of the body.
    std::chrono::milliseconds idle;
    // The whole answer, from the request written to its last byte.
    std::chrono::milliseconds transfer;
    // The answer's body, in bytes.
    qint64 maxBytes;
};

namespace limits {

using namespace std::chrono_literals;

inline constexpr qint64 KiB = 1024;
inline constexpr qint64 MiB = 1024 * KiB;

// Backend calls: the largest answer is the device list, a few hundred bytes per device.
inline constexpr ReplyLimits rpcCall{20s, 20s, 60s, 4 * MiB};
// Keycloak and Google token answers: two or three tokens of 1 to 2 KB each.
inline constexpr ReplyLimits tokenCall{20s, 20s, 60s, 64 * KiB};
// The appcast feed: a short RSS document.
inline constexpr ReplyLimits updateFeed{20s, 20s, 60s, 1 * MiB};
// Profile pictures.
inline constexpr ReplyLimits picture{20s, 20s, 60s, 5 * MiB};

// The streaming connection: pushed messages are a few hundred bytes.
inline constexpr qint64 webSocketFrame = 1 * MiB;
inline constexpr qint64 webSocketMessage = 1 * MiB;
// How long a new streaming connection may stay without any incoming frame.
inline constexpr std::chrono::milliseconds streamingFirstFrame = 5s;
// How long closing waits for the server's side of the closing handshake.
inline constexpr std::chrono::milliseconds streamingCloseWait = 3s;

// A browser sign-in that nobody finishes ends by itself.
inline constexpr std::chrono::milliseconds signInAttempt = 10min;
// The start-up renewal of the stored session; past it the start goes on with the old session.
inline constexpr std::chrono::milliseconds sessionRenewal = 15s;

// Stored entries: a session holds two tokens, a user a few short texts.
inline constexpr qsizetype storedSession = 16 * KiB;
inline constexpr qsizetype storedUser = 16 * KiB;

// Outside text quoted in a log line: a fragment (a class name, a version), and the whole text of a
// failure that may carry some.
inline constexpr qsizetype loggedText = 80;
inline constexpr qsizetype loggedFailure = 240;

}  // namespace limits

}  // namespace velmo::core
