#include "store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUuid>
#include <QVariant>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

// Each step moves the schema one version up; steps are only ever appended.
const QList<QList<QString>> kMigrations = {
    {
        u"CREATE TABLE job_positions (id INTEGER PRIMARY KEY, translation TEXT NOT NULL, "
        "value TEXT NOT NULL)"_s,
        u"CREATE TABLE professional_levels (id INTEGER PRIMARY KEY, translation TEXT NOT NULL, "
        "value TEXT NOT NULL)"_s,
        u"CREATE TABLE work_formats (id INTEGER PRIMARY KEY, translation TEXT NOT NULL, "
        "value TEXT NOT NULL)"_s,
        u"CREATE TABLE offices (id INTEGER PRIMARY KEY, country_code TEXT NOT NULL, "
        "address TEXT NOT NULL)"_s,
        u"CREATE TABLE org_units (id INTEGER PRIMARY KEY, type_id INTEGER NOT NULL, "
        "name TEXT NOT NULL)"_s,
        u"CREATE TABLE employees (id INTEGER PRIMARY KEY, hrm_id INTEGER NOT NULL, "
        "email TEXT NOT NULL UNIQUE COLLATE NOCASE, first_name_ru TEXT NOT NULL, "
        "first_name_en TEXT NOT NULL, last_name_ru TEXT NOT NULL, last_name_en TEXT NOT NULL, "
        "professional_level_id INTEGER REFERENCES professional_levels(id), "
        "job_position_id INTEGER REFERENCES job_positions(id), "
        "work_format_id INTEGER REFERENCES work_formats(id), "
        "office_id INTEGER REFERENCES offices(id), department_id INTEGER REFERENCES org_units(id), "
        "unit_id INTEGER REFERENCES org_units(id), division_id INTEGER REFERENCES org_units(id), "
        "has_picture INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, "
        "updated_at INTEGER NOT NULL)"_s,
        u"CREATE TABLE devices (id INTEGER PRIMARY KEY, "
        "employee_id INTEGER NOT NULL REFERENCES employees(id), name TEXT NOT NULL, "
        "serial_number TEXT NOT NULL, udid TEXT, model TEXT NOT NULL, system INTEGER NOT NULL, "
        "is_default INTEGER NOT NULL, added_at INTEGER NOT NULL, last_updated INTEGER NOT NULL, "
        "UNIQUE (employee_id, serial_number))"_s,
        u"CREATE TABLE sessions (id INTEGER PRIMARY KEY, "
        "employee_id INTEGER NOT NULL REFERENCES employees(id), "
        "device_id INTEGER NOT NULL REFERENCES devices(id), access_jti TEXT NOT NULL, "
        "refresh_jti TEXT NOT NULL, access_expires INTEGER NOT NULL, "
        "refresh_expires INTEGER NOT NULL, ended INTEGER NOT NULL DEFAULT 0)"_s,
        u"CREATE TABLE locations (ip TEXT PRIMARY KEY, location_id INTEGER, country_id INTEGER, "
        "country_name TEXT, country_code TEXT, city_id INTEGER, city_name TEXT)"_s,
    },
};

// Keeps NULL apart from 0, which toLongLong alone would return for both.
std::optional<qint64> optionalInt(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.toLongLong();
}

// Times are stored as milliseconds since the epoch and are given back in UTC, whatever the
// machine's time zone.
QDateTime fromMillis(const QVariant& value) {
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), QTimeZone::utc());
}

// A prepared statement that throws on failure, so callers need no checks of their own. run()
// returns a reference to the member, so the Query must outlive any reading of rows: methods that
// read keep it in a named variable, while plain updates can use a temporary.
class Query final {
public:
    // The false argument means that the lookup does not try to open the connection; the
    // constructor of Store has already done so.
    Query(const QString& connection, const QString& sql)
        : _query(QSqlDatabase::database(connection, false)) {
        if (!_query.prepare(sql)) {
            throw std::runtime_error("store: bad statement");
        }
    }
    // Fills the next placeholder from the left and returns the object for chaining, so the order
    // of the calls must match the SQL.
    Query& bind(const QVariant& value) {
        _query.addBindValue(value);
        return *this;
    }
    QSqlQuery& run() {
        if (!_query.exec()) {
            throw std::runtime_error("store: statement failed");
        }
        return _query;
    }

private:
    QSqlQuery _query;
};

