// Limits how long a reply may wait for its connection. QNetworkReply has no connect-only
// time-out: the timer runs until the request has been written, then stops; on expiry the reply
// is aborted. Answers that are slow to come are never cut.
#pragma once

#include <QNetworkReply>
#include <QTimer>

#include <chrono>

namespace velmo::rpc {

class ConnectionTimeout final {
public:
    ConnectionTimeout(QNetworkReply* reply, std::chrono::milliseconds limit);
    ConnectionTimeout(const ConnectionTimeout&) = delete;
    ConnectionTimeout& operator=(const ConnectionTimeout&) = delete;

    [[nodiscard]] bool expired() const { return _expired; }

private:
    QTimer _timer;
    bool _expired = false;
};

}  // namespace velmo::rpc
