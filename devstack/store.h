// The stand-in's SQLite store: employees with their reference data, devices, backend sessions and
// the location table. Every statement is parameterised; the schema is versioned by
// PRAGMA user_version and migrated step by step inside transactions.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmo::devstack {

struct Employee {
    qint64 id = 0;
    qint64 hrmId = 0;
    QString email;
    QString firstNameRu, firstNameEn, lastNameRu, lastNameEn;
    std::optional<qint64> professionalLevelId, jobPositionId, workFormatId, officeId;
    std::optional<qint64> departmentId, unitId, divisionId;
    bool hasPicture = false;
    QDateTime createdAt, updatedAt;
};

// A row of the job-position, professional-level or work-format table.
struct Named {
    qint64 id = 0;
    QString translation;
    QString value;
};
enum class NamedTable { jobPosition, professionalLevel, workFormat };

struct Office {
    qint64 id = 0;
    QString countryCode;
    QString address;
};

struct OrgUnit {
    qint64 id = 0;
    qint64 typeId = 0;
    QString name;
};

struct DeviceInput {
    QString serialNumber, udid, model, name;
    int system = 0;
};

struct Device {
    qint64 id = 0;
    qint64 employeeId = 0;
    QString name, serialNumber;
    std::optional<QString> udid;
    QString model;
    int system = 0;
    bool isDefault = false;
    QDateTime addedAt, lastUpdated;
};

struct Session {
    qint64 id = 0;
    qint64 employeeId = 0;
    qint64 deviceId = 0;
    QString accessJti, refreshJti;
    qint64 accessExpires = 0;  // seconds since the epoch
    qint64 refreshExpires = 0;
    bool ended = false;
};

struct Location {
    qint64 id = 0;
    qint64 countryId = 0;
    QString countryName, countryCode;
    qint64 cityId = 0;
    QString cityName;
};

class Store final {
public:
    // Opens (creating if needed) the database file, migrates and seeds it. Throws on failure.
    explicit Store(const QString& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    [[nodiscard]] QList<Employee> employees() const;
    [[nodiscard]] std::optional<Employee> employee(qint64 id) const;
    [[nodiscard]] std::optional<Employee> employeeByEmail(const QString& email) const;
    [[nodiscard]] std::optional<Named> named(NamedTable table, qint64 id) const;
    [[nodiscard]] std::optional<Office> office(qint64 id) const;
    [[nodiscard]] std::optional<OrgUnit> orgUnit(qint64 id) const;

    // Registers the device for the employee, or updates the record with the same serial number.
    Device registerDevice(qint64 employeeId, const DeviceInput& input, const QDateTime& now);
    [[nodiscard]] QList<Device> devicesOf(qint64 employeeId) const;

    qint64 openSession(const Session& session);
    [[nodiscard]] std::optional<Session> session(qint64 id) const;
    [[nodiscard]] QList<Session> sessions() const;
    void rotateSession(const Session& session);
    void endSession(qint64 id);
    // Moves the expiry of one session (or all) to the given instant; returns how many changed.
    int expireSessions(std::optional<qint64> id, bool refreshToo, qint64 at);

    // The location of an address: nothing when the table does not know the address, an empty
    // optional inside when it is known to have none.
    [[nodiscard]] std::optional<std::optional<Location>> location(const QString& ip) const;
    void setLocation(const QString& ip, const std::optional<Location>& location);

private:
    void migrate();
    void seed();

    QString _connection;
};

}  // namespace velmo::devstack