void runPlain(const QString& connection, const QString& sql) {
    QSqlQuery query(QSqlDatabase::database(connection, false));
    if (!query.exec(sql)) {
        throw std::runtime_error("store: statement failed");
    }
}

// The order is a contract with readEmployee, which reads by index 0 to 16. A new column belongs at
// the end, or the indexes there must move with it.
constexpr char kEmployeeColumns[] =
    "id, hrm_id, email, first_name_ru, first_name_en, last_name_ru, last_name_en, "
    "professional_level_id, job_position_id, work_format_id, office_id, department_id, unit_id, "
    "division_id, has_picture, created_at, updated_at";

// Expects the query to stand on a row selected with kEmployeeColumns. Columns 7 to 13 are
// references that may be NULL and so become optionals.
Employee readEmployee(const QSqlQuery& q) {
    Employee e;
    e.id = q.value(0).toLongLong();
    e.hrmId = q.value(1).toLongLong();
    e.email = q.value(2).toString();
    e.firstNameRu = q.value(3).toString();
    e.firstNameEn = q.value(4).toString();
    e.lastNameRu = q.value(5).toString();
    e.lastNameEn = q.value(6).toString();
    e.professionalLevelId = optionalInt(q.value(7));
    e.jobPositionId = optionalInt(q.value(8));
    e.workFormatId = optionalInt(q.value(9));
    e.officeId = optionalInt(q.value(10));
    e.departmentId = optionalInt(q.value(11));
    e.unitId = optionalInt(q.value(12));
    e.divisionId = optionalInt(q.value(13));
    e.hasPicture = q.value(14).toBool();
    e.createdAt = fromMillis(q.value(15));
    e.updatedAt = fromMillis(q.value(16));
    return e;
}

// Matched by index 0 to 9 in readDevice; change the two together.
constexpr char kDeviceColumns[] =
    "id, employee_id, name, serial_number, udid, model, system, is_default, added_at, "
    "last_updated";

Device readDevice(const QSqlQuery& q) {
    Device d;
    d.id = q.value(0).toLongLong();
    d.employeeId = q.value(1).toLongLong();
    d.name = q.value(2).toString();
    d.serialNumber = q.value(3).toString();
    // A NULL udid leaves the field at its default, so it is not mistaken for a stored empty
    // string.
    if (!q.value(4).isNull()) {
        d.udid = q.value(4).toString();
    }
    d.model = q.value(5).toString();
    d.system = q.value(6).toInt();
    d.isDefault = q.value(7).toBool();
    d.addedAt = fromMillis(q.value(8));
    d.lastUpdated = fromMillis(q.value(9));
    return d;
}

// Matched by index 0 to 7 in readSession.
constexpr char kSessionColumns[] =
    "id, employee_id, device_id, access_jti, refresh_jti, access_expires, refresh_expires, ended";

// The expiry times stay plain integers, unlike the dates of employees and devices. They come back
// in whatever unit the caller stored.
Session readSession(const QSqlQuery& q) {
    Session s;
    s.id = q.value(0).toLongLong();
    s.employeeId = q.value(1).toLongLong();
    s.deviceId = q.value(2).toLongLong();
    s.accessJti = q.value(3).toString();
    s.refreshJti = q.value(4).toString();
    s.accessExpires = q.value(5).toLongLong();
    s.refreshExpires = q.value(6).toLongLong();
    s.ended = q.value(7).toBool();
    return s;
}

}  // namespace

// The random part of the name gives each Store its own connection. Qt replaces an existing
// connection when the same name is added again, so a fixed name would let a second Store disturb
// the first.
Store::Store(const QString& path)
    : _connection(u"devstack-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, _connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        throw std::runtime_error("store: cannot open the database");
    }
    // SQLite applies this setting per connection and ignores the change inside a transaction, so
    // it is made on every opening and before migrate() begins one. The seed and the device and
    // session inserts then have their references checked.
    runPlain(_connection, u"PRAGMA foreign_keys = ON"_s);
    runPlain(_connection, u"PRAGMA journal_mode = WAL"_s);
    migrate();
    seed();
}

// The handle is a temporary that is gone by the end of the first statement. Kept in a local
// variable, it would still be in use when removeDatabase runs, and Qt would warn about that.
Store::~Store() {
    QSqlDatabase::database(_connection, false).close();
    QSqlDatabase::removeDatabase(_connection);
}

