#include "app/main/instance_channel.h"
#include "app/windows/pipe_identity.h"

#include <QLocalSocket>
#include <QTimer>
#include <QWinEventNotifier>

#include <windows.h>

namespace velmo::app::instance_channel {

namespace {

// The pipe, made by this process alone (QLocalServer would share the name with whoever took it
// first, and let anyone's clients in), served one connection at a time with overlapped I/O whose
// completions arrive through the event loop.
class PipeListener final : public Listener {
public:
    explicit PipeListener(QObject* parent) : Listener(parent) {
        _deadline.setSingleShot(true);
        connect(&_deadline, &QTimer::timeout, this, [this] { restart(); });
    }

    ~PipeListener() override {
        delete _notifier;  // before the event it waits on goes
        if (_pipe) {
            cancel();
            CloseHandle(_pipe);
        }
        if (_event) {
            CloseHandle(_event);
        }
    }

    PipeListener(const PipeListener&) = delete;
    PipeListener& operator=(const PipeListener&) = delete;

    bool listen(const QString& name, QString* error) override {
        unsigned long code = 0;
        _pipe = windows::createInstancePipe(name.toStdWString(), &code);
        if (!_pipe) {
            *error = code == ERROR_ACCESS_DENIED
                         ? QStringLiteral("the pipe's name is taken by another process")
                         : QStringLiteral("Windows error %1").arg(code);
            return false;
        }
        _event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!_event) {
            *error = QStringLiteral("Windows error %1").arg(GetLastError());
            return false;
        }
        _notifier = new QWinEventNotifier(_event, this);
        connect(_notifier, &QWinEventNotifier::activated, this, [this] { completed(); });
        accept();
        return true;
    }

private:
    enum class Stage { accepting, reading, closing };

    void accept() {
        _stage = Stage::accepting;
        _received.clear();
        start();
        if (!ConnectNamedPipe(_pipe, &_overlapped)) {
            switch (GetLastError()) {
                case ERROR_IO_PENDING:
                    break;
                case ERROR_PIPE_CONNECTED:
                    SetEvent(_event);  // a client came between the pipe's making and now
                    break;
                default:
                    // Tried again shortly rather than spinning.
                    _deadline.start(std::chrono::seconds(1));
                    break;
            }
        }
    }

    // A fresh OVERLAPPED, its event unsignalled until the next operation completes.
    void start() {
        _overlapped = {};
        _overlapped.hEvent = _event;
        ResetEvent(_event);
    }

    void read() {
        start();
        if (!ReadFile(_pipe, _buffer, sizeof _buffer, nullptr, &_overlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            restart();
        }
    }

    void completed() {
        DWORD transferred = 0;
        const bool done = GetOverlappedResult(_pipe, &_overlapped, &transferred, FALSE);
        const DWORD error = done ? ERROR_SUCCESS : GetLastError();
        if (!done && error == ERROR_IO_INCOMPLETE) {
            return;
        }
        switch (_stage) {
            case Stage::accepting:
                if ((!done && error != ERROR_PIPE_CONNECTED) ||
                    !windows::pipeClientIsThisUser(_pipe)) {
                    restart();
                    return;
                }
                // A caller that connects and says nothing is not left connected.
                _deadline.start(requestDeadline);
                _stage = Stage::reading;
                read();
                return;
            case Stage::reading:
                if (!done || transferred == 0) {
                    restart();
                    return;
                }
                _received.append(_buffer, static_cast<qsizetype>(transferred));
                // One short request per connection: a longer one is not ours.
                if (_received.size() > activateRequest.size()) {
                    restart();
                    return;
                }
                if (!_received.contains('\n')) {
                    read();
                    return;
                }
                if (_received != activateRequest || !acknowledge()) {
                    restart();
                    return;
                }
                Q_EMIT activationRequested();
                // Disconnecting now would drop the answer unread: the client closes its end
                // once it has it (or the deadline ends the wait).
                _stage = Stage::closing;
                read();
                return;
            case Stage::closing:
                if (done && transferred > 0) {
                    read();
                    return;
                }
                restart();
                return;
        }
    }

    // Said before the window is shown, which may take a while. Six bytes into an empty pipe
    // buffer: the write completes at once.
    bool acknowledge() {
        OVERLAPPED write{};
        write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!write.hEvent) {
            return false;
        }
        DWORD written = 0;
        bool ok = WriteFile(_pipe, acknowledgement.data(), DWORD(acknowledgement.size()), nullptr,
                            &write) ||
                  GetLastError() == ERROR_IO_PENDING;
        ok = ok && GetOverlappedResult(_pipe, &write, &written, TRUE) &&
             written == DWORD(acknowledgement.size());
        CloseHandle(write.hEvent);
        return ok;
    }

    // Ends what is pending and waits for it to end, so the next operation may reuse the
    // OVERLAPPED.
    void cancel() {
        DWORD transferred = 0;
        if (CancelIoEx(_pipe, &_overlapped) || GetLastError() != ERROR_NOT_FOUND) {
            GetOverlappedResult(_pipe, &_overlapped, &transferred, TRUE);
        }
    }

    void restart() {
        _deadline.stop();
        cancel();
        DisconnectNamedPipe(_pipe);
        accept();
    }

    HANDLE _pipe = nullptr;
    HANDLE _event = nullptr;
    QWinEventNotifier* _notifier = nullptr;
    OVERLAPPED _overlapped{};
    Stage _stage = Stage::accepting;
    char _buffer[16]{};
    QByteArray _received;
    QTimer _deadline;
};

}  // namespace

QString sessionRuntimeFolder() {
    return {};
}

QString serverName(const QString& key, const QString& folder) {
    Q_UNUSED(folder);
    const std::wstring identity = windows::userAndSession();
    return identity.empty() ? QString() : key + u'-' + QString::fromStdWString(identity);
}

bool serverIsThisUser(QLocalSocket& socket) {
    // The name may have been taken first by anyone; only a process of this user is answered.
    return windows::pipeServerIsThisUser(reinterpret_cast<void*>(socket.socketDescriptor()));
}

std::unique_ptr<Listener> makeListener(QObject* parent) {
    return std::make_unique<PipeListener>(parent);
}

}  // namespace velmo::app::instance_channel
