// The signed-in employee as the program keeps it: a flat record built from the backend's user
// at sign-in and stored between runs as JSON.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmo::domain {

struct User {
    qint64 hrmId = 0;
    QString firstName;
    QString lastName;
    QString email;
    std::optional<qint64> id;
    std::optional<QString> patronymic;
    std::optional<QString> jobTitle;
    std::optional<QString> department;
    std::optional<QString> unit;
    std::optional<QString> division;
    std::optional<QString> formatOfWork;
    std::optional<QString> officeAddress;
    std::optional<QString> linkProfilePicture;
    std::optional<QString> linkProfilePictureMini;

    bool operator==(const User&) const = default;

    // First and last name joined by one space.
    [[nodiscard]] QString fullName() const;

    // All fourteen keys in field order; absent optional values are null.
    [[nodiscard]] QJsonObject toJson() const;
    // The same object as compact JSON text with its keys in field order (as stored).
    [[nodiscard]] QByteArray toJsonText() const;
    // Missing optional keys read as absent. Throws std::invalid_argument when "hrmId" is not an
    // integer or "firstName", "lastName" or "email" is not a text.
    [[nodiscard]] static User fromJson(const QJsonObject& json);
};

[[nodiscard]] size_t qHash(const User& user, size_t seed = 0) noexcept;

}  // namespace velmo::domain
