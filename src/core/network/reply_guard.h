// Bounds one network reply in time and size, for every HTTP client of the program. It reads the
// answer as it arrives (so Qt never buffers more than a small window), aborts the reply as soon
// as a limit is passed, and says which one. QNetworkReply has no connect-only time-out: the
// connection limit runs until the request has been written (requestSent, not
// socketStartedConnecting, which a reused keep-alive connection never emits).
#pragma once

#include "core/config/limits.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace velmo::core {

class ReplyGuard final {
public:
    enum class Breach {
        none,
        // The request was not written within the connection limit.
        connection,
        // Nothing arrived for the idle limit after the request was written.
        idle,
        // The answer took longer than the transfer limit.
        transfer,
        // The answer is larger than allowed (by its Content-Length or by what arrived).
        size,
    };

    // Starts watching at once; `reply` must not have been read from yet.
    ReplyGuard(QNetworkReply* reply, ReplyLimits limits);
    ReplyGuard(const ReplyGuard&) = delete;
    ReplyGuard& operator=(const ReplyGuard&) = delete;

    [[nodiscard]] Breach breach() const { return _breach; }
    [[nodiscard]] bool isTimeout() const {
        return _breach == Breach::connection || _breach == Breach::idle ||
               _breach == Breach::transfer;
    }
    // A short English text naming the limit that was passed, for failure texts and logs.
    [[nodiscard]] QString breachText() const;
    // The answer's body: everything read so far, and whatever the reply still holds.
    [[nodiscard]] QByteArray takeBody();

private:
    void onRequestSent();
    void onProgress();
    void readAvailable();
    void fail(Breach breach);

    QPointer<QNetworkReply> _reply;
    ReplyLimits _limits;
    QTimer _connection;
    QTimer _idle;
    QTimer _transfer;
    QByteArray _body;
    Breach _breach = Breach::none;
};

}  // namespace velmo::core
