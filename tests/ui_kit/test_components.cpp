// The small shared components: loader sizes, the inert service item, the network picture's
// placeholder, formats and refused sign-in, the future-driven service item and nonBreaking.
#include "ui_kit/components/app_loader.h"
#include "ui_kit/components/app_network_image_widget.h"
#include "ui_kit/components/elided_label.h"
#include "ui_kit/components/service_item.h"
#include "ui_kit/components/service_item_future_content.h"
#include "ui_kit/components/user_info.h"
#include "ui_kit/utils/string_utils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPromise>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace velmo::ui_kit;
using namespace Qt::StringLiterals;

namespace {

// Returns once the future's end has reached the event loop's watchers: one set up now is told
// after every watcher set up before it.
template <class T>
void deliveredTo(const QFuture<T>& future) {
    QFutureWatcher<T> probe;
    QSignalSpy finished(&probe, &QFutureWatcher<T>::finished);
    probe.setFuture(future);
    QVERIFY(finished.wait(2000));
}

// Counts requests and answers none of them.
class CountingNetwork final : public QNetworkAccessManager {
public:
    int requests = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* data) override {
        ++requests;
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// A loopback HTTP server that answers every request with `body`, after `head`: the status and
// the headers.
class PictureServer final : public QObject {
public:
    explicit PictureServer(QByteArray body, QByteArray head = "200 OK\r\nContent-Type: image/png")
        : _body(std::move(body)), _head(std::move(head)) {
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (auto* socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    _pending[socket] += socket->readAll();
                    if (!_pending[socket].contains("\r\n\r\n")) {
                        return;
                    }
                    ++requests;
                    received << _pending[socket];
                    socket->write("HTTP/1.1 " + _head +
                                  "\r\nContent-Length: " + QByteArray::number(_body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + _body);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    [[nodiscard]] QString url(const QString& path) const {
        return u"http://127.0.0.1:%1/%2"_s.arg(_server.serverPort()).arg(path);
    }

    int requests = 0;
    QByteArrayList received;

private:
    QTcpServer _server;
    QByteArray _body;
    QByteArray _head;
    QHash<QTcpSocket*, QByteArray> _pending;
};

QByteArray encoded(const char* format, QSize size = {8, 8}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pngBytes() {
    return encoded("PNG");
}

// Shown, or left to the placeholder, once the widget has settled.
bool showsPicture(const QString& url) {
    AppNetworkImageWidget image(url, velmo::theme::icons::general, 50);
    QSignalSpy loaded(&image, &AppNetworkImageWidget::pictureLoaded);
    QSignalSpy failed(&image, &AppNetworkImageWidget::pictureFailed);
    if (!QTest::qWaitFor([&] { return !loaded.isEmpty() || !failed.isEmpty(); }, 5000)) {
        qWarning("The picture neither loaded nor failed");
    }
    return image.hasPicture();
}

}  // namespace

class ComponentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The default picture loader's disk cache goes to a folder of the test's own.
        QStandardPaths::setTestModeEnabled(true);
    }

#ifdef Q_OS_UNIX
    // Pictures of colleagues and places are cached where only this user may read them (first:
    // the default loader makes its cache once).
    void pictureCacheIsThisUsersAlone() {
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                   .filePath(u"images"_s);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(
            folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(NetworkImageLoader::network().cache());
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
    }
#endif

    void loaderSizes_data() {
        QTest::addColumn<AppLoaderSize>("size");
        QTest::addColumn<int>("edge");
        QTest::addColumn<double>("stroke");
        QTest::newRow("big") << AppLoaderSize::big << 56 << 5.6;
        QTest::newRow("medium") << AppLoaderSize::medium << 36 << 3.6;
        QTest::newRow("small") << AppLoaderSize::small << 22 << 2.2;
        QTest::newRow("extraSmall") << AppLoaderSize::extraSmall << 12 << 1.2;
    }

    void loaderSizes() {
        QFETCH(AppLoaderSize, size);
        QFETCH(int, edge);
        QFETCH(double, stroke);
        AppLoader loader(size);
        QCOMPARE(loader.size(), QSize(edge, edge));
        QCOMPARE(loader.strokeWidth(), stroke);
    }

    void loaderSpinsOnlyWhileShown() {
        AppLoader loader(AppLoaderSize::small);
        QVERIFY(!loader.isAnimating());
        loader.show();
        QVERIFY(loader.isAnimating());
        loader.hide();
        QVERIFY(!loader.isAnimating());
    }

    void nonBreakingKeepsLength() {
        const QString label = u"My devices"_s;
        const QString result = nonBreaking(label);
        QVERIFY(!result.contains(u' '));
        QCOMPARE(result.size(), label.size());
        QCOMPARE(result.at(2), QChar(0x00A0));
    }

    void serviceItemIsInert() {
        ServiceItem item(u"Support"_s);
        QVERIFY(item.isInteractionDisabled());
        QVERIFY(!item.testAttribute(Qt::WA_SetCursor));
        QTest::mousePress(&item, Qt::LeftButton);
        QVERIFY(!item.isPressed());
        QVERIFY(!item.isAnimating());
    }

    // No address, or one that would fetch the picture in the clear from another host: no request.
    void networkImageWithoutUrlMakesNoRequest_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("requests");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("blank") << u"  "_s << 0;
        QTest::newRow("cleartext elsewhere") << u"http://photos.example.com/a.png"_s << 0;
        QTest::newRow("file") << u"file:///etc/passwd"_s << 0;
        QTest::newRow("loopback") << u"http://127.0.0.1:9/avatar.png"_s << 1;
    }

    void networkImageWithoutUrlMakesNoRequest() {
        QFETCH(QString, url);
        QFETCH(int, requests);
        CountingNetwork network;
        NetworkImageLoader::setNetwork(&network);
        {
            AppNetworkImageWidget image(url, velmo::theme::icons::general, 50);
            QCOMPARE(network.requests, requests);
            QVERIFY(!image.hasPicture());
            if (requests > 0) {
                // Nothing listens on port 9: the placeholder stays.
                QSignalSpy failed(&image, &AppNetworkImageWidget::pictureFailed);
                QVERIFY(failed.wait(5000));
                QVERIFY(!image.hasPicture());
            }
        }
        NetworkImageLoader::setNetwork(nullptr);
    }

    void networkImageLoadsOnceAndFallsBackOnBadData() {
        QNetworkAccessManager network;
        NetworkImageLoader::setNetwork(&network);
        PictureServer server(pngBytes());
        {
            AppNetworkImageWidget first(server.url(u"a.png"_s), velmo::theme::icons::general, 50);
            QSignalSpy loaded(&first, &AppNetworkImageWidget::pictureLoaded);
            QVERIFY(loaded.wait(5000));
            QVERIFY(first.hasPicture());
            // The same address again comes from the cache.
            AppNetworkImageWidget second(server.url(u"a.png"_s), velmo::theme::icons::general, 50);
            QVERIFY(second.hasPicture());
            QCOMPARE(server.requests, 1);
        }
        PictureServer garbage("not a picture");
        {
            AppNetworkImageWidget broken(garbage.url(u"b.png"_s), velmo::theme::icons::general, 50);
            QSignalSpy failed(&broken, &AppNetworkImageWidget::pictureFailed);
            QVERIFY(failed.wait(5000));
            QVERIFY(!broken.hasPicture());
        }
        NetworkImageLoader::setNetwork(nullptr);
    }

    // PNG and JPEG only, told by their own bytes: no other image reader (SVG, the system's
    // plugins) is in reach of whoever serves a picture.
    void networkImageDecodesPngAndJpegOnly_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        QTest::newRow("png") << pngBytes() << true;
        QTest::newRow("jpeg") << encoded("JPEG") << true;
        QTest::newRow("bmp") << encoded("BMP") << false;
        QTest::newRow("ppm") << encoded("PPM") << false;
        QTest::newRow("xpm") << encoded("XPM") << false;
        QTest::newRow("gif") << QByteArray::fromHex(
                                    "474946383961010001008000"
                                    "00ffffff00000021f90401000000002c000000000100010000020244013b")
                             << false;
        QTest::newRow("svg") << QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" )"
                                           R"(height="8"><rect width="8" height="8"/></svg>)")
                             << false;
        QTest::newRow("png, too large") << encoded("PNG", {5000, 2}) << false;
        QTest::newRow("png, cut off") << pngBytes().left(40) << false;
    }
    void networkImageDecodesPngAndJpegOnly() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        PictureServer server(bytes);
        QString path = QString::fromLatin1(QTest::currentDataTag());
        path.replace(u' ', u'-').remove(u',');
        QCOMPARE(showsPicture(server.url(path)), shown);
        QCOMPARE(server.requests, 1);
    }

