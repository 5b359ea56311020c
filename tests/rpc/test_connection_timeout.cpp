// The connect-only time-out: it aborts a reply whose request never went out, and stops for good
// once the request has been written.
#include "rpc/connection_timeout.h"

#include <QTest>

using namespace velmo;

namespace {

// A reply driven by the test: it "sends" its request and finishes when told.
class FakeReply final : public QNetworkReply {
public:
    FakeReply() { open(QIODevice::ReadOnly); }
    int aborted = 0;
    void abort() override {
        ++aborted;
        setError(OperationCanceledError, QStringLiteral("aborted"));
        finish();
    }
    void sendRequest() { Q_EMIT requestSent(); }
    void finish() {
        setFinished(true);
        Q_EMIT finished();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

}  // namespace

class TestConnectionTimeout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void abortsWhenTheConnectionIsNotMade() {
        FakeReply reply;
        const rpc::ConnectionTimeout timeout(&reply, std::chrono::milliseconds(20));
        QTRY_COMPARE(reply.aborted, 1);
        QVERIFY(timeout.expired());
    }

    void stopsOnceTheRequestIsSent() {
        FakeReply reply;
        const rpc::ConnectionTimeout timeout(&reply, std::chrono::milliseconds(20));
        reply.sendRequest();
        QTest::qWait(60);  // a slow answer is not cut
        QCOMPARE(reply.aborted, 0);
        QVERIFY(!timeout.expired());
    }
};

QTEST_GUILESS_MAIN(TestConnectionTimeout)
#include "test_connection_timeout.moc"
