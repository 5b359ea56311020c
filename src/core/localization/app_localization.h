// Translations: every visible text is looked up by a dotted key. A key is first looked up as a
// top-level member of exactly that name, then followed through nested objects; a key found in
// neither the locale's nor the fallback translations shows as the key itself.
#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace velmo::core {

class AppLocalization final {
public:
    // Folder beside the executable that holds the translation files.
    static constexpr auto translationFolder = "packages/core/localization";

    [[nodiscard]] static QList<QLocale> supportedLocales();
    [[nodiscard]] static QLocale fallbackLocale();
    // Chooses among the supported locales; with one supported locale it is always that one.
    [[nodiscard]] static QLocale resolveLocale(const QLocale& systemLocale);

    // Loads the translations of the current locale from the folder beside the executable and the
    // fallback from the program's resources. An unreadable file is logged and the built-in copy
    // is used instead.
    static void initialize();
    // Installs translations directly (tests).
    static void install(QJsonObject translations, QJsonObject fallback);

    [[nodiscard]] static QString translate(const QString& key);
    [[nodiscard]] static QString translate(const char* key) {
        return translate(QString::fromUtf8(key));
    }
    [[nodiscard]] static std::optional<QString> lookup(const QJsonObject& translations,
                                                       const QString& key);
    [[nodiscard]] static bool contains(const QString& key);

    // Reads a translation file; throws std::runtime_error when it is not a JSON object.
    [[nodiscard]] static QJsonObject readFile(const QString& path);
    // The translations in a file's text; nothing when the text is not a JSON object.
    [[nodiscard]] static std::optional<QJsonObject> parse(QByteArrayView text);

private:
    static QJsonObject& translations();
    static QJsonObject& fallback();
};

}  // namespace velmo::core
