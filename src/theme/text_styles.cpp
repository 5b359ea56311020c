#include "theme/text_styles.h"

#include <QDebug>
#include <QFontDatabase>

namespace velmo::theme {

using namespace Qt::StringLiterals;

QFont TextStyle::font() const {
    QFont result(QString::fromLatin1(family));
    result.setPixelSize(pixelSize);
    result.setWeight(static_cast<QFont::Weight>(weight));
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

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
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
                qWarning().noquote() << "Cannot load the bundled font" << file;
                ++failed;
            }
        }
        return failed;
    }();
    return failures;
}

}  // namespace velmo::theme
