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
// does not hang when the task throws.
template <class T>
Outcome<T> await(QCoro::Task<T> task, int timeoutMs = 5000) {
    auto outcome = std::make_shared<Outcome<T>>();
    [[maybe_unused]] auto running = detail::capture(std::move(task), outcome);
    QDeadlineTimer deadline(timeoutMs);
    while (!outcome->finished && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return *outcome;
}

// Lets the event loop run `turns` times without waiting for new events.
void spinEventLoop(int turns = 1);

// Runs the event loop until every detached task has finished (one still suspended when the test
// ends is reported as a leak); false when some are left after `timeoutMs`.
bool finishDetachedTasks(int timeoutMs = 5000);

// The message of a captured failure, or an empty text.
QString errorMessage(const std::exception_ptr& error);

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
