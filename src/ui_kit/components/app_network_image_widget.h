// A picture from the network in a square or circle, with a centred placeholder icon while it
// loads, when it fails and when there is no address. Pictures go through a disk cache; an
// empty address, or one that is neither https nor http to loopback, makes no request at all.
#pragma once

#include "core/config/limits.h"
#include "core/network/reply_guard.h"
#include "theme/app_icon.h"
#include "ui_kit/painting/box_decoration.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace velmo::ui_kit {

enum class ImageFit { cover, contain };

// The shared loader of network pictures (one network manager with a disk cache).
class NetworkImageLoader final {
public:
    [[nodiscard]] static QNetworkAccessManager& network();
    // A PNG or JPEG picture of a sensible size; null for anything else.
    [[nodiscard]] static QImage decode(const QByteArray& bytes);
    // Test hook: use this manager instead (not owned); null restores the default.
    static void setNetwork(QNetworkAccessManager* network);
    // The bounds of each picture's download.
    [[nodiscard]] static core::ReplyLimits limits();
    // Test hook: other bounds; std::nullopt restores the default.
    static void setLimits(std::optional<core::ReplyLimits> limits);
};

class AppNetworkImageWidget final : public QWidget {
    Q_OBJECT

public:
    AppNetworkImageWidget(const QString& url, const theme::AppIcon& placeholderIcon, int size,
                          BoxShape shape = BoxShape::circle, ImageFit fit = ImageFit::cover,
                          QWidget* parent = nullptr);
    ~AppNetworkImageWidget() override;

    void setUrl(const QString& url);
    [[nodiscard]] bool hasPicture() const { return !_picture.isNull(); }
    [[nodiscard]] bool isLoading() const { return static_cast<bool>(_reply); }

Q_SIGNALS:
    void pictureLoaded();
    void pictureFailed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load(const QUrl& url);
    void cancel();

    theme::AppIcon _placeholder;
    int _size;
    BoxShape _shape;
    ImageFit _fit;
    QString _url;
    QImage _picture;
    QPointer<QNetworkReply> _reply;
    std::unique_ptr<core::ReplyGuard> _guard;
};

}  // namespace velmo::ui_kit