    // A picture's host may ask for a Windows sign-in; the default loader never sends one (Qt on
    // Windows would answer with the employee's credentials).
    void networkImageNeverGivesAWindowsSignIn_data() {
        QTest::addColumn<QByteArray>("challenge");
        QTest::newRow("NTLM") << QByteArray("WWW-Authenticate: NTLM");
        QTest::newRow("Negotiate") << QByteArray("WWW-Authenticate: Negotiate");
    }
    void networkImageNeverGivesAWindowsSignIn() {
        QFETCH(QByteArray, challenge);
        PictureServer server(pngBytes(), "401 Unauthorized\r\n" + challenge);
        QVERIFY(!showsPicture(
            server.url(u"sign-in/"_s + QString::fromLatin1(QTest::currentDataTag()))));
        QCOMPARE(server.received.size(), 1);
        QVERIFY2(!server.received.constFirst().toLower().contains("\nauthorization:"),
                 server.received.constFirst().constData());
    }

    void futureContentFollowsItsFuture() {
        QPromise<std::optional<int>> first;
        first.start();
        ServiceItemFutureContent<int> content(u"Version"_s, first.future(), [](const int& v) {
            return new QLabel(QString::number(v));
        });
        QCOMPARE(content.shows(), ServiceItemFutureContentBase::Shows::loader);
        QVERIFY(qobject_cast<AppLoader*>(content.trailing()));
        first.addResult(std::optional<int>(7));
        first.finish();
        QTRY_COMPARE(content.shows(), ServiceItemFutureContentBase::Shows::value);
        QCOMPARE(qobject_cast<QLabel*>(content.trailing())->text(), u"7"_s);

        // A new future keeps the old value until it fails.
        QPromise<std::optional<int>> second;
        second.start();
        content.setFuture(second.future());
        QCOMPARE(content.shows(), ServiceItemFutureContentBase::Shows::value);
        second.setException(std::make_exception_ptr(std::runtime_error("gone")));
        second.finish();
        QTRY_COMPARE(content.shows(), ServiceItemFutureContentBase::Shows::error);
        QVERIFY(qobject_cast<ErrorOutlineIcon*>(content.trailing()));
    }

