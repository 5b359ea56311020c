// Names one SVG asset of the theme and draws it at a size, optionally tinted (source-in).
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace velmo::theme {

class AppIcon final {
public:
    static constexpr double defaultSize = 24.0;

    constexpr explicit AppIcon(const char* assetPath) : _assetPath(assetPath) {}

    [[nodiscard]] QString assetPath() const { return QString::fromLatin1(_assetPath); }
    // The Qt resource path of the asset.
    [[nodiscard]] QString resourcePath() const;

    // A size × size picture (device pixel ratio applied), the SVG scaled to fit without cropping.
    // With a colour every painted pixel takes it and keeps its own coverage. Cached.
    [[nodiscard]] QPixmap pixmap(double size = defaultSize, std::optional<QColor> color = {},
                                 qreal devicePixelRatio = 1.0) const;
    // The same for a picture that is not square, such as a wordmark.
    [[nodiscard]] QPixmap pixmap(QSizeF size, std::optional<QColor> color = {},
                                 qreal devicePixelRatio = 1.0) const;
    // The asset's own proportions at this height, the width rounded to whole pixels.
    [[nodiscard]] QSize sizeAtHeight(int height) const;
    // Draws the asset fitted into `target`, from a picture cached for that size.
    void paint(QPainter& painter, const QRectF& target, std::optional<QColor> color = {}) const;

    bool operator==(const AppIcon& other) const { return assetPath() == other.assetPath(); }

private:
    const char* _assetPath;
};

// What the pictures cached by AppIcon::paint hold, in KiB.
[[nodiscard]] qsizetype paintedPicturesKiB();

// A country flag (4:3) by ISO 3166-1 alpha-2 code; an unknown code gives a null pixmap.
[[nodiscard]] QPixmap flagPixmap(const QString& countryCode, QSize size,
                                 qreal devicePixelRatio = 1.0);
[[nodiscard]] bool hasFlag(const QString& countryCode);

namespace icons {
inline constexpr AppIcon general{"assets/visual/icons/general.svg"};
inline constexpr AppIcon myDevices{"assets/visual/icons/my_devices.svg"};
inline constexpr AppIcon exit{"assets/visual/icons/exit.svg"};
inline constexpr AppIcon power{"assets/visual/icons/power.svg"};
inline constexpr AppIcon copy{"assets/visual/icons/copy.svg"};
inline constexpr AppIcon folder{"assets/visual/icons/folder.svg"};
inline constexpr AppIcon doneIcon{"assets/visual/icons/done_icon.svg"};
inline constexpr AppIcon downArrow{"assets/visual/icons/down_arrow.svg"};
inline constexpr AppIcon errorIcon{"assets/visual/icons/error_icon.svg"};
inline constexpr AppIcon crossIcon{"assets/visual/icons/cross_icon.svg"};
inline constexpr AppIcon connectionIcon{"assets/visual/icons/connection_icon.svg"};
inline constexpr AppIcon computer{"assets/visual/icons/computer.svg"};
inline constexpr AppIcon computerError{"assets/visual/icons/computer_error.svg"};
inline constexpr AppIcon windowsIcon{"assets/visual/icons/windows_icon.svg"};
inline constexpr AppIcon macosIcon{"assets/visual/icons/macos_icon.svg"};
inline constexpr AppIcon linuxIcon{"assets/visual/icons/linux_icon.svg"};
inline constexpr AppIcon googleLogo{"assets/visual/icons/google_logo.svg"};
}  // namespace icons

namespace images {
inline constexpr AppIcon corvaneLogo{"assets/visual/images/corvane_logo.svg"};
inline constexpr AppIcon worldMap{"assets/visual/images/world_map.svg"};
}  // namespace images

}  // namespace velmo::theme
