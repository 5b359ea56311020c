// The state container a page owns: it hands each state to a widget for as long as that widget
// lives, and when the page goes it stops listening and closes the container, so a late result
// never reaches a page that is gone.
#pragma once

#include "core/async/subscription.h"

#include <QPointer>

#include <memory>
#include <type_traits>
#include <utility>

namespace velmo::core_ui {

template <class Bloc>
class ScreenBloc final {
public:
    using State = std::decay_t<decltype(std::declval<const Bloc&>().state())>;

    ScreenBloc() = default;
    explicit ScreenBloc(std::shared_ptr<Bloc> bloc) : _bloc(std::move(bloc)) {}
    ScreenBloc(const ScreenBloc&) = delete;
    ScreenBloc& operator=(const ScreenBloc&) = delete;
    ~ScreenBloc() { reset(); }

    // From now on `receiver->render(state)` gets the current state and every change, while the
    // receiver exists.
    template <class Receiver>
    void bind(Receiver* receiver, void (Receiver::*render)(const State&)) {
        const QPointer<Receiver> guarded(receiver);
        _subscription = _bloc->stream().listen([guarded, render](const State& state) {
            if (guarded) {
                (guarded->*render)(state);
            }
        });
    }

    // Stops listening and closes the present container, then owns `bloc`.
    void reset(std::shared_ptr<Bloc> bloc = {}) {
        _subscription.cancel();
        if (_bloc) {
            _bloc->close();
        }
        _bloc = std::move(bloc);
    }

    [[nodiscard]] const std::shared_ptr<Bloc>& get() const { return _bloc; }
    Bloc* operator->() const { return _bloc.get(); }
    explicit operator bool() const { return static_cast<bool>(_bloc); }

private:
    std::shared_ptr<Bloc> _bloc;
    core::Subscription _subscription;
};

}  // namespace velmo::core_ui
