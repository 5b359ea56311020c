// One plain HTTP request: a path below the client's base URL, headers and a body of text fields.
#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace velmo::data {

// Name and value pairs, kept in the order given.
using ApiFields = QList<std::pair<QString, QString>>;

class ApiQueryCore {
public:
    ApiQueryCore(QString path, ApiFields headers, ApiFields body)
        : _path(std::move(path)), _headers(std::move(headers)), _body(std::move(body)) {}
    virtual ~ApiQueryCore() = default;

    [[nodiscard]] const QString& path() const { return _path; }
    // A "content-type" entry decides how the body is encoded.
    [[nodiscard]] const ApiFields& headers() const { return _headers; }
    [[nodiscard]] const ApiFields& body() const { return _body; }

private:
    QString _path;
    ApiFields _headers;
    ApiFields _body;
};

}  // namespace velmo::data
