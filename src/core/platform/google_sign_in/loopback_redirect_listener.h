// One-shot HTTP listener on 127.0.0.1 that receives the browser's redirect after sign-in. It
// answers every request with a small page, ignores requests without the expected state, and
// reports the first one that carries it. It can be called off, and closes by itself when no
// redirect has come within its lifetime.
#pragma once

#include "core/utilities/clock.h"

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace velmo::core {

class LoopbackRedirectListener final : public QObject {
    Q_OBJECT

public:
    struct Redirect {
        std::optional<QString> code;
        std::optional<QString> error;
    };

    enum class Ending { pending, redirected, cancelled, expired };

    // Connections waiting for their request at one time. When they are all taken, those whose
    // request has arrived are served first; then the oldest idle one goes once it has had
    // `idleGrace` to speak. Until then newer connections wait in the server's queue, so a flood
    // on the port delays the browser's redirect by a second at most and never drops it.
    static constexpr qsizetype maxWaitingConnections = 16;
    static constexpr std::chrono::seconds idleGrace{1};

    explicit LoopbackRedirectListener(QString expectedState,
                                      std::shared_ptr<const Clock> clock = nullptr,
                                      QObject* parent = nullptr);

    // Listens on a port the system chooses for at most `lifetime`; false when that is impossible.
    [[nodiscard]] bool listen(std::chrono::milliseconds lifetime);
    [[nodiscard]] QString redirectUri() const;
    [[nodiscard]] const std::optional<Redirect>& result() const { return _result; }
    [[nodiscard]] Ending ending() const { return _ending; }
    // Closes the listener at once; `finished` follows. Nothing once it has finished.
    void cancel();

Q_SIGNALS:
    // Emitted once: the redirect with the expected state has arrived, or the listener was
    // cancelled or ran out of time (see ending()).
    void finished();

private:
    struct Waiting {
        QPointer<QTcpSocket> socket;
        Clock::SteadyPoint since;
    };

    void admit();
    [[nodiscard]] bool makeRoom();
    void take(QTcpSocket* socket);
    void read(QTcpSocket* socket);
    void release(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const QByteArray& request);
    void finish(Ending ending);

    QString _expectedState;
    std::shared_ptr<const Clock> _clock;
    QTcpServer _server;
    QTimer _lifetime;
    // Oldest first: connections that have not sent a whole request yet.
    QList<Waiting> _waiting;
    // Set while the oldest idle connection is too young to drop and others queue behind it.
    std::unique_ptr<Clock::Timer> _roomTimer;
    bool _admitting = false;
    std::optional<Redirect> _result;
    Ending _ending = Ending::pending;
};

// What one request to the listener amounts to.
struct RedirectRequest {
    enum class Kind {
        malformed,  // not "GET <target> HTTP/x"
        notFound,   // another path than "/"
        foreign,    // without our state: not our answer, or a forged one
        redirect,   // the browser's answer
    };
    Kind kind = Kind::malformed;
    LoopbackRedirectListener::Redirect redirect;  // set for Kind::redirect
};

// Reads the head of one HTTP request (the bytes up to its blank line).
[[nodiscard]] RedirectRequest readRedirectRequest(QByteArrayView head,
                                                  const QString& expectedState);

}  // namespace velmo::core
