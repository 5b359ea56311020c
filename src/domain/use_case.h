// Bases of the domain's use cases: synchronous, one-shot asynchronous and stream results.
#pragma once

#include "core/async/stream.h"

#include <QCoroTask>

namespace velmo::domain {

// Parameters of a use case that takes no input.
struct NoParams {
    bool operator==(const NoParams&) const = default;
};
inline constexpr NoParams noParams{};

template <class Result, class Params = NoParams>
class UseCase {
public:
    virtual ~UseCase() = default;
    [[nodiscard]] virtual Result execute(const Params& params) = 0;
};

template <class Result, class Params = NoParams>
class FutureUseCase {
public:
    virtual ~FutureUseCase() = default;
    [[nodiscard]] virtual QCoro::Task<Result> execute(const Params& params) = 0;
};

template <class Result, class Params = NoParams>
class StreamUseCase {
public:
    virtual ~StreamUseCase() = default;
    [[nodiscard]] virtual core::Stream<Result> execute(const Params& params) = 0;
};

}  // namespace velmo::domain
