#include "rpc/connection_timeout.h"

namespace velmo::rpc {

ConnectionTimeout::ConnectionTimeout(QNetworkReply* reply, std::chrono::milliseconds limit) {
    _timer.setSingleShot(true);
    // requestSent, not socketStartedConnecting: the latter is not emitted on a reused connection.
    QObject::connect(reply, &QNetworkReply::requestSent, &_timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, &_timer, &QTimer::stop);
    QObject::connect(&_timer, &QTimer::timeout, reply, [this, reply] {
        _expired = true;
        reply->abort();
    });
    if (!reply->isFinished()) {
        _timer.start(limit);
    }
}

}  // namespace velmo::rpc
