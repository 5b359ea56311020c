// Event-driven state container: events in (one handler per alternative of the Event variant),
// states out through a replaying stream. Handlers may be coroutines; they run as events arrive,
// without waiting for an earlier one. A running handler keeps the container alive, and once the
// container is closed its emits are dropped, so a late result never reaches a closed page.
// An event without a handler is a programming error: the first event checks that every
// alternative has one, and fails a debug build (every test) and logs in a release build.
#pragma once

#include "core/async/stream.h"
#include "core/async/tasks.h"
#include "core/logging/log_categories.h"

#include <QCoroTask>
#include <QDebug>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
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
    // Whether every alternative of Event has a handler.
    [[nodiscard]] bool handlesEveryEvent() const {
        return handlesAll(std::make_index_sequence<std::variant_size_v<Event>>{});
    }

    void add(Event event) {
        if (_closed) {
            return;
        }
        if (!_handlersChecked) {
            _handlersChecked = true;
            if (!handlesEveryEvent()) {
                qCCritical(lcApp).noquote() << "Programming error:" << typeid(*this).name()
                                            << "has no handler for some of its events";
                Q_ASSERT_X(false, "Bloc::add", "a state container has an event without a handler");
            }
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
            qCCritical(lcApp).noquote()
                << "Programming error: no handler for the event" << typeid(E).name();
            return;
        }
        runDetached(runHandler(this->shared_from_this(), found->second, std::move(event)),
                    typeid(E).name());
    }

    template <std::size_t... Index>
    [[nodiscard]] bool handlesAll(std::index_sequence<Index...>) const {
        return (
            _handlers.contains(std::type_index(typeid(std::variant_alternative_t<Index, Event>))) &&
            ...);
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
    bool _handlersChecked = false;
};

}  // namespace velmo::core
