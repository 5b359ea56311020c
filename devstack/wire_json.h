// The backend's wire encoding, written independently of the program's codec: objects keep their
// keys in declaration order, absent values are null, dates are UTC ISO 8601 with milliseconds,
// enumerations are indices and tagged objects carry "className" and "data".
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace velmo::devstack::wire {

// Raw JSON values.
[[nodiscard]] QByteArray string(const QString& text);
[[nodiscard]] QByteArray optionalString(const std::optional<QString>& text);
[[nodiscard]] QByteArray integer(qint64 value);
[[nodiscard]] QByteArray boolean(bool value);
[[nodiscard]] QByteArray null();
[[nodiscard]] QByteArray dateTime(const QDateTime& instant);
[[nodiscard]] QByteArray array(const QList<QByteArray>& elements);

// A JSON object whose keys stay in the order they were added.
class Object final {
public:
    Object& add(const char* key, QByteArray rawValue);
    [[nodiscard]] QByteArray json() const;

private:
    QList<std::pair<QByteArray, QByteArray>> _fields;
};

// {"className": ..., "data": ...}
[[nodiscard]] QByteArray tagged(const QString& className, const QByteArray& data);

enum class ServerExceptionType {
    userNotFound,
    userAlreadyExists,
    deviceSessionNotCreated,
    deviceSessionNotFound,
    internal
};
enum class OperatingSystem { macos, windows, linux, ios, android, web, unknown };

[[nodiscard]] std::optional<ServerExceptionType> serverExceptionTypeFromName(const QString& name);

// Failure bodies of the backend's two exception classes.
[[nodiscard]] QByteArray serverException(ServerExceptionType type, const QString& message);
[[nodiscard]] QByteArray authExceptionTokenNotValid(const QString& message);

}  // namespace velmo::devstack::wire
