// Small checks over lists that the domain models share.
#pragma once

#include <algorithm>
#include <optional>
#include <ranges>

namespace velmo::core {

// True when every element is absent (an empty optional or a null pointer); true for an empty list.
template <std::ranges::input_range R>
[[nodiscard]] bool everyNull(const R& values) {
    return std::ranges::all_of(values, [](const auto& value) { return !value; });
}

// True when every element is true; true for an empty list.
template <std::ranges::input_range R>
[[nodiscard]] bool everyTrue(const R& values) {
    return std::ranges::all_of(values, [](const auto& value) { return static_cast<bool>(value); });
}

template <std::ranges::input_range R, class Test>
[[nodiscard]] auto firstWhereOrNull(const R& values, Test test)
    -> std::optional<std::ranges::range_value_t<R>> {
    const auto found = std::ranges::find_if(values, test);
    if (found == std::ranges::end(values)) {
        return std::nullopt;
    }
    return *found;
}

}  // namespace velmo::core
