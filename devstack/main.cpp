// velmo-devstack: the company backend, Keycloak and Google, stood in for on 127.0.0.1.
#include "dev_stack.h"
#include "log.h"
#include "options.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cstdio>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#endif

using namespace Qt::StringLiterals;
using namespace velmo::devstack;

namespace {

#ifdef Q_OS_WIN
// Ctrl+C ends the process; SQLite's journal keeps the store whole.
void quitOnSignals(QCoreApplication&) {}
#else
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so the store closes cleanly.
void quitOnSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"velmo-devstack"_s);
    // A refused WebSocket upgrade is logged by us with its status; Qt's own warning adds nothing.
    QLoggingCategory::setFilterRules(u"qt.httpserver.warning=false"_s);

    const auto parsed = parseOptions(QCoreApplication::arguments());
    if (const auto* help = std::get_if<OptionsHelp>(&parsed)) {
        std::fputs(help->text.toUtf8().constData(), stdout);
        return 0;
    }
    if (const auto* error = std::get_if<OptionsError>(&parsed)) {
        logLine(u"velmo-devstack: "_s + error->message);
        return 2;
    }

    DevStack stack(std::get<Options>(parsed));
    try {
        stack.start();
    } catch (const std::exception& failure) {
        logLine(u"velmo-devstack: "_s + QString::fromUtf8(failure.what()));
        return 1;
    }
    quitOnSignals(app);
    std::printf("%s\n", stack.readyLine().toUtf8().constData());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
