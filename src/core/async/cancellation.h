// Calling off an operation that may still be waiting: whoever starts it keeps a
// CancellationSource, the operation checks the source's token after each of its waits and ends
// with OperationCancelledException once it has been called off.
#pragma once

#include <exception>
#include <memory>

namespace velmo::core {

// The end of an operation that was called off (or ran out of its time): nothing to report.
class OperationCancelledException final : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "Cancelled"; }
};

class CancellationToken {
public:
    // A token that is never cancelled.
    CancellationToken() = default;

    [[nodiscard]] bool isCancelled() const { return _cancelled && *_cancelled; }
    void throwIfCancelled() const {
        if (isCancelled()) {
            throw OperationCancelledException();
        }
    }

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<const bool> cancelled)
        : _cancelled(std::move(cancelled)) {}

    std::shared_ptr<const bool> _cancelled;
};

class CancellationSource {
public:
    [[nodiscard]] CancellationToken token() const { return CancellationToken(_cancelled); }
    void cancel() { *_cancelled = true; }

private:
    std::shared_ptr<bool> _cancelled = std::make_shared<bool>(false);
};

}  // namespace velmo::core
