// Raw failures of the RPC client layer. They become application exceptions only in the error
// handler; their text forms follow the wire layer's conventions. Text of the wrong form fails
// with core::FormatException, as every reader of outside input does.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace velmo::rpc {

// Base of every failure this layer raises. `toString()` is the text form; `logSummary()` is what
// may reach a log or the screen: it never holds a response body.
class RpcFailure : public std::exception {
public:
    [[nodiscard]] virtual QString toString() const = 0;
    [[nodiscard]] virtual QString logSummary() const { return toString(); }
    [[nodiscard]] const char* what() const noexcept override;

private:
    mutable QByteArray _what;
};

// A call answered with a status other than 200 and no backend exception in its body, or a fault
// of the streaming connection (status 0).
class RpcClientException final : public RpcFailure {
public:
    RpcClientException(QString message, int statusCode)
        : _message(std::move(message)), _statusCode(statusCode) {}

    [[nodiscard]] const QString& message() const { return _message; }
    [[nodiscard]] int statusCode() const { return _statusCode; }
    [[nodiscard]] QString toString() const override;
    // The message may be a whole response body, so it is left out.
    [[nodiscard]] QString logSummary() const override;

private:
    QString _message;
    int _statusCode;
};

// Transport failure below HTTP: refused, not resolved, reset, not connected within the time-out.
class SocketException final : public RpcFailure {
public:
    explicit SocketException(QString message) : _message(std::move(message)) {}
    [[nodiscard]] const QString& message() const { return _message; }
    [[nodiscard]] QString toString() const override;

private:
    QString _message;
};

// Base of the backend's own exception classes, which arrive class-tagged in failure bodies.
class SerializableException : public RpcFailure {};

}  // namespace velmo::rpc
