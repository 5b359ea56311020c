// Waiting in a coroutine for the next emission of a signal, for signals that may fire again and
// again. qCoro(sender, signal) posts a resumption for every emission: when a second one is queued
// before the first is delivered, it resumes a coroutine that has moved on or already finished
// (a call through a null resume pointer). Here each wait resumes at most once, and never after
// the waiting coroutine has left the wait.
#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <utility>

namespace velmo::core {

template <typename Sender, typename Signal>
class NextEmission final {
public:
    NextEmission(Sender* sender, Signal signal) : _sender(sender), _signal(signal) {}
    NextEmission(const NextEmission&) = delete;
    NextEmission& operator=(const NextEmission&) = delete;
    // Moved only before the wait begins (the compiler may move the operand of co_await).
    NextEmission(NextEmission&&) noexcept = default;
    NextEmission& operator=(NextEmission&&) = delete;
    ~NextEmission() {
        if (_state) {
            _state->waiting = {};
        }
        QObject::disconnect(_connection);
    }

    [[nodiscard]] bool await_ready() const noexcept { return _sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        _state->waiting = waiting;
        // Delivered from the event loop, never inside the emission; the state outlives this
        // object for emissions that are already queued.
        _connection = QObject::connect(
            _sender.data(), _signal, _sender.data(),
            // Takes none of the signal's arguments (a private signal's tag is not an object).
            [state = _state]() {
                if (const auto handle = std::exchange(state->waiting, {})) {
                    handle.resume();
                }
            },
            Qt::QueuedConnection);
    }

    void await_resume() const noexcept {}

private:
    struct State {
        std::coroutine_handle<> waiting;
    };

    QPointer<Sender> _sender;
    Signal _signal;
    QMetaObject::Connection _connection;
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace velmo::core