    void futureWithoutValueKeepsLoader() {
        QPromise<std::optional<int>> promise;
        promise.start();
        ServiceItemFutureContent<int> content(u"Version"_s, promise.future(),
                                              [](const int&) { return new QLabel(); });
        promise.addResult(std::optional<int>());
        promise.finish();
        deliveredTo(promise.future());
        QCOMPARE(content.shows(), ServiceItemFutureContentBase::Shows::loader);
    }

    void futureOutlivingTheWidgetReachesNobody() {
        QPromise<std::optional<int>> promise;
        promise.start();
        int built = 0;
        {
            ServiceItemFutureContent<int> content(u"Version"_s, promise.future(),
                                                  [&built](const int&) {
                                                      ++built;
                                                      return new QLabel();
                                                  });
        }
        promise.addResult(std::optional<int>(1));
        promise.finish();
        deliveredTo(promise.future());
        QCOMPARE(built, 0);
    }

    void userInfoCutsLongTexts() {
        UserInfo info(User{u"Alexandra Konstantinopoulou-Featherstonehaugh"_s,
                           u"Senior infrastructure engineer"_s, std::nullopt});
        info.show();
        QVERIFY(info.nameLabel()->width() <= UserInfo::textWidth);
        QVERIFY(info.nameLabel()->shownText().endsWith(QChar(0x2026)));
        QVERIFY(info.positionLabel());
        UserInfo noPosition(User{u"Chen Li"_s, std::nullopt, std::nullopt});
        noPosition.show();
        QVERIFY(!noPosition.positionLabel());
        QCOMPARE(noPosition.nameLabel()->shownText(), u"Chen Li"_s);
    }
};

QTEST_MAIN(ComponentsTest)
#include "test_components.moc"
