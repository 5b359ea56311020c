#include "ui_kit/components/app_network_image_widget.h"

#include "core/network/network_access.h"
#include "core/network/url_policy.h"
#include "core/platform/platform_files.h"
#include "theme/app_theme.h"

#include <QBuffer>
#include <QCache>
#include <QDir>
#include <QImageReader>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include <utility>

namespace velmo::ui_kit {

namespace {

QNetworkAccessManager* injected = nullptr;
std::optional<core::ReplyLimits> injectedLimits;

// A picture is shown at most a hundred pixels wide; one larger than this is no profile picture.
constexpr int maxPictureSide = 4096;

QCache<QString, QImage>& memoryCache() {
    static QCache<QString, QImage> cache(32);
    return cache;
}

// The format named by the file's own first bytes, never by the server's word.
QByteArray pictureFormat(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        return "png";
    }
    if (bytes.startsWith("\xff\xd8\xff")) {
        return "jpeg";
    }
    return {};
}

}  // namespace

QImage NetworkImageLoader::decode(const QByteArray& bytes) {
    // Only the two formats pictures come in: every other reader (SVG with its links, the image
    // plugins of the system) stays out of reach of whoever serves the picture.
    const QByteArray format = pictureFormat(bytes);
    if (format.isEmpty()) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxPictureSide || size.height() > maxPictureSide) {
        return {};
    }
    return reader.read();
}

QNetworkAccessManager& NetworkImageLoader::network() {
    if (injected) {
        return *injected;
    }
    static QNetworkAccessManager* manager = [] {
        auto* created = new core::NetworkAccessManager();
        // Pictures of colleagues and places: kept where only this user may read them, or not
        // kept at all.
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                   .filePath(QStringLiteral("images"));
        QString error;
        if (core::ensureUserFolder(folder, &error)) {
            auto* cache = new QNetworkDiskCache(created);
            cache->setCacheDirectory(folder);
            created->setCache(cache);
        }
        return created;
    }();
    return *manager;
}

void NetworkImageLoader::setNetwork(QNetworkAccessManager* network) {
    injected = network;
}

core::ReplyLimits NetworkImageLoader::limits() {
    return injectedLimits.value_or(core::limits::picture);
}

void NetworkImageLoader::setLimits(std::optional<core::ReplyLimits> limits) {
    injectedLimits = limits;
}

AppNetworkImageWidget::AppNetworkImageWidget(const QString& url,
                                             const theme::AppIcon& placeholderIcon, int size,
                                             BoxShape shape, ImageFit fit, QWidget* parent)
    : QWidget(parent), _placeholder(placeholderIcon), _size(size), _shape(shape), _fit(fit) {
    setFixedSize(size, size);
    setObjectName(QStringLiteral("networkImage"));
    setUrl(url);
}

AppNetworkImageWidget::~AppNetworkImageWidget() {
    cancel();
}

void AppNetworkImageWidget::cancel() {
    // abort() reports finished at once: disconnected first, a request given up is no failure.
    if (QNetworkReply* reply = std::exchange(_reply, nullptr)) {
        reply->disconnect(this);
        _guard.reset();
        reply->abort();
        reply->deleteLater();
    }
}

void AppNetworkImageWidget::setUrl(const QString& url) {
    if (url == _url && (hasPicture() || isLoading())) {
        return;
    }
    _url = url;
    _picture = QImage();
    cancel();
    update();
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    // A picture is never fetched in the clear from another host: the placeholder stays.
    if (!core::isAllowedWebUrl(parsed)) {
        return;
    }
    if (const auto* cached = memoryCache().object(url)) {
        _picture = *cached;
        return;
    }
    load(parsed);
}

void AppNetworkImageWidget::load(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    auto* reply = NetworkImageLoader::network().get(request);
    _reply = reply;
    _guard = std::make_unique<core::ReplyGuard>(reply, NetworkImageLoader::limits());
    const QString key = _url;
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
        reply->deleteLater();
        if (reply != _reply) {
            return;
        }
        _reply = nullptr;
        const std::unique_ptr<core::ReplyGuard> guard = std::move(_guard);
        QImage image;
        if (reply->error() == QNetworkReply::NoError &&
            guard->breach() == core::ReplyGuard::Breach::none) {
            image = NetworkImageLoader::decode(guard->takeBody());
        }
        if (image.isNull()) {
            // The placeholder stays; nothing is reported.
            Q_EMIT pictureFailed();
            return;
        }
        memoryCache().insert(key, new QImage(image));
        _picture = image;
        update();
        Q_EMIT pictureLoaded();
    });
}

void AppNetworkImageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, _size, _size);
    QPainterPath clip;
    if (_shape == BoxShape::circle) {
        clip.addEllipse(box);
    } else {
        clip.addRect(box);
    }
    painter.setClipPath(clip);
    painter.fillPath(clip, theme::colors().shadow());
    if (_picture.isNull()) {
        const double icon = theme::AppIcon::defaultSize;
        _placeholder.paint(painter, QRectF((_size - icon) / 2, (_size - icon) / 2, icon, icon));
        return;
    }
    const QSizeF scaled =
        QSizeF(_picture.size())
            .scaled(box.size(),
                    _fit == ImageFit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    painter.drawImage(
        QRectF(QPointF((_size - scaled.width()) / 2, (_size - scaled.height()) / 2), scaled),
        _picture);
}

}  // namespace velmo::ui_kit