// user_version holds the number of steps already applied. A new file reports 0 and runs every
// step; a file at 1 starts with the step at index 1, if there is one. Editing a step that has
// already run would therefore have no effect on existing databases.
void Store::migrate() {
    QSqlDatabase db = QSqlDatabase::database(_connection, false);
    QSqlQuery versionQuery(db);
    if (!versionQuery.exec(u"PRAGMA user_version"_s) || !versionQuery.next()) {
        throw std::runtime_error("store: cannot read the schema version");
    }
    const int version = versionQuery.value(0).toInt();
    // A version above the number of known steps means an unknown schema, so the store refuses to
    // work on it.
    if (version > kMigrations.size()) {
        throw std::runtime_error("store: the database is newer than this program");
    }
    for (int step = version; step < kMigrations.size(); ++step) {
        // Each step has a transaction of its own: if a later one fails, the earlier ones stay
        // applied and the next start resumes after them.
        if (!db.transaction()) {
            throw std::runtime_error("store: cannot start a transaction");
        }
        try {
            for (const QString& sql : kMigrations[step]) {
                runPlain(_connection, sql);
            }
            runPlain(_connection, u"PRAGMA user_version = "_s + QString::number(step + 1));
        } catch (...) {
            db.rollback();
            throw;
        }
        if (!db.commit()) {
            throw std::runtime_error("store: cannot commit the schema");
        }
    }
}

// Reads all rows into the list before returning, ordered by id so that the result is stable
// between calls.
QList<Employee> Store::employees() const {
    Query query(_connection, u"SELECT "_s + QLatin1StringView(kEmployeeColumns) +
                                 u" FROM employees ORDER BY id"_s);
    QSqlQuery& q = query.run();
    QList<Employee> result;
    while (q.next()) {
        result.append(readEmployee(q));
    }
    return result;
}

// Gives nothing for an unknown id; id is the primary key, so there is at most one row.
std::optional<Employee> Store::employee(qint64 id) const {
    Query query(_connection, u"SELECT "_s + QLatin1StringView(kEmployeeColumns) +
                                 u" FROM employees WHERE id = ?"_s);
    QSqlQuery& q = query.bind(id).run();
    if (!q.next()) {
        return std::nullopt;
    }
    return readEmployee(q);
}

// The email column is declared COLLATE NOCASE, so A to Z match in either case without any
// conversion here. The column is also UNIQUE, so reading one row is enough.
std::optional<Employee> Store::employeeByEmail(const QString& email) const {
    Query query(_connection, u"SELECT "_s + QLatin1StringView(kEmployeeColumns) +
                                 u" FROM employees WHERE email = ?"_s);
    QSqlQuery& q = query.bind(email).run();
    if (!q.next()) {
        return std::nullopt;
    }
    return readEmployee(q);
}

