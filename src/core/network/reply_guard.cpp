#include "core/network/reply_guard.h"

#include <utility>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

// Qt reads no further ahead of the guard than this, so an oversized answer costs at most the
// cap plus this window of memory.
constexpr qint64 readWindow = 64 * limits::KiB;

QString durationText(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0) {
        return QString::number(duration.count() / 1000) + u" s"_s;
    }
    return QString::number(duration.count()) + u" ms"_s;
}

QString sizeText(qint64 bytes) {
    if (bytes % limits::MiB == 0) {
        return QString::number(bytes / limits::MiB) + u" MiB"_s;
    }
    if (bytes % limits::KiB == 0) {
        return QString::number(bytes / limits::KiB) + u" KiB"_s;
    }
    return QString::number(bytes) + u" bytes"_s;
}

}  // namespace

ReplyGuard::ReplyGuard(QNetworkReply* reply, ReplyLimits limits) : _reply(reply), _limits(limits) {
    for (QTimer* timer : {&_connection, &_idle, &_transfer}) {
        timer->setSingleShot(true);
    }
    // Every connection has a member timer as its context, so none outlives the guard.
    QObject::connect(&_connection, &QTimer::timeout, &_connection,
                     [this] { fail(Breach::connection); });
    QObject::connect(&_idle, &QTimer::timeout, &_idle, [this] { fail(Breach::idle); });
    QObject::connect(&_transfer, &QTimer::timeout, &_transfer, [this] { fail(Breach::transfer); });
    QObject::connect(reply, &QNetworkReply::requestSent, &_connection, [this] { onRequestSent(); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &_connection, [this] {
        const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > _limits.maxBytes) {
            fail(Breach::size);
            return;
        }
        onProgress();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &_connection, [this] { readAvailable(); });
    QObject::connect(reply, &QNetworkReply::finished, &_connection, [this] {
        readAvailable();
        for (QTimer* timer : {&_connection, &_idle, &_transfer}) {
            timer->stop();
        }
    });
    reply->setReadBufferSize(readWindow);
    if (!reply->isFinished()) {
        _connection.start(_limits.connection);
    }
}

void ReplyGuard::onRequestSent() {
    if (_transfer.isActive() || _breach != Breach::none || !_reply || _reply->isFinished()) {
        return;  // a redirect sends again; the first request starts the clock
    }
    _connection.stop();
    _transfer.start(_limits.transfer);
    _idle.start(_limits.idle);
}

void ReplyGuard::onProgress() {
    if (_breach != Breach::none || !_reply || _reply->isFinished()) {
        return;
    }
    // An answer from the cache arrives without a request being sent.
    onRequestSent();
    _idle.start(_limits.idle);
}

void ReplyGuard::readAvailable() {
    if (_breach != Breach::none || !_reply) {
        return;  // the abort is on its way; what still arrives is dropped
    }
    const QByteArray chunk = _reply->readAll();
    if (chunk.isEmpty()) {
        return;
    }
    if (_body.size() + chunk.size() > _limits.maxBytes) {
        fail(Breach::size);
        return;
    }
    _body += chunk;
    onProgress();
}

void ReplyGuard::fail(Breach breach) {
    if (_breach != Breach::none || !_reply || _reply->isFinished()) {
        return;
    }
    _breach = breach;
    _body.clear();
    _body.squeeze();
    for (QTimer* timer : {&_connection, &_idle, &_transfer}) {
        timer->stop();
    }
    // Queued: the reply's finished signal may resume a coroutine that destroys this guard, which
    // must not happen inside one of the guard's own slots.
    QMetaObject::invokeMethod(_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

QString ReplyGuard::breachText() const {
    switch (_breach) {
        case Breach::none:
            return {};
        case Breach::connection:
            return u"Not connected within "_s + durationText(_limits.connection);
        case Breach::idle:
            return u"No answer for "_s + durationText(_limits.idle);
        case Breach::transfer:
            return u"The answer took longer than "_s + durationText(_limits.transfer);
        case Breach::size:
            return u"The answer is larger than "_s + sizeText(_limits.maxBytes);
    }
    return {};
}

QByteArray ReplyGuard::takeBody() {
    readAvailable();
    return std::exchange(_body, {});
}

}  // namespace velmo::core
