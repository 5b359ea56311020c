#include "domain/user/models/user.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <stdexcept>

namespace velmo::domain {

using namespace Qt::StringLiterals;

namespace {

// QJsonValue cannot tell 5 from 5.0; an integral number within range counts as an integer.
std::optional<qint64> integer(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    constexpr double limit = 9007199254740992.0;  // 2^53: beyond it doubles skip integers
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

QString requiredText(const QJsonObject& json, const QString& key) {
    const auto value = json.value(key);
    if (!value.isString()) {
        throw std::invalid_argument("User: \"" + key.toStdString() + "\" must be a text");
    }
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject& json, const QString& key) {
    const auto value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw std::invalid_argument("User: \"" + key.toStdString() + "\" must be a text");
    }
    return value.toString();
}

QJsonValue orNull(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QString User::fullName() const {
    return firstName + u' ' + lastName;
}

QJsonObject User::toJson() const {
    return QJsonObject{
        {u"hrmId"_s, hrmId},
        {u"firstName"_s, firstName},
        {u"lastName"_s, lastName},
        {u"email"_s, email},
        {u"id"_s, id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null)},
        {u"patronymic"_s, orNull(patronymic)},
        {u"jobTitle"_s, orNull(jobTitle)},
        {u"department"_s, orNull(department)},
        {u"unit"_s, orNull(unit)},
        {u"division"_s, orNull(division)},
        {u"formatOfWork"_s, orNull(formatOfWork)},
        {u"officeAddress"_s, orNull(officeAddress)},
        {u"linkProfilePicture"_s, orNull(linkProfilePicture)},
        {u"linkProfilePictureMini"_s, orNull(linkProfilePictureMini)},
    };
}

QByteArray User::toJsonText() const {
    static const char* const order[] = {"hrmId",
                                        "firstName",
                                        "lastName",
                                        "email",
                                        "id",
                                        "patronymic",
                                        "jobTitle",
                                        "department",
                                        "unit",
                                        "division",
                                        "formatOfWork",
                                        "officeAddress",
                                        "linkProfilePicture",
                                        "linkProfilePictureMini"};
    const auto json = toJson();
    QByteArray text = "{";
    for (const char* key : order) {
        if (text.size() > 1) {
            text += ',';
        }
        // Each value is written by QJsonDocument (inside a one-element array) for its escaping.
        const auto value = QJsonDocument(QJsonArray{json.value(QLatin1String(key))})
                               .toJson(QJsonDocument::Compact);
        text += '"' + QByteArray(key) + "\":" + value.mid(1, value.size() - 2);
    }
    return text + '}';
}

User User::fromJson(const QJsonObject& json) {
    User user;
    const auto hrmId = integer(json.value(u"hrmId"_s));
    if (!hrmId) {
        throw std::invalid_argument("User: \"hrmId\" must be an integer");
    }
    user.hrmId = *hrmId;
    user.firstName = requiredText(json, u"firstName"_s);
    user.lastName = requiredText(json, u"lastName"_s);
    user.email = requiredText(json, u"email"_s);
    const auto id = json.value(u"id"_s);
    if (!id.isUndefined() && !id.isNull()) {
        user.id = integer(id);
        if (!user.id) {
            throw std::invalid_argument("User: \"id\" must be an integer");
        }
    }
    user.patronymic = optionalText(json, u"patronymic"_s);
    user.jobTitle = optionalText(json, u"jobTitle"_s);
    user.department = optionalText(json, u"department"_s);
    user.unit = optionalText(json, u"unit"_s);
    user.division = optionalText(json, u"division"_s);
    user.formatOfWork = optionalText(json, u"formatOfWork"_s);
    user.officeAddress = optionalText(json, u"officeAddress"_s);
    user.linkProfilePicture = optionalText(json, u"linkProfilePicture"_s);
    user.linkProfilePictureMini = optionalText(json, u"linkProfilePictureMini"_s);
    return user;
}

size_t qHash(const User& user, size_t seed) noexcept {
    const auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
    return qHashMulti(seed, user.hrmId, user.firstName, user.lastName, user.email,
                      user.id.value_or(-1), text(user.patronymic), text(user.jobTitle),
                      text(user.department), text(user.unit), text(user.division),
                      text(user.formatOfWork), text(user.officeAddress),
                      text(user.linkProfilePicture), text(user.linkProfilePictureMini));
}

}  // namespace velmo::domain
