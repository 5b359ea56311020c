#include "startup_probe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace velmo::bench {

void report(const char* moment) {
    // steady_clock is CLOCK_MONOTONIC on Linux, the clock the benchmark's driver reads before it
    // starts the program.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("bench %s %lld\n", moment,
                static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
}

StartupProbe::StartupProbe(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

void StartupProbe::watch(const char* moment, Match match, std::function<void()> then) {
    _watches[QString::fromLatin1(moment)] = Watch{std::move(match), std::move(then)};
}

bool StartupProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || _watches.empty() || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    for (auto it = _watches.begin(); it != _watches.end();) {
        if (!it->second.match(widget)) {
            ++it;
            continue;
        }
        // The paint event is handled, the rest of the frame painted and flushed within this
        // dispatch; the zero timer runs right after it.
        QTimer::singleShot(0, this, [moment = it->first.toLatin1(), then = it->second.then] {
            report(moment.constData());
            if (then) {
                then();
            }
        });
        it = _watches.erase(it);
    }
    return false;
}

StartupProbe::Match anyWindow() {
    return [](QWidget* widget) { return widget->isWindow() && widget->isVisible(); };
}

}  // namespace velmo::bench
