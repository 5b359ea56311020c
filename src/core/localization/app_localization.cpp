#include "core/localization/app_localization.h"

#include "core/exception/format_exception.h"
#include "core/logging/log_categories.h"
#include "core/utilities/json.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <stdexcept>

namespace velmo::core {

using namespace Qt::StringLiterals;

namespace {

constexpr auto builtInFile = ":/velmo/localization/en.json";

}  // namespace

QJsonObject& AppLocalization::translations() {
    static QJsonObject value;
    return value;
}

QJsonObject& AppLocalization::fallback() {
    static QJsonObject value;
    return value;
}

QList<QLocale> AppLocalization::supportedLocales() {
    return {QLocale(QLocale::English, QLocale::UnitedStates)};
}

QLocale AppLocalization::fallbackLocale() {
    return supportedLocales().front();
}

QLocale AppLocalization::resolveLocale(const QLocale& systemLocale) {
    for (const auto& locale : supportedLocales()) {
        if (locale.language() == systemLocale.language() &&
            locale.territory() == systemLocale.territory()) {
            return locale;
        }
    }
    for (const auto& locale : supportedLocales()) {
        if (locale.language() == systemLocale.language()) {
            return locale;
        }
    }
    return fallbackLocale();
}

QJsonObject AppLocalization::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    auto translationsObject = parse(file.readAll());
    if (!translationsObject) {
        throw std::runtime_error(path.toStdString() + " is not a JSON object");
    }
    return std::move(*translationsObject);
}

std::optional<QJsonObject> AppLocalization::parse(QByteArrayView text) {
    try {
        return parseJsonObject(text);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

void AppLocalization::initialize() {
    const auto locale = resolveLocale(QLocale::system());
    const QString fileName = QLocale::languageToCode(locale.language()) + u".json"_s;
    QJsonObject builtIn;
    try {
        builtIn = readFile(QString::fromLatin1(builtInFile));
    } catch (const std::exception& error) {
        qCWarning(lcUi).noquote() << "Built-in translations unavailable:" << error.what();
    }
    QJsonObject shipped = builtIn;
    const QString shippedPath = QCoreApplication::applicationDirPath() + u'/' +
                                QString::fromLatin1(translationFolder) + u'/' + fileName;
    try {
        shipped = readFile(shippedPath);
    } catch (const std::exception& error) {
        qCWarning(lcUi).noquote() << "Using the built-in translations:" << error.what();
    }
    install(shipped, builtIn);
}

void AppLocalization::install(QJsonObject translationsObject, QJsonObject fallbackObject) {
    translations() = std::move(translationsObject);
    fallback() = std::move(fallbackObject);
}

std::optional<QString> AppLocalization::lookup(const QJsonObject& translationsObject,
                                               const QString& key) {
    const auto flat = translationsObject.value(key);
    if (flat.isString()) {
        return flat.toString();
    }
    if (!key.contains(u'.')) {
        return std::nullopt;
    }
    QJsonValue current = translationsObject;
    for (const auto& part : key.split(u'.')) {
        if (!current.isObject()) {
            return std::nullopt;
        }
        current = current.toObject().value(part);
    }
    if (current.isString()) {
        return current.toString();
    }
    return std::nullopt;
}

bool AppLocalization::contains(const QString& key) {
    return lookup(translations(), key) || lookup(fallback(), key);
}

QString AppLocalization::translate(const QString& key) {
    if (auto text = lookup(translations(), key)) {
        return *text;
    }
    if (auto text = lookup(fallback(), key)) {
        return *text;
    }
    return key;
}

}  // namespace velmo::core
