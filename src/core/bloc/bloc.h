// Event-driven state container: events in (one handler per alternative of the Event variant),
// states out through a replaying stream. Handlers may be coroutines; they run as events arrive,
// without waiting for an earlier one. A running handler keeps the container alive, and once the
// container is closed its emits are dropped, so a late result never reaches a closed page.
#pragma once

#include "core/async/stream.h"
#include "core/async/tasks.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <variant>

namespace velmo::core {

template <class Event, class State>
class Bloc : public std::enable_shared_from_this<Bloc<Event, State>> {
public:
    explicit Bloc(State initial) : _states(initial), _state(std::move(initial)) {}
    Bloc(const Bloc&) = delete;
    Bloc& operator=(const Bloc&) = delete;
    virtual ~Bloc() = default;

    [[nodiscard]] const State& state() const { return _state; }
    // The current state, then every change.
    [[nodiscard]] Stream<State> stream() const { return _states.stream(); }
    [[nodiscard]] bool isClosed() const { return _closed; }

    void add(Event event) {
        if (_closed) {
            return;
        }
        std::visit([this](auto& alternative) { dispatch(std::move(alternative)); }, event);
    }

    // Stops the container: no more events, no more states; listeners are told it is done.
    virtual void close() {
        if (_closed) {
            return;
        }
        _closed = true;
        _states.close();
    }

protected:
    template <class E>
    using AsyncHandler = std::function<QCoro::Task<void>(const E&)>;
    template <class E>
    using SyncHandler = std::function<void(const E&)>;

    template <class E>
    void on(AsyncHandler<E> handler) {
        _handlers[std::type_index(typeid(E))] = [handler](const void* event) {
            return handler(*static_cast<const E*>(event));
        };
    }

    template <class E>
    void onSync(SyncHandler<E> handler) {
        _handlers[std::type_index(typeid(E))] = [handler](const void* event) -> QCoro::Task<void> {
            handler(*static_cast<const E*>(event));
            co_return;
        };
    }

    void emit(State state) {
        if (_closed) {
            return;
        }
        _state = state;
        _states.add(std::move(state));
    }

private:
    template <class E>
    void dispatch(E event) {
        const auto found = _handlers.find(std::type_index(typeid(E)));
        if (found == _handlers.end()) {
            return;
        }
        runDetached(runHandler(this->shared_from_this(), found->second, std::move(event)),
                    typeid(E).name());
    }

    template <class E>
    static QCoro::Task<void> runHandler(std::shared_ptr<Bloc> keepAlive,
                                        std::function<QCoro::Task<void>(const void*)> handler,
                                        E event) {
        co_await handler(&event);
        (void)keepAlive;
    }

    ReplayStream<State> _states;
    State _state;
    std::unordered_map<std::type_index, std::function<QCoro::Task<void>(const void*)>> _handlers;
    bool _closed = false;
};

}  // namespace velmo::core
