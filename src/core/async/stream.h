// Listenable streams of values: a read-only handle (Stream), a replaying source (ReplayStream),
// a source that tells only its present listeners (BroadcastStream) and a single-subscriber
// source that buffers until its one listener arrives (SingleStream).
#pragma once

#include "core/async/subscription.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmo::core {

template <class T>
using DataCallback = std::function<void(const T&)>;
using DoneCallback = std::function<void()>;

// A read-only view of some source. Copies share the source; listening never changes it.
template <class T>
class Stream final {
public:
    using SubscribeFn = std::function<Subscription(DataCallback<T>, DoneCallback)>;

    Stream() = default;
    explicit Stream(SubscribeFn subscribe) : _subscribe(std::move(subscribe)) {}

    Subscription listen(DataCallback<T> onData, DoneCallback onDone = {}) const {
        if (!_subscribe) {
            if (onDone) {
                onDone();
            }
            return Subscription{};
        }
        return _subscribe(std::move(onData), std::move(onDone));
    }

    [[nodiscard]] bool isValid() const { return static_cast<bool>(_subscribe); }

    // A stream of f(value) for every value of this one; subscribes to this one per listener.
    template <class F>
    auto map(F f) const -> Stream<std::decay_t<std::invoke_result_t<F, const T&>>> {
        using U = std::decay_t<std::invoke_result_t<F, const T&>>;
        auto source = *this;
        return Stream<U>([source, f](DataCallback<U> onData, DoneCallback onDone) {
            return source.listen([f, onData](const T& value) { onData(f(value)); },
                                 std::move(onDone));
        });
    }

private:
    SubscribeFn _subscribe;
};

namespace detail {

// Listener bookkeeping shared by the sources. Delivery walks a snapshot, so listeners may
// subscribe or cancel from inside a callback.
template <class T>
class Listeners {
public:
    struct Entry {
        DataCallback<T> onData;
        DoneCallback onDone;
        bool active = true;
    };

    std::shared_ptr<Entry> add(DataCallback<T> onData, DoneCallback onDone) {
        auto entry = std::make_shared<Entry>(Entry{std::move(onData), std::move(onDone)});
        _entries.push_back(entry);
        return entry;
    }

    void remove(const std::shared_ptr<Entry>& entry) {
        entry->active = false;
        std::erase(_entries, entry);
    }

    void deliver(const T& value) {
        const auto snapshot = _entries;
        for (const auto& entry : snapshot) {
            if (entry->active && entry->onData) {
                entry->onData(value);
            }
        }
    }

    void done() {
        const auto snapshot = std::exchange(_entries, {});
        for (const auto& entry : snapshot) {
            if (entry->active) {
                entry->active = false;
                if (entry->onDone) {
                    entry->onDone();
                }
            }
        }
    }

    [[nodiscard]] bool empty() const { return _entries.empty(); }
    [[nodiscard]] std::size_t size() const { return _entries.size(); }

private:
    std::vector<std::shared_ptr<Entry>> _entries;
};

}  // namespace detail

// Hands each value to the listeners present at the time; a new listener hears only what follows.
template <class T>
class BroadcastStream final {
public:
    BroadcastStream() : _state(std::make_shared<State>()) {}
    BroadcastStream(const BroadcastStream&) = delete;
    BroadcastStream& operator=(const BroadcastStream&) = delete;
    ~BroadcastStream() { close(); }

    void add(const T& value) {
        if (!_state->closed) {
            _state->listeners.deliver(value);
        }
    }

    // Ends the stream: listeners get their done callback, later listeners get only that.
    void close() {
        if (!_state->closed) {
            _state->closed = true;
            _state->listeners.done();
        }
    }

    [[nodiscard]] bool isClosed() const { return _state->closed; }
    [[nodiscard]] std::size_t listenerCount() const { return _state->listeners.size(); }

    [[nodiscard]] Stream<T> stream() const {
        std::weak_ptr<State> weak = _state;
        return Stream<T>([weak](DataCallback<T> onData, DoneCallback onDone) {
            const auto state = weak.lock();
            if (!state || state->closed) {
                if (onDone) {
                    onDone();
                }
                return Subscription{};
            }
            auto entry = state->listeners.add(std::move(onData), std::move(onDone));
            return Subscription([weak, entry] {
                if (const auto state = weak.lock()) {
                    state->listeners.remove(entry);
                }
            });
        });
    }

private:
    struct State {
        detail::Listeners<T> listeners;
        bool closed = false;
    };
    std::shared_ptr<State> _state;
};

