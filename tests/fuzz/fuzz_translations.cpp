// Fuzz target: the translation file that ships beside the program and can be edited there. Any
// input must end in translations or in nothing, and every key must look up without harm.
#include "core/localization/app_localization.h"
#include "fuzz_input.h"

#include <QJsonValue>

using namespace velmo;

namespace {

// Looks up the keys the file defines, flat and nested (the first few of each object, to a few
// levels: every key of a large file would make the loop, not the reader, quadratic).
void lookUpAll(const QJsonObject& root, const QJsonObject& object, const QString& prefix,
               int depth) {
    int count = 0;
    for (auto it = object.begin(); it != object.end() && count < 32; ++it, ++count) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + u'.' + it.key();
        (void)core::AppLocalization::lookup(root, key);
        (void)core::AppLocalization::translate(key);
        if (depth < 4 && it.value().isObject()) {
            lookUpAll(root, it.value().toObject(), key, depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto translations = core::AppLocalization::parse(fuzz::bytesOf(data, size));
    if (!translations) {
        return 0;
    }
    core::AppLocalization::install(*translations, *translations);
    lookUpAll(*translations, *translations, QString(), 0);
    for (const char* key :
         {"signInScreen.completeBrowser.title", "errors.noInternet", ".", "..", "a.", ".a", ""}) {
        (void)core::AppLocalization::translate(QString::fromLatin1(key));
    }
    return 0;
}
