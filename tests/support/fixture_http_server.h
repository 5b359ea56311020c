// A small HTTP/1.1 server on loopback for tests: each request goes to a handler that returns the
// answer. One request per connection.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace velmo::test {

struct FixtureRequest {
    QByteArray method;
    QByteArray target;                     // path and query, as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    [[nodiscard]] QUrl url() const { return QUrl(QString::fromLatin1(target)); }
};

struct FixtureResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

class FixtureHttpServer final : public QTcpServer {
    Q_OBJECT

public:
    using Handler = std::function<FixtureResponse(const FixtureRequest&)>;

    explicit FixtureHttpServer(Handler handler, QObject* parent = nullptr);

    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] const QList<FixtureRequest>& requests() const { return _requests; }

private:
    void serve(QTcpSocket* socket);

    Handler _handler;
    QList<FixtureRequest> _requests;
};

}  // namespace velmo::test
