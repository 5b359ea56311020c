// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QStringList>
#include <QTest>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace velmo::test {

// The outcome of a task: its value, or the failure it ended with.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
};

template <>
struct Outcome<void> {
    std::exception_ptr error;
    bool finished = false;
};

// The message of a captured failure, or an empty text.
QString errorMessage(const std::exception_ptr& error);

// Where a helper was called from, for the failures it reports (std::source_location is not in
// every standard library the project builds with).
struct CallSite {
    // Implicit: it is made as a default argument, where the builtins name the caller.
    CallSite(const char* calledFrom = __builtin_FILE(), int atLine = __builtin_LINE())
        : file(calledFrom), line(atLine) {}
    const char* file;
    int line;
};

namespace detail {
template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}
}  // namespace detail

// Runs the event loop until the task finishes or `timeoutMs` passes. Unlike QCoro::waitFor it
// does not hang when the task throws. A task still running after `timeoutMs` fails the test at
// the call, and its outcome then holds that as its error: checking `!error` checks both that the
// task finished and that it succeeded.
template <class T>
Outcome<T> await(QCoro::Task<T> task, int timeoutMs = 5000, CallSite where = {}) {
    auto outcome = std::make_shared<Outcome<T>>();
    [[maybe_unused]] auto running = detail::capture(std::move(task), outcome);
    QDeadlineTimer deadline(timeoutMs);
    while (!outcome->finished && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    if (!outcome->finished) {
        const std::string message =
            "the awaited task did not finish within " + std::to_string(timeoutMs) + " ms";
        QTest::qFail(message.c_str(), where.file, where.line);
        Outcome<T> timedOut;
        timedOut.error = std::make_exception_ptr(std::runtime_error(message));
        return timedOut;
    }
    return *outcome;
}

// The value of a task expected to succeed. When it fails or does not finish, the test fails at
// the call with the task's error, and a default value stands in for the missing one.
template <class T>
T awaitValue(QCoro::Task<T> task, int timeoutMs = 5000, CallSite where = {}) {
    auto outcome = await(std::move(task), timeoutMs, where);
    if (outcome.finished && outcome.error) {
        const QByteArray message =
            "the awaited task failed: " + errorMessage(outcome.error).toUtf8();
        QTest::qFail(message.constData(), where.file, where.line);
    }
    return outcome.value ? std::move(*outcome.value) : T{};
}

// A task expected to succeed: false, with the test failed at the call, when it failed or did
// not finish. VELMO_AWAIT_SUCCESS also ends the test function there.
template <class T>
bool awaitSuccess(QCoro::Task<T> task, int timeoutMs = 5000, CallSite where = {}) {
    const auto outcome = await(std::move(task), timeoutMs, where);
    if (outcome.finished && outcome.error) {
        const QByteArray message =
            "the awaited task failed: " + errorMessage(outcome.error).toUtf8();
        QTest::qFail(message.constData(), where.file, where.line);
    }
    return !outcome.error;
}

#define VELMO_AWAIT_SUCCESS(...)                         \
    do {                                                 \
        if (!::velmo::test::awaitSuccess(__VA_ARGS__)) { \
            return;                                      \
        }                                                \
    } while (false)

// Lets the event loop run `turns` times without waiting for new events.
void spinEventLoop(int turns = 1);

// Runs the event loop until every detached task has finished (one still suspended when the test
// ends is reported as a leak); false when some are left after `timeoutMs`.
bool finishDetachedTasks(int timeoutMs = 5000);

// A token the size of a real Keycloak one (about 1.2 KB): an RS256 header, a payload of the usual
// claims with "exp" and "iat", a 256-byte signature. `kind` makes tokens differ.
QString realisticJwt(const char* kind);

// Variants of the JSON object `object` that QJsonDocument reads and the strict reader refuses,
// each with a name for a _data row: `repeated` (a member whose name `object` has already) added,
// an unpaired surrogate escape, a control character inside a text, a number with no digit after
// its point, nesting deeper than core::maxJsonDepth, and a byte order mark in front.
QList<std::pair<QByteArray, QByteArray>> strictReaderRefusals(const QByteArray& object,
                                                              const QByteArray& repeated);

// Collects every log line written while it lives (and still passes none on).
class LogCapture final {
public:
    explicit LogCapture(QStringList* lines);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    QtMessageHandler _previous;
};

}  // namespace velmo::test
