// What the program remembers of its recent past for a support ticket: the last connection state
// changes and the last errors, with their times. Errors are kept as their type and status only;
// no message, body or token ever reaches it.
#pragma once

#include "core/utilities/clock.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace velmo::core {

class DiagnosticsLog final {
public:
    // Entries kept of each kind; the oldest goes first.
    static constexpr std::size_t capacity = 20;

    struct Entry {
        QDateTime at;  // UTC
        QString text;
        bool operator==(const Entry&) const = default;
    };

    // The program's one log.
    [[nodiscard]] static DiagnosticsLog& instance();

    // What dates the entries and the report; the system's clock unless a test gives another.
    void setClock(std::shared_ptr<const Clock> clock);
    // The time by that clock, in UTC.
    [[nodiscard]] QDateTime now() const;

    // `state` is a fixed name such as "server: connected"; equal consecutive states are kept once.
    void recordConnection(const QString& state);
    // `type` is the error's translation key or class name; `status` its HTTP status, if any.
    void recordError(const QString& type, std::optional<int> status = std::nullopt);

    [[nodiscard]] QList<Entry> connectionChanges() const;
    [[nodiscard]] QList<Entry> errors() const;
    void clear();

private:
    static void push(std::deque<Entry>& entries, Entry entry);

    mutable std::mutex _mutex;
    std::shared_ptr<const Clock> _clock = std::make_shared<SystemClock>();
    std::deque<Entry> _connection;
    std::deque<Entry> _errors;
};

}  // namespace velmo::core
