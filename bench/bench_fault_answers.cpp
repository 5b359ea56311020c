// A "devices.myDevices" call through the program's backend stack (provider guard, error handler,
// RPC client, with the program's limits) against a loopback server that misbehaves: it answers
// 200 MB (with or without Content-Length) or stalls after the headers. Prints the time until the
// call fails with its application exception, and the process's peak memory before and after.
// One case per run, so that each peak is its own: bench_fault_answers huge|unannounced|stall
#include "core/exception/app_exception.h"
#include "core/managers/internet_connection_manager.h"
#include "data/exception/error_handler.h"
#include "data/server_pod/server_pod_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace velmo;

namespace {

// 209,715,200 bytes, which is exactly 3,200 chunks of 64 KiB.
constexpr qint64 answerBytes = 200LL * 1024 * 1024;
constexpr qint64 chunk = 64 * 1024;

// The connectivity is whatever the machine has; the bench only needs "some".
class AlwaysOnline final : public core::ConnectivityMonitor {
public:
    QCoro::Task<core::ConnectivityReading> checkConnectivity() override {
        co_return core::ConnectivityReading::ethernet;
    }
    core::Stream<core::ConnectivityReading> onConnectivityChanged() override {
        return _changes.stream();
    }

private:
    // Seeded with ethernet, and nothing here adds another reading, so the stream agrees with what
    // checkConnectivity returns.
    core::ReplayStream<core::ConnectivityReading> _changes{core::ConnectivityReading::ethernet};
};

// Reports that no session is stored, so the call under test is made without one.
class NoSession final : public data::StoredSessionReader {
public:
    std::optional<protocol::authorization::AuthSession> getSession() const override {
        return std::nullopt;
    }
};

// Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB. It is a high-water mark that never
// falls, which is why the difference of two readings shows how far the peak grew between them.
double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Answers every request after its headers: 200 MB made as the client takes them, or nothing.
void serve(QTcpServer& server, const QByteArray& mode) {
    // The mode is captured by value because the handlers run long after serve has returned.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, mode] {
        // One signal may stand for several waiting connections, so the queue is drained in a loop.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // The socket is a child of the server and would otherwise live until the server is
            // destroyed.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, mode] {
                // Waits for the blank line that ends the request headers. The property marks the
                // socket as answered, so a request body arriving later does not start a second
                // answer.
                if (socket->property("answered").toBool() ||
                    !socket->readAll().contains("\r\n\r\n")) {
                    return;
                }
                socket->setProperty("answered", true);
                QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                // The modes differ in the length they announce: huge gives the true 209,715,200,
                // stall promises 1,000 bytes that are never sent, and unannounced sends the body
                // with no length at all.
                if (mode == "huge") {
                    head += "Content-Length: " + QByteArray::number(answerBytes) + "\r\n";
                } else if (mode == "stall") {
                    head += "Content-Length: 1000\r\n";
                }
                socket->write(head + "Connection: close\r\n\r\n");
                if (mode == "stall") {
                    return;
                }
                // The connected slot holds its own copy of the lambda below, so the count sits
                // behind a shared pointer. Both copies then count down the same number.
                auto left = std::make_shared<qint64>(answerBytes);
                const auto more = [socket, left] {
                    // Tops the write queue up to about 256 KiB (4 chunks) and stops until
                    // bytesWritten calls again. Server and client share one process, so queueing
                    // the whole body here would itself raise the peak memory being measured.
                    while (*left > 0 && socket->bytesToWrite() < 4 * chunk) {
                        socket->write(QByteArray(std::min(chunk, *left), ' '));
                        *left -= std::min(chunk, *left);
                    }
                };
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
                more();
            });
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("huge");
    if (mode != "huge" && mode != "unannounced" && mode != "stall") {
        std::fprintf(stderr, "usage: bench_fault_answers huge|unannounced|stall\n");
        return 2;
    }
    QTcpServer server;
    // Port 0 lets the system pick a free port, which is read back with serverPort for the client's
    // URL below.
    server.listen(QHostAddress::LocalHost, 0);
    serve(server, mode);

    auto internet =
        std::make_shared<core::InternetConnectionManager>(std::make_shared<AlwaysOnline>());
    auto provider = std::make_shared<data::ServerPodProvider>(
        std::make_shared<data::ServerPodClientProvider>(
            QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()),
            std::make_shared<data::ServerPodKeyManager>(std::make_shared<NoSession>())),
        std::make_shared<data::ErrorHandler>(internet));

    // Runs once the event loop has been going for 100 ms, so the setup above is already counted in
    // the first memory reading. The variables captured by reference belong to main and outlive it,
    // because main stays in app.exec().
    QTimer::singleShot(100, &app, [&] {
        const double before = peakMiB();
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        // Ends the run if the call has neither failed nor returned after three minutes. The timer
        // is shared by pointer because this callback and the result callback both outlive the
        // enclosing lambda.
        QTimer::singleShot(std::chrono::minutes(3), &app, [&app, timer, before, mode] {
            std::printf("%-12s no error after %.0f s; peak memory +%.1f MiB\n", mode.constData(),
                        static_cast<double>(timer->elapsed()) / 1e3, peakMiB() - before);
            app.quit();
        });
        // The provider is passed as a parameter, not captured: parameters are copied into the
        // coroutine frame, whereas captures would die with this temporary lambda while the
        // coroutine is suspended.
        QCoro::connect(
            [](std::shared_ptr<data::ServerPodProvider> provider) -> QCoro::Task<QString> {
                // Turns the outcome into one line of text. A call that returns normally yields "no
                // failure", so an unexpected success also shows in the output.
                try {
                    auto call = provider->myDevices();
                    co_await std::move(call);
                    co_return QStringLiteral("no failure");
                } catch (const core::AppException& error) {
                    co_return error.toString() + QStringLiteral(" / ") +
                        error.details().value_or(QString());
                }
            }(provider),
            &app,
            [&app, timer, before, mode](const QString& failure) {
                std::printf(
                    "%-12s error after %8.1f ms; peak memory %6.1f MiB before, %6.1f MiB "
                    "after (+%.1f MiB)\n             %s\n",
                    mode.constData(), static_cast<double>(timer->nsecsElapsed()) / 1e6, before,
                    peakMiB(), peakMiB() - before, qPrintable(failure));
                app.quit();
            });
    });
    return app.exec();
}
