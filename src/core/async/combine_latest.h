// Combines the latest values of several streams: emits combiner(latest...) once every source has
// a value, and again on every later value of any source.
#pragma once

#include "core/async/stream.h"

#include <array>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace velmo::core {

template <class F, class... Ts>
auto combineLatest(F combiner, const Stream<Ts>&... sources)
    -> Stream<std::decay_t<std::invoke_result_t<F, const Ts&...>>> {
    using R = std::decay_t<std::invoke_result_t<F, const Ts&...>>;
    auto sourceTuple = std::make_tuple(sources...);

    return Stream<R>([sourceTuple, combiner](DataCallback<R> onData, DoneCallback onDone) {
        struct Shared {
            std::tuple<std::optional<Ts>...> latest;
            std::array<Subscription, sizeof...(Ts)> subscriptions;
            std::size_t doneCount = 0;
            bool cancelled = false;
        };
        auto shared = std::make_shared<Shared>();
        std::weak_ptr<Shared> weak = shared;

        auto emitIfComplete = [weak, combiner, onData] {
            const auto state = weak.lock();
            if (!state || state->cancelled) {
                return;
            }
            const bool complete = std::apply(
                [](const auto&... values) { return (values.has_value() && ...); }, state->latest);
            if (complete) {
                onData(std::apply([&](const auto&... values) { return combiner(*values...); },
                                  state->latest));
            }
        };
        auto sourceDone = [weak, onDone = std::move(onDone)] {
            const auto state = weak.lock();
            if (!state || state->cancelled) {
                return;
            }
            if (++state->doneCount == sizeof...(Ts) && onDone) {
                onDone();
            }
        };

        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((shared->subscriptions[I] = std::get<I>(sourceTuple)
                                             .listen(
                                                 [weak, emitIfComplete](const auto& value) {
                                                     if (const auto state = weak.lock()) {
                                                         std::get<I>(state->latest) = value;
                                                         emitIfComplete();
                                                     }
                                                 },
                                                 sourceDone)),
             ...);
        }
        (std::index_sequence_for<Ts...>{});

        return Subscription([shared] {
            shared->cancelled = true;
            for (auto& subscription : shared->subscriptions) {
                subscription.cancel();
            }
        });
    });
}

}  // namespace velmo::core
