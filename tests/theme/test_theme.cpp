// Palette values, icon sizing and tinting, bundled fonts and the asset set.
#include "theme/app_icon.h"
#include "theme/app_theme.h"
#include "theme/text_styles.h"

#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

using namespace velmo::theme;
using namespace Qt::StringLiterals;

// Qt Test runs each private slot as a test. The painted picture total is shared by the whole
// process, so the test that reads it compares differences, not absolute values.
class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void darkPaletteDiffersOnlyInTertiaryInterface() {
        const auto& light = lightTheme().colors();
        const auto& dark = darkTheme().colors();
        QVERIFY(dark.tertiaryInterface() != light.tertiaryInterface());
        using Role = QColor (AppColorsTheme::*)() const;
        // Pointers to the const getters let one loop compare both palettes. Just the roles listed
        // here are checked, so a new shared role has to be added by hand.
        for (Role role : {&AppColorsTheme::primary, &AppColorsTheme::accent,
                          &AppColorsTheme::shadow, &AppColorsTheme::link,
                          &AppColorsTheme::errorBackground, &AppColorsTheme::blackMedium}) {
            QCOMPARE((dark.*role)(), (light.*role)());
        }
    }

    void iconIsTheRequestedSquareWhateverItsViewBox() {
        // The logo's view box is wide; the picture is still square and contains it.
        QCOMPARE(images::corvaneLogo.pixmap().size(), QSize(24, 24));
        QCOMPARE(icons::general.pixmap(16).size(), QSize(16, 16));
        // The last argument is the device pixel ratio: 16 × 2 gives 32 real pixels a side.
        QCOMPARE(icons::general.pixmap(16, {}, 2.0).size(), QSize(32, 32));
    }

    void wordmarkKeepsItsProportions() {
        // 172 × 40: at 24 high it is 103.2, so 103 wide.
        const QSize logo = images::corvaneLogo.sizeAtHeight(24);
        QCOMPARE(logo, QSize(103, 24));
        // At ratio 2 the pixmap holds 103 × 2 by 24 × 2 pixels, while its device independent size
        // stays 103 × 24, so layouts don't change on dense screens.
        const QPixmap sharp = images::corvaneLogo.pixmap(QSizeF(logo), {}, 2.0);
        QCOMPARE(sharp.size(), QSize(206, 48));
        QCOMPARE(sharp.deviceIndependentSize(), QSizeF(logo));
    }

    void tintPaintsEveryOpaquePixelInTheColour() {
        const QColor tint(0x12, 0x34, 0xAB);
        const QImage plain = icons::googleLogo.pixmap(48).toImage();
        const QImage tinted = icons::googleLogo.pixmap(48, tint).toImage();
        int coloured = 0;
        int opaque = 0;
        for (int y = 0; y < tinted.height(); ++y) {
            for (int x = 0; x < tinted.width(); ++x) {
                const QColor pixel = tinted.pixelColor(x, y);
                QCOMPARE(pixel.alpha(), plain.pixelColor(x, y).alpha());  // coverage kept
                // Colour is compared at full opacity only, because premultiplied storage can round
                // the colour of partly transparent edge pixels.
                if (pixel.alpha() == 255) {
                    ++opaque;
                    QCOMPARE(pixel.rgb(), tint.rgb());
                }
                if (plain.pixelColor(x, y).alpha() == 255 &&
                    plain.pixelColor(x, y).rgb() != tint.rgb()) {
                    ++coloured;
                }
            }
        }
        // Guards against an empty pass: a blank picture would satisfy the loop above without a
        // single colour comparison.
        QVERIFY(opaque > 100);
        QVERIFY(coloured > 100);  // without a tint the SVG's own colours show
    }

    // Expects the map not to have been painted earlier in the run: a picture already counted in
    // the starting total would be replaced and make the difference too small.
    void aPageSizedPictureIsKeptAtItsLatestSizeOnly() {
        // Resizing the window paints the map at size after size; only the last picture stays.
        const qsizetype before = paintedPicturesKiB();
        QImage canvas(900, 600, QImage::Format_ARGB32_Premultiplied);
        for (int step = 0; step < 12; ++step) {
            canvas.fill(Qt::white);
            // The painter ends with each pass, before the canvas is filled again or its pixels are
            // read.
            QPainter painter(&canvas);
            images::worldMap.paint(painter, QRectF(0, 0, 600 + step * 20, 400 + step * 10));
        }
        // Four bytes a pixel makes width × height / 256 KiB. The last step, 11, paints 600 + 220
        // by 400 + 110, so 820 × 510 / 256 gives 1633 after rounding down.
        const qsizetype lastPicture = 820 * 510 / 256;
        QCOMPARE(paintedPicturesKiB() - before, lastPicture);
        // The first point is the centre of the last 820 × 510 picture. The second gives another
        // chance, as a map may be blank at any one spot.
        QVERIFY(canvas.pixelColor(410, 255) != QColor(Qt::white) ||
                canvas.pixelColor(300, 200) != QColor(Qt::white));  // and it is still drawn

        // Icons keep one picture per size: both stay.
        const qsizetype beforeIcons = paintedPicturesKiB();
        QPainter painter(&canvas);
        icons::general.paint(painter, QRectF(0, 0, 24, 24));
        icons::general.paint(painter, QRectF(0, 0, 32, 32));
        // Repeating 24 must reuse the kept picture and add nothing. The expected growth is 2 KiB
        // for 24 × 24 plus 4 KiB for 32 × 32, each rounded down.
        icons::general.paint(painter, QRectF(0, 0, 24, 24));
        QCOMPARE(paintedPicturesKiB() - beforeIcons, 24 * 24 / 256 + 32 * 32 / 256);
    }

    void everyAssetIsAValidSvg() {
        // The list is kept by hand, so a new asset is covered once it is added here. A missing
        // resource fails just like a malformed SVG, since the renderer is invalid in both cases.
        for (const auto& icon :
             {icons::general, icons::myDevices, icons::exit, icons::downArrow, icons::errorIcon,
              icons::crossIcon, icons::connectionIcon, icons::computer, icons::computerError,
              icons::windowsIcon, icons::macosIcon, icons::linuxIcon, icons::googleLogo,
              images::corvaneLogo, images::worldMap}) {
            QSvgRenderer renderer(icon.resourcePath());
            QVERIFY2(renderer.isValid(), qPrintable(icon.assetPath()));
        }
    }

    // Qt Test pairs this with the test of the same name by the _data suffix and runs that test
    // once per row. The path row checks that a code which looks like a directory is treated as
    // unknown.
    void flagsByCountryCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("known");
        QTest::newRow("lower case") << u"de"_s << true;
        QTest::newRow("upper case") << u"RU"_s << true;
        QTest::newRow("unknown") << u"zz"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("path") << u"../"_s << false;
    }
    void flagsByCountryCode() {
        QFETCH(QString, code);
        QFETCH(bool, known);
        QCOMPARE(hasFlag(code), known);
        const auto flag = flagPixmap(code, QSize(28, 21));
        // The lookup and the picture must agree: an unknown code gives a null pixmap, not a
        // placeholder.
        QCOMPARE(flag.isNull(), !known);
    }

    void bundledFamiliesAreTheOnesUsed() {
        QCOMPARE(fonts::registerBundledFonts(), 0);
        for (const auto& style :
             {styles::body, styles::welcomeTitle, styles::googleButton, styles::heading}) {
            // QFontInfo describes the font actually matched, not the one requested, so a system
            // substitute shows up as another family. The bundled fonts are registered first so
            // that they can be matched.
            const QFontInfo info(style.font());
            QCOMPARE(info.family(), QString::fromLatin1(style.family));
            QCOMPARE(info.pixelSize(), style.pixelSize);
        }
    }
};

// Creates the application object before the tests run, which pixmaps and font lookups need.
QTEST_MAIN(TestTheme)
#include "test_theme.moc"
