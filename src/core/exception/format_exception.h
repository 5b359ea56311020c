// The failure of every reader of outside input: text or a value that does not have the expected
// form (JSON syntax, UTF-8, types, required fields, unknown class names).
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace velmo::core {

// A raw failure like the RPC layer's: the error handler reports it as an unknown failure with its
// text form. The message names what is wrong and where, never the text that was read.
class FormatException final : public std::exception {
public:
    explicit FormatException(QString message)
        : _message(std::move(message)), _what(toString().toUtf8()) {}

    [[nodiscard]] const QString& message() const { return _message; }
    [[nodiscard]] QString toString() const {
        return QStringLiteral("FormatException: ") + _message;
    }
    [[nodiscard]] const char* what() const noexcept override { return _what.constData(); }

private:
    QString _message;
    QByteArray _what;
};

}  // namespace velmo::core
