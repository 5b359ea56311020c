// A failure of the plain HTTP client: a status outside 200 to 299 (with the answer's status), or
// no answer at all.
#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace velmo::data {

class HttpClientException final : public std::exception {
public:
    HttpClientException(std::optional<int> statusCode, QString description)
        : _statusCode(statusCode),
          _description(std::move(description)),
          _what(toString().toUtf8()) {}

    [[nodiscard]] const std::optional<int>& statusCode() const { return _statusCode; }
    // The client's own text for the failure; never holds a body or a header value.
    [[nodiscard]] QString toString() const {
        QString text = QStringLiteral("HttpClientException: ") + _description;
        if (_statusCode) {
            text += QStringLiteral(", statusCode = ") + QString::number(*_statusCode);
        }
        return text;
    }
    [[nodiscard]] const char* what() const noexcept override { return _what.constData(); }

private:
    std::optional<int> _statusCode;
    QString _description;
    QByteArray _what;
};

}  // namespace velmo::data
