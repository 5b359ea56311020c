// How the single-instance channel is named, who may use it and how its listening end works, each
// platform its own way: instance_channel_linux.cpp (a local socket in a private folder) or
// instance_channel_windows.cpp (a named pipe made by this process alone) beside it answers.
#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalSocket;

namespace velmo::app::instance_channel {

// What a later start sends, and what the first one answers once it has taken it; anything else
// on the channel is ignored.
inline constexpr QByteArrayView activateRequest = "activate\n";
inline constexpr QByteArrayView acknowledgement = "shown\n";
// How long a connection may take to send it.
inline constexpr std::chrono::seconds requestDeadline{5};

// The per-user folder that the session gives for sockets, tried before the program's own data
// folder; empty where there is none (Windows: pipes live in no folder).
[[nodiscard]] QString sessionRuntimeFolder();

// The server name for `key`: a socket in the private `folder` on Linux (empty without one); on
// Windows a pipe whose name carries the user's SID and session, which nobody else can guess.
[[nodiscard]] QString serverName(const QString& key, const QString& folder);

// Whether the server at the other end of the connected `socket` runs as this user.
[[nodiscard]] bool serverIsThisUser(QLocalSocket& socket);

// The listening end: takes one short request per connection, from this user only, answers
// `acknowledgement` to `activateRequest` and reports it.
class Listener : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Starts listening on `name`; false with `error` set when it cannot (the name is taken by
    // someone else, say).
    [[nodiscard]] virtual bool listen(const QString& name, QString* error) = 0;

Q_SIGNALS:
    void activationRequested();
};

[[nodiscard]] std::unique_ptr<Listener> makeListener(QObject* parent = nullptr);

}  // namespace velmo::app::instance_channel
