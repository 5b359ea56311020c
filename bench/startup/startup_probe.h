// What the start-up benchmark learns from inside a program: the moments the employee sees
// something. A probe watches the paint events of the whole program and prints one line per
// moment on standard output, "bench <moment> <nanoseconds on the monotonic clock>", once the
// frame that shows it has been drawn and handed to the window system. Only the benchmark's own
// programs install it; the shipped velmo has none.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace velmo::bench {

// Prints "bench <moment> <ns>" and flushes, so the reader sees it at once.
void report(const char* moment);

class StartupProbe final : public QObject {
    Q_OBJECT

public:
    using Match = std::function<bool(QWidget*)>;

    explicit StartupProbe(QObject* parent = nullptr);

    // Reports `moment` after the first frame in which a widget that `match` accepts is painted,
    // then calls `then` (if any). Each moment is reported once.
    void watch(const char* moment, Match match, std::function<void()> then = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watch {
        Match match;
        std::function<void()> then;
    };
    std::map<QString, Watch> _watches;
};

// The first frame of any window.
[[nodiscard]] StartupProbe::Match anyWindow();

}  // namespace velmo::bench
