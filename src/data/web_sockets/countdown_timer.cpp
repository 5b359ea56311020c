#include "data/web_sockets/countdown_timer.h"

#include <QTimer>

namespace velmo::data {

namespace {

class QtCountdownTimer final : public CountdownTimer {
public:
    QtCountdownTimer(std::chrono::milliseconds interval, std::function<void()> onTimeout)
        : _timer(new QTimer()) {
        _timer->setSingleShot(true);
        QObject::connect(_timer, &QTimer::timeout, _timer, std::move(onTimeout));
        _timer->start(interval);
    }
    // The timer may be dropped from inside its own timeout, so it goes later.
    ~QtCountdownTimer() override {
        _timer->stop();
        _timer->disconnect();
        _timer->deleteLater();
    }

private:
    QTimer* _timer;
};

}  // namespace

StartCountdownTimer systemCountdownTimer() {
    return [](std::chrono::milliseconds interval, std::function<void()> onTimeout) {
        return std::make_unique<QtCountdownTimer>(interval, std::move(onTimeout));
    };
}

}  // namespace velmo::data
