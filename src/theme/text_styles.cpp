#include "theme/text_styles.h"

#include <QDebug>
#include <QFontDatabase>
#include <QResource>

namespace velmo::theme {

using namespace Qt::StringLiterals;

QFont TextStyle::font() const {
    QFont result(QString::fromLatin1(family));
    result.setPixelSize(pixelSize);
    result.setWeight(static_cast<QFont::Weight>(weight));
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

namespace {

// Hands the font's bytes to the font database where they lie in the program, without a copy: the
// font resources are stored uncompressed, the database keeps the bytes and FreeType reads them in
// place. Registered by file name, Qt would read a copy of each file into memory at registration
// and another for each face it draws with.
int registerFont(const char* path) {
    const QResource resource(QString::fromLatin1(path));
    if (!resource.isValid()) {
        return -1;
    }
    const QByteArray bytes =
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                      static_cast<qsizetype>(resource.size()))
            : resource.uncompressedData();
    return QFontDatabase::addApplicationFontFromData(bytes);
}

}  // namespace

int fonts::registerBundledFonts() {
    static const char* const files[] = {
        ":/velmo/theme/fonts/manrope/Manrope-Regular.ttf",
        ":/velmo/theme/fonts/manrope/Manrope-Medium.ttf",
        ":/velmo/theme/fonts/manrope/Manrope-SemiBold.ttf",
        ":/velmo/theme/fonts/manrope/Manrope-Bold.ttf",
        ":/velmo/theme/fonts/manrope/Manrope-ExtraBold.ttf",
        ":/velmo/theme/fonts/montserrat/Montserrat-Bold.ttf",
        ":/velmo/theme/fonts/roboto/Roboto-Medium.ttf",
    };
    static int failures = [] {
        int failed = 0;
        for (const char* file : files) {
            if (registerFont(file) < 0) {
                qWarning().noquote() << "Cannot load the bundled font" << file;
                ++failed;
            }
        }
        return failed;
    }();
    return failures;
}

}  // namespace velmo::theme