// A table name cannot be bound as a value, so each case has its own fixed statement. All three
// select the same columns in the same order, which lets one line below build the result.
std::optional<Named> Store::named(NamedTable table, qint64 id) const {
    QString sql;
    switch (table) {
        case NamedTable::jobPosition:
            sql = u"SELECT id, translation, value FROM job_positions WHERE id = ?"_s;
            break;
        case NamedTable::professionalLevel:
            sql = u"SELECT id, translation, value FROM professional_levels WHERE id = ?"_s;
            break;
        case NamedTable::workFormat:
            sql = u"SELECT id, translation, value FROM work_formats WHERE id = ?"_s;
            break;
    }
    Query query(_connection, sql);
    QSqlQuery& q = query.bind(id).run();
    if (!q.next()) {
        return std::nullopt;
    }
    return Named{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
}

std::optional<Office> Store::office(qint64 id) const {
    Query query(_connection, u"SELECT id, country_code, address FROM offices WHERE id = ?"_s);
    QSqlQuery& q = query.bind(id).run();
    if (!q.next()) {
        return std::nullopt;
    }
    return Office{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
}

// The seed uses type 1 for departments, 2 for units and 3 for divisions. All of them share this
// table, so the id alone does not tell which kind comes back.
std::optional<OrgUnit> Store::orgUnit(qint64 id) const {
    Query query(_connection, u"SELECT id, type_id, name FROM org_units WHERE id = ?"_s);
    QSqlQuery& q = query.bind(id).run();
    if (!q.next()) {
        return std::nullopt;
    }
    return OrgUnit{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString()};
}

// Adds a device or refreshes a known one, identified by employee and serial number, the pair the
// table declares UNIQUE. The same serial number under another employee is a separate device. The
// lookup and the write share one transaction, so they succeed or fail together.
Device Store::registerDevice(qint64 employeeId, const DeviceInput& input, const QDateTime& now) {
    const qint64 millis = now.toMSecsSinceEpoch();
    QSqlDatabase db = QSqlDatabase::database(_connection, false);
    if (!db.transaction()) {
        throw std::runtime_error("store: cannot start a transaction");
    }
    try {
        Query existing(_connection,
                       u"SELECT id FROM devices WHERE employee_id = ? AND serial_number = ?"_s);
        QSqlQuery& found = existing.bind(employeeId).bind(input.serialNumber).run();
        qint64 id = 0;
        if (found.next()) {
            id = found.value(0).toLongLong();
            // The id, the default flag and the time of adding are left as they were; only the
            // description and the time of the last update change.
            Query(_connection,
                  u"UPDATE devices SET name = ?, udid = ?, model = ?, system = ?, "
                  "last_updated = ? WHERE id = ?"_s)
                .bind(input.name)
                .bind(input.udid)
                .bind(input.model)
                .bind(input.system)
                .bind(millis)
                .bind(id)
                .run();
        } else {
            // Counted before the insert, since afterwards the count would be at least 1. An
            // employee's first device becomes the default, and later ones do not.
            Query count(_connection, u"SELECT COUNT(*) FROM devices WHERE employee_id = ?"_s);
            QSqlQuery& counted = count.bind(employeeId).run();
            const bool first = counted.next() && counted.value(0).toLongLong() == 0;
            Query insert(_connection,
                         u"INSERT INTO devices (employee_id, name, serial_number, udid, model, "
                         "system, is_default, added_at, last_updated) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
            QSqlQuery& inserted = insert.bind(employeeId)
                                      .bind(input.name)
                                      .bind(input.serialNumber)
                                      .bind(input.udid)
                                      .bind(input.model)
                                      .bind(input.system)
                                      .bind(first)
                                      .bind(millis)
                                      .bind(millis)
                                      .run();
            id = inserted.lastInsertId().toLongLong();
        }
        if (!db.commit()) {
            throw std::runtime_error("store: cannot commit");
        }
        // Reads the row back because the input lacks the id, the default flag and the original
        // time of adding. The caller gets what is stored, in the same form as from devicesOf.
        Query reread(_connection, u"SELECT "_s + QLatin1StringView(kDeviceColumns) +
                                      u" FROM devices WHERE id = ?"_s);
        QSqlQuery& q = reread.bind(id).run();
        if (!q.next()) {
            throw std::runtime_error("store: device vanished");
        }
        return readDevice(q);
    } catch (...) {
        // An unknown employee ends up here as well: the foreign key makes the insert fail, and the
        // caller sees the exception.
        db.rollback();
        throw;
    }
}

// The default device comes first, then the most recently updated, with the id settling ties. For
// seeded employee 1 that gives devices 1, 2 and 3: the default, updated 12 days ago, is ahead of
// one updated 3 days ago, and one updated 40 days ago is last.
QList<Device> Store::devicesOf(qint64 employeeId) const {
    Query query(_connection, u"SELECT "_s + QLatin1StringView(kDeviceColumns) +
                                 u" FROM devices WHERE employee_id = ? "
                                 "ORDER BY is_default DESC, last_updated DESC, id"_s);
    QSqlQuery& q = query.bind(employeeId).run();
    QList<Device> result;
    while (q.next()) {
        result.append(readDevice(q));
    }
    return result;
}

// Ignores the id and the ended flag of the argument: SQLite assigns the id, which is returned, and
// the column default makes the session open. The employee and the device must exist already, or
// the foreign keys make it throw.
qint64 Store::openSession(const Session& s) {
    Query insert(_connection,
                 u"INSERT INTO sessions (employee_id, device_id, access_jti, refresh_jti, "
                 "access_expires, refresh_expires) VALUES (?, ?, ?, ?, ?, ?)"_s);
    QSqlQuery& q = insert.bind(s.employeeId)
                       .bind(s.deviceId)
                       .bind(s.accessJti)
                       .bind(s.refreshJti)
                       .bind(s.accessExpires)
                       .bind(s.refreshExpires)
                       .run();
    return q.lastInsertId().toLongLong();
}

// Finds ended and expired sessions too, so a caller that needs a live one must check the ended
// flag and the expiry times itself.
std::optional<Session> Store::session(qint64 id) const {
    Query query(_connection, u"SELECT "_s + QLatin1StringView(kSessionColumns) +
                                 u" FROM sessions WHERE id = ?"_s);
    QSqlQuery& q = query.bind(id).run();
    if (!q.next()) {
        return std::nullopt;
    }
    return readSession(q);
}

QList<Session> Store::sessions() const {
    Query query(_connection, u"SELECT "_s + QLatin1StringView(kSessionColumns) +
                                 u" FROM sessions ORDER BY id"_s);
    QSqlQuery& q = query.run();
    QList<Session> result;
    while (q.next()) {
        result.append(readSession(q));
    }
    return result;
}

// Replaces both token ids and both expiry times in the same row. The session keeps its id,
// employee and device, and the previous token ids are no longer stored. The ended flag is not
// touched, so rotating does not reopen an ended session.
void Store::rotateSession(const Session& s) {
    Query(_connection,
          u"UPDATE sessions SET access_jti = ?, refresh_jti = ?, access_expires = ?, "
          "refresh_expires = ? WHERE id = ?"_s)
        .bind(s.accessJti)
        .bind(s.refreshJti)
        .bind(s.accessExpires)
        .bind(s.refreshExpires)
        .bind(s.id)
        .run();
}

// Only sets a flag; the row stays readable through session() and sessions(). Ending a session
// twice changes nothing more.
void Store::endSession(qint64 id) {
    Query(_connection, u"UPDATE sessions SET ended = 1 WHERE id = ?"_s).bind(id).run();
}

// Sets the access expiry, and on request the refresh expiry, to the given time, for one session
// or, without an id, for all of them, ended ones included. Returns the number of rows updated,
// which is 0 for an unknown id.
int Store::expireSessions(std::optional<qint64> id, bool refreshToo, qint64 at) {
    const QString columns =
        refreshToo ? u"access_expires = ?, refresh_expires = ?"_s : u"access_expires = ?"_s;
    Query query(_connection,
                u"UPDATE sessions SET "_s + columns + (id ? u" WHERE id = ?"_s : QString()));
    // The binds must mirror the SQL built above. For id 5 with refreshToo there are three
    // placeholders, filled with at, at and 5; without either there is just one.
    query.bind(at);
    if (refreshToo) {
        query.bind(at);
    }
    if (id) {
        query.bind(*id);
    }
    return query.run().numRowsAffected();
}

// Has three outcomes: an empty outer optional when the address has no row, an empty inner one when
// the row says that there is no location, and otherwise the location itself.
std::optional<std::optional<Location>> Store::location(const QString& ip) const {
    Query query(_connection,
                u"SELECT location_id, country_id, country_name, country_code, city_id, city_name "
                "FROM locations WHERE ip = ?"_s);
    QSqlQuery& q = query.bind(ip).run();
    if (!q.next()) {
        return std::nullopt;
    }
    if (q.value(0).isNull()) {
        // The type is spelled out on purpose: returning std::nullopt here would empty the outer
        // optional and report the address as unknown.
        return std::optional<Location>();
    }
    return std::optional<Location>(Location{q.value(0).toLongLong(), q.value(1).toLongLong(),
                                            q.value(2).toString(), q.value(3).toString(),
                                            q.value(4).toLongLong(), q.value(5).toString()});
}

// The address is the primary key, so an existing row is replaced. An empty location still writes a
// row, with NULL in the other six columns, and location() recognises it by its NULL location_id.
void Store::setLocation(const QString& ip, const std::optional<Location>& l) {
    Query(_connection,
          u"INSERT OR REPLACE INTO locations (ip, location_id, country_id, country_name, "
          "country_code, city_id, city_name) VALUES (?, ?, ?, ?, ?, ?, ?)"_s)
        .bind(ip)
        .bind(l ? QVariant(l->id) : QVariant())
        .bind(l ? QVariant(l->countryId) : QVariant())
        .bind(l ? QVariant(l->countryName) : QVariant())
        .bind(l ? QVariant(l->countryCode) : QVariant())
        .bind(l ? QVariant(l->cityId) : QVariant())
        .bind(l ? QVariant(l->cityName) : QVariant())
        .run();
}

}  // namespace velmo::devstack