// Holds the latest value and hands it to every new listener before the changes that follow.
template <class T>
class ReplayStream final {
public:
    ReplayStream() : _value(std::make_shared<std::optional<T>>()) {}
    explicit ReplayStream(T initial) : ReplayStream() { *_value = std::move(initial); }
    ReplayStream(const ReplayStream&) = delete;
    ReplayStream& operator=(const ReplayStream&) = delete;

    void add(T value) {
        if (_changes.isClosed()) {
            return;
        }
        *_value = std::move(value);
        const T current = **_value;
        _changes.add(current);
    }

    // Ends the stream: listeners get their done callback, later listeners get only that.
    void close() { _changes.close(); }

    [[nodiscard]] const std::optional<T>& value() const { return *_value; }
    [[nodiscard]] bool hasValue() const { return _value->has_value(); }
    [[nodiscard]] bool isClosed() const { return _changes.isClosed(); }
    [[nodiscard]] bool hasListeners() const { return _changes.listenerCount() > 0; }

    [[nodiscard]] Stream<T> stream() const {
        std::weak_ptr<std::optional<T>> weakValue = _value;
        const Stream<T> changes = _changes.stream();
        return Stream<T>([weakValue, changes](DataCallback<T> onData, DoneCallback onDone) {
            auto subscription = changes.listen(onData, std::move(onDone));
            const auto value = weakValue.lock();
            if (subscription.isActive() && value && value->has_value()) {
                const T current = **value;
                onData(current);
            }
            return subscription;
        });
    }

private:
    std::shared_ptr<std::optional<T>> _value;
    BroadcastStream<T> _changes;
};

// A stream for exactly one listener. Values added before it listens are buffered and
// delivered on listen; a second listener is a programming error.
template <class T>
class SingleStream final {
public:
    SingleStream() : _state(std::make_shared<State>()) {}
    SingleStream(const SingleStream&) = delete;
    SingleStream& operator=(const SingleStream&) = delete;
    ~SingleStream() { close(); }

    void add(T value) {
        if (_state->closed) {
            return;
        }
        if (_state->listener && _state->listener->active) {
            _state->listener->onData(value);
        } else if (!_state->listenedOnce) {
            _state->buffer.push_back(std::move(value));
        }
    }

    void close() {
        if (_state->closed) {
            return;
        }
        _state->closed = true;
        if (_state->listener && _state->listener->active) {
            _state->listener->active = false;
            if (_state->listener->onDone) {
                _state->listener->onDone();
            }
        }
    }

    [[nodiscard]] bool hasListener() const { return _state->listener && _state->listener->active; }

    [[nodiscard]] Stream<T> stream() const {
        std::weak_ptr<State> weak = _state;
        return Stream<T>([weak](DataCallback<T> onData, DoneCallback onDone) {
            const auto state = weak.lock();
            if (!state) {
                if (onDone) {
                    onDone();
                }
                return Subscription{};
            }
            if (state->listenedOnce) {
                throw std::logic_error("SingleStream: the stream has already been listened to");
            }
            state->listenedOnce = true;
            state->listener = std::make_shared<typename detail::Listeners<T>::Entry>(
                typename detail::Listeners<T>::Entry{std::move(onData), std::move(onDone)});
            const auto listener = state->listener;
            auto buffered = std::exchange(state->buffer, {});
            for (const auto& value : buffered) {
                if (!listener->active) {
                    break;
                }
                listener->onData(value);
            }
            if (state->closed && listener->active) {
                listener->active = false;
                if (listener->onDone) {
                    listener->onDone();
                }
            }
            return Subscription([listener] { listener->active = false; });
        });
    }

private:
    struct State {
        std::deque<T> buffer;
        std::shared_ptr<typename detail::Listeners<T>::Entry> listener;
        bool listenedOnce = false;
        bool closed = false;
    };
    std::shared_ptr<State> _state;
};

}  // namespace velmo::core
