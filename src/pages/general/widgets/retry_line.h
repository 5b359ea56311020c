// Under the headline while the program waits to retry the connection: the seconds left and a
// link that tries at once.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace velmo::pages {

class RetryLine final : public QWidget {
    Q_OBJECT

public:
    explicit RetryLine(QWidget* parent = nullptr);

    // Told when the employee asks to try now.
    void setOnRetryNow(std::function<void()> onRetryNow) { _onRetryNow = std::move(onRetryNow); }
    void render(int secondsLeft);

    [[nodiscard]] QLabel* countdown() const { return _countdown; }
    [[nodiscard]] QLabel* retryLink() const { return _retry; }

private:
    QLabel* _countdown;
    QLabel* _retry;
    std::function<void()> _onRetryNow;
};

}  // namespace velmo::pages
