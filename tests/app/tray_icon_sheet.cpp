// Draws the tray icons of every state on a light and on a dark taskbar into one picture, as the
// docs show them (not a test): tray_icon_sheet OUT.png
#include "app/tray/tray_icons.h"
#include "core/localization/app_localization.h"
#include "theme/app_theme.h"
#include "theme/text_styles.h"

#include <QApplication>
#include <QPainter>

#include <cstdio>

using namespace velmo;
using namespace velmo::app;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tray_icon_sheet OUT.png\n");
        return 2;
    }
    theme::installTheme(application);
    core::AppLocalization::initialize();

    constexpr int column = 230;
    constexpr int row = 96;
    constexpr int ratio = 2;  // drawn at twice the size, as a high-density screen shows them
    const int states = static_cast<int>(std::size(allTrayStates));
    QImage sheet(column * states * ratio, row * 2 * ratio, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    const struct {
        TrayTheme theme;
        QColor taskbar;
        QColor text;
    } rows[] = {{TrayTheme::light, QColor(0xF3, 0xF3, 0xF3), QColor(0x35, 0x35, 0x35)},
                {TrayTheme::dark, QColor(0x20, 0x20, 0x20), QColor(0xE6, 0xE6, 0xE6)}};
    QFont font = theme::styles::body.font();
    font.setPixelSize(12);
    painter.setFont(font);
    for (int r = 0; r < 2; ++r) {
        const QRect band(0, r * row, column * states, row);
        painter.fillRect(band, rows[r].taskbar);
        for (int c = 0; c < states; ++c) {
            const TrayState state = allTrayStates[c];
            const QRect cell(c * column, r * row, column, row);
            // Both sizes a taskbar uses: 16 (100 %) and 24 (150 %) logical pixels.
            for (const auto& [size, x] : {std::pair{24, 0}, std::pair{16, 34}}) {
                const QImage icon = drawTrayIcon(state, rows[r].theme, size * ratio);
                QImage scaled = icon;
                scaled.setDevicePixelRatio(ratio);
                painter.drawImage(
                    QPointF(cell.center().x() - 25 + x, cell.top() + 18 + (24 - size) / 2.0),
                    scaled);
            }
            painter.setPen(rows[r].text);
            painter.drawText(cell.adjusted(8, 52, -8, -8),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             trayToolTip(state));
        }
    }
    painter.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
