#include "theme/app_icon.h"

#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velmo::theme {

using namespace Qt::StringLiterals;

namespace {

QRectF containedRect(const QSizeF& content, const QRectF& target) {
    if (content.isEmpty()) {
        return target;
    }
    const QSizeF scaled = content.scaled(target.size(), Qt::KeepAspectRatio);
    return QRectF(target.x() + (target.width() - scaled.width()) / 2.0,
                  target.y() + (target.height() - scaled.height()) / 2.0, scaled.width(),
                  scaled.height());
}

// Parsed files, kept while the application runs: they are its children, so they go with it
// rather than outliving everything in a static.
QHash<QString, QPointer<QSvgRenderer>>& renderers() {
    static QHash<QString, QPointer<QSvgRenderer>> parsed;
    return parsed;
}

QSvgRenderer* renderer(const QString& resourcePath) {
    QPointer<QSvgRenderer>& found = renderers()[resourcePath];
    if (!found) {
        found = new QSvgRenderer(resourcePath, QCoreApplication::instance());
        found->setAspectRatioMode(Qt::KeepAspectRatio);
    }
    return found;
}

void releaseRenderer(const QString& resourcePath) {
    if (const QPointer<QSvgRenderer> found = renderers().take(resourcePath)) {
        delete found.data();
    }
}

// The pictures that AppIcon::paint draws from, by cost in KiB.
QCache<QString, QPixmap>& paintCache() {
    static QCache<QString, QPixmap> cache(32 * 1024);
    return cache;
}

qsizetype pictureKiB(QSize pixels) {
    return std::max<qsizetype>(1, qsizetype(pixels.width()) * pixels.height() / 256);
}

// Above this a picture is page-sized rather than an icon: 64 KiB is 128 × 128 pixels.
constexpr qsizetype largePictureKiB = 64;

void render(QPainter& painter, const QString& resourcePath, const QRectF& target,
            std::optional<QColor> color) {
    auto* svg = renderer(resourcePath);
    if (!svg->isValid()) {
        return;
    }
    const QRectF bounds = containedRect(svg->viewBoxF().size(), target);
    if (!color) {
        svg->render(&painter, bounds);
        return;
    }
    // Tint on a layer of its own so the source-in fill touches only the icon's pixels.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer((target.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        svg->render(&layerPainter, bounds.translated(-target.topLeft()));
        layerPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        layerPainter.fillRect(QRectF(QPointF(0, 0), target.size()), *color);
    }
    painter.drawImage(target.topLeft(), layer);
}

}  // namespace

QString AppIcon::resourcePath() const {
    return u":/velmo/theme/"_s + assetPath();
}

QPixmap AppIcon::pixmap(double size, std::optional<QColor> color, qreal devicePixelRatio) const {
    return pixmap(QSizeF(size, size), color, devicePixelRatio);
}

QPixmap AppIcon::pixmap(QSizeF size, std::optional<QColor> color, qreal devicePixelRatio) const {
    static QCache<QString, QPixmap> cache(200);
    const QString key = assetPath() + u'|' + QString::number(size.width()) + u'x' +
                        QString::number(size.height()) + u'|' +
                        (color ? color->name(QColor::HexArgb) : QString()) + u'|' +
                        QString::number(devicePixelRatio);
    if (const auto* cached = cache.object(key)) {
        return *cached;
    }
    QPixmap result(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                   static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        render(painter, resourcePath(), QRectF(QPointF(0, 0), size), color);
    }
    cache.insert(key, new QPixmap(result));
    return result;
}

QSize AppIcon::sizeAtHeight(int height) const {
    const QSizeF viewBox = renderer(resourcePath())->viewBoxF().size();
    if (viewBox.height() <= 0) {
        return {height, height};
    }
    return {static_cast<int>(std::lround(height * viewBox.width() / viewBox.height())), height};
}

void AppIcon::paint(QPainter& painter, const QRectF& target, std::optional<QColor> color) const {
    // Drawn from a cached picture: pages repaint on every frame of a loader's animation, and
    // rendering the SVG (the world map above all) each time would cost a frame's budget.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels((target.size() * dpr).toSize());
    if (pixels.isEmpty()) {
        return;
    }
    const qsizetype cost = pictureKiB(pixels);
    // Icons keep a picture per size. A large picture (one that fills a page) is kept at its
    // latest size only, so that resizing the window does not leave one behind per size; its
    // parsed SVG goes too, since only the next resize needs it again.
    const bool large = cost > largePictureKiB;
    QString key = assetPath() + u'|' + (color ? color->name(QColor::HexArgb) : QString()) + u'|' +
                  QString::number(dpr);
    if (!large) {
        key += u'|' + QString::number(target.width()) + u'x' + QString::number(target.height());
    }
    if (const QPixmap* cached = paintCache().object(key); cached && cached->size() == pixels) {
        painter.drawPixmap(target.topLeft(), *cached);
        return;
    }
    auto rendered = std::make_unique<QPixmap>(pixels);
    rendered->setDevicePixelRatio(dpr);
    rendered->fill(Qt::transparent);
    {
        QPainter layer(rendered.get());
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setRenderHint(QPainter::SmoothPixmapTransform);
        render(layer, resourcePath(), QRectF(QPointF(0, 0), target.size()), color);
    }
    if (large) {
        releaseRenderer(resourcePath());
    }
    painter.drawPixmap(target.topLeft(), *rendered);
    if (cost <= paintCache().maxCost()) {  // a larger one is drawn this once only
        paintCache().insert(key, rendered.release(), cost);
    } else {
        paintCache().remove(key);
    }
}

qsizetype paintedPicturesKiB() {
    return paintCache().totalCost();
}

bool hasFlag(const QString& countryCode) {
    return countryCode.size() == 2 && countryCode.at(0).isLetter() &&
           countryCode.at(1).isLetter() &&
           QFile::exists(u":/velmo/theme/flags/"_s + countryCode.toLower() + u".svg"_s);
}

QPixmap flagPixmap(const QString& countryCode, QSize size, qreal devicePixelRatio) {
    if (!hasFlag(countryCode)) {
        return {};
    }
    QPixmap result(size * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer svg(u":/velmo/theme/flags/"_s + countryCode.toLower() + u".svg"_s);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return result;
}

}  // namespace velmo::theme
