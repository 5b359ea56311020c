// RAII handle of a stream subscription: dropping or cancelling it stops the deliveries.
#pragma once

#include <functional>
#include <utility>

namespace velmo::core {

// Move-only, so a single handle holds the cancel function; an empty function means nothing is left
// to cancel.
class [[nodiscard]] Subscription final {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    // A moved-from std::function has an unspecified value, so the exchange empties it explicitly;
    // otherwise the old handle might cancel as well.
    Subscription(Subscription&& other) noexcept : _cancel(std::exchange(other._cancel, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            _cancel = std::exchange(other._cancel, {});
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel() {
        // Emptied before the call, so cancelling again, even from inside the function, does
        // nothing.
        if (auto cancel = std::exchange(_cancel, {})) {
            cancel();
        }
    }
    [[nodiscard]] bool isActive() const { return static_cast<bool>(_cancel); }

private:
    std::function<void()> _cancel;
};

}  // namespace velmo::core
