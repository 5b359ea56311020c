#include "core/diagnostics/diagnostics_log.h"

namespace velmo::core {

DiagnosticsLog& DiagnosticsLog::instance() {
    static DiagnosticsLog log;
    return log;
}

void DiagnosticsLog::setClock(std::shared_ptr<const Clock> clock) {
    const std::lock_guard lock(_mutex);
    _clock = std::move(clock);
}

QDateTime DiagnosticsLog::now() const {
    const std::lock_guard lock(_mutex);
    return utcDateTime(_clock->now());
}

void DiagnosticsLog::push(std::deque<Entry>& entries, Entry entry) {
    entries.push_back(std::move(entry));
    while (entries.size() > capacity) {
        entries.pop_front();
    }
}

void DiagnosticsLog::recordConnection(const QString& state) {
    const std::lock_guard lock(_mutex);
    if (!_connection.empty() && _connection.back().text == state) {
        return;
    }
    push(_connection, {utcDateTime(_clock->now()), state});
}

void DiagnosticsLog::recordError(const QString& type, std::optional<int> status) {
    const std::lock_guard lock(_mutex);
    QString text = type;
    if (status) {
        text += QStringLiteral(" (status %1)").arg(*status);
    }
    push(_errors, {utcDateTime(_clock->now()), text});
}

QList<DiagnosticsLog::Entry> DiagnosticsLog::connectionChanges() const {
    const std::lock_guard lock(_mutex);
    return {_connection.begin(), _connection.end()};
}

QList<DiagnosticsLog::Entry> DiagnosticsLog::errors() const {
    const std::lock_guard lock(_mutex);
    return {_errors.begin(), _errors.end()};
}

void DiagnosticsLog::clear() {
    const std::lock_guard lock(_mutex);
    _connection.clear();
    _errors.clear();
}

}  // namespace velmo::core
