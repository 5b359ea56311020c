// One-shot HTTP listener on 127.0.0.1 that receives the browser's redirect after sign-in. It
// answers every request with a small page, ignores requests without the expected state, and
// reports the first one that carries it.
#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

namespace velmo::core {

class LoopbackRedirectListener final : public QObject {
    Q_OBJECT

public:
    struct Redirect {
        std::optional<QString> code;
        std::optional<QString> error;
    };

    explicit LoopbackRedirectListener(QString expectedState, QObject* parent = nullptr);

    // Listens on a port the system chooses; false when that is impossible.
    [[nodiscard]] bool listen();
    [[nodiscard]] QString redirectUri() const;
    [[nodiscard]] const std::optional<Redirect>& result() const { return _result; }

Q_SIGNALS:
    // Emitted once, when the redirect with the expected state has arrived.
    void received();

private:
    void accept();
    void handle(QTcpSocket* socket, const QByteArray& request);

    QString _expectedState;
    QTcpServer _server;
    std::optional<Redirect> _result;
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
