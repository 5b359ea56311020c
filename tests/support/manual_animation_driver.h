// Drives every Qt animation of the test's thread by hand: time moves only when the test says so,
// in frames of 16 ms, so animated widgets are checked at exact moments whatever the machine's
// load.
#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>

#include <chrono>
#include <functional>

namespace velmo::test {

class ManualAnimationDriver final : public QAnimationDriver {
public:
    static constexpr std::chrono::milliseconds frame{16};

    ManualAnimationDriver() { install(); }
    ~ManualAnimationDriver() override { uninstall(); }
    ManualAnimationDriver(const ManualAnimationDriver&) = delete;
    ManualAnimationDriver& operator=(const ManualAnimationDriver&) = delete;

    [[nodiscard]] qint64 elapsed() const override { return _elapsed; }

    // Lets animations that were just started join, then moves time on by `duration`.
    void advanceBy(std::chrono::milliseconds duration) {
        for (auto left = duration; left > std::chrono::milliseconds::zero(); left -= frame) {
            step(std::min(left, frame));
        }
    }

    // Moves time on, a frame at a time, until `busy` turns false; returns how long that took
    // (a whole number of frames), or `limit` when it never did.
    std::chrono::milliseconds runWhile(const std::function<bool()>& busy,
                                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::chrono::milliseconds spent{0};
        while (busy() && spent < limit) {
            step(frame);
            spent += frame;
        }
        return spent;
    }

protected:
    // Qt measures the animations from zero each time the driver starts again.
    void start() override {
        _elapsed = 0;
        QAnimationDriver::start();
    }

private:
    void step(std::chrono::milliseconds duration) {
        // Animation starts are queued twice over (animation, then timer) before they tick.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        _elapsed += duration.count();
        advance();
    }

    qint64 _elapsed = 0;
};

}  // namespace velmo::test
