// The first-start data: a few employees of the company with their reference data, some devices of
// mixed operating systems and a demo location for loopback addresses.
#include "store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velmo::devstack {

namespace {

// Rows are filled by position, so the field order must match the table of employees below. The
// seven reference fields are QVariant so that they can hold either an id or nothing.
struct SeedEmployee {
    qint64 id, hrmId;
    const char16_t *email, *firstRu, *firstEn, *lastRu, *lastEn;
    QVariant level, position, format, office, department, unit, division;
    bool picture;
};

// Ages are given in days before the first start and become timestamps on insertion. udid may be
// null; the other strings may not, as their columns are NOT NULL.
struct SeedDevice {
    qint64 employeeId;
    const char16_t *name, *serial, *udid, *model;
    int system;  // index of the wire OperatingSystem
    bool isDefault;
    int addedDaysAgo, updatedDaysAgo;
};

// Binds the values to the placeholders from left to right, so their order must follow the SQL. Any
// failure throws, which makes Store::seed roll back everything inserted so far.
void exec(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        throw std::runtime_error("seed: bad statement");
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw std::runtime_error("seed: statement failed");
    }
}

// Runs inside the transaction that Store::seed opens. The order of the blocks matters because
// foreign keys are enforced: reference rows come before the employees that point to them, and
// employees before their devices.
void insertSeed(QSqlDatabase& db) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    constexpr qint64 day = 24LL * 3600 * 1000;

    // The reference tables are filled without a column list, so the values must follow the order
    // of the CREATE TABLE statements: id, translation (Russian), value (English). A migration that
    // adds a column to one of them has to be matched here, or the statement no longer prepares on
    // a new database.
    for (const auto& [id, translation, value] :
         {std::tuple{1, u"Инженер-программист"_s, u"Software Engineer"_s},
          std::tuple{2, u"Инженер по тестированию"_s, u"QA Engineer"_s},
          std::tuple{3, u"Дизайнер продукта"_s, u"Product Designer"_s},
          std::tuple{4, u"DevOps-инженер"_s, u"DevOps Engineer"_s},
          std::tuple{5, u"HR бизнес-партнёр"_s, u"HR Business Partner"_s}}) {
        exec(db, u"INSERT INTO job_positions VALUES (?, ?, ?)"_s, {id, translation, value});
    }
    for (const auto& [id, translation, value] :
         {std::tuple{1, u"Младший"_s, u"Junior"_s}, std::tuple{2, u"Средний"_s, u"Middle"_s},
          std::tuple{3, u"Старший"_s, u"Senior"_s}, std::tuple{4, u"Ведущий"_s, u"Lead"_s}}) {
        exec(db, u"INSERT INTO professional_levels VALUES (?, ?, ?)"_s, {id, translation, value});
    }
    for (const auto& [id, translation, value] :
         {std::tuple{1, u"Офис"_s, u"Office"_s}, std::tuple{2, u"Удалённо"_s, u"Remote"_s},
          std::tuple{3, u"Гибрид"_s, u"Hybrid"_s}}) {
        exec(db, u"INSERT INTO work_formats VALUES (?, ?, ?)"_s, {id, translation, value});
    }
    for (const auto& [id, code, address] :
         {std::tuple{1, u"RS"_s, u"Belgrade, Bulevar Mihajla Pupina 10"_s},
          std::tuple{2, u"CY"_s, u"Limassol, 28 Oktovriou 365"_s},
          std::tuple{3, u"AM"_s, u"Yerevan, Abovyan Street 12"_s}}) {
        exec(db, u"INSERT INTO offices VALUES (?, ?, ?)"_s, {id, code, address});
    }
    // Type 1: department, 2: unit, 3: division.
    for (const auto& [id, type, name] :
         {std::tuple{1, 1, u"Engineering"_s}, std::tuple{2, 1, u"People"_s},
          std::tuple{3, 2, u"Desktop Applications"_s}, std::tuple{4, 2, u"Platform"_s},
          std::tuple{5, 2, u"Design"_s}, std::tuple{6, 3, u"Product Development"_s},
          std::tuple{7, 3, u"Operations"_s}}) {
        exec(db, u"INSERT INTO org_units VALUES (?, ?, ?)"_s, {id, type, name});
    }

    // An empty QVariant is stored as NULL, which readEmployee turns into an unset optional.
    const QVariant none;
    // The numbers after the names are ids from the tables above. In the first row 3, 1, 3, 1, 1,
    // 3, 6 mean Senior, Software Engineer, Hybrid, the Belgrade office, Engineering, Desktop
    // Applications and Product Development. The last row leaves out level, office and unit, so
    // that missing reference data occurs too.
    const SeedEmployee employees[] = {
        {1, 10231, u"anna.ivanova@corvane.com", u"Анна", u"Anna", u"Иванова", u"Ivanova", 3, 1, 3,
         1, 1, 3, 6, true},
        {2, 10477, u"dmitry.sokolov@corvane.com", u"Дмитрий", u"Dmitry", u"Соколов", u"Sokolov", 4,
         2, 1, 2, 1, 3, 6, true},
        {3, 10582, u"elena.petrova@corvane.com", u"Елена", u"Elena", u"Петрова", u"Petrova", 2, 3,
         2, 3, 1, 5, 6, true},
        {4, 10619, u"mikhail.volkov@corvane.com", u"Михаил", u"Mikhail", u"Волков", u"Volkov", 3, 4,
         1, 1, 1, 4, 7, true},
        {5, 10744, u"olga.smirnova@corvane.com", u"Ольга", u"Olga", u"Смирнова", u"Smirnova", none,
         5, 2, none, 2, none, 7, false},
    };
    for (const SeedEmployee& e : employees) {
        // The times count back from the first start: created 400 days and updated 30 days before
        // it.
        exec(db,
             u"INSERT INTO employees (id, hrm_id, email, first_name_ru, first_name_en, "
             "last_name_ru, last_name_en, professional_level_id, job_position_id, "
             "work_format_id, office_id, department_id, unit_id, division_id, has_picture, "
             "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {e.id, e.hrmId, QString::fromUtf16(e.email), QString::fromUtf16(e.firstRu),
              QString::fromUtf16(e.firstEn), QString::fromUtf16(e.lastRu),
              QString::fromUtf16(e.lastEn), e.level, e.position, e.format, e.office, e.department,
              e.unit, e.division, e.picture, now - 400 * day, now - 30 * day});
    }

    // Each employee listed here has exactly one default device. Employees 4 and 5 have none, so
    // the first device either of them registers becomes the default. The two phones have no udid.
    const SeedDevice devices[] = {
        {1, u"Anna's MacBook Pro", u"C02FK3XQMD6R", u"5E1A7C52-9B0D-4C1E-8F4A-2B7D9E3C6A10",
         u"MacBookPro18,3", 0, true, 380, 12},
        {1, u"ANNA-THINKPAD", u"PF3KX9QZ", u"4C4C4544-0046-3310-8052-B4C04F4B3333",
         u"ThinkPad X1 Carbon Gen 10", 1, false, 200, 3},
        {1, u"iPhone (Anna)", u"F2LZ81XKN72Q", nullptr, u"iPhone 14", 3, false, 150, 40},
        {2, u"DSOKOLOV-XPS", u"8HJ2KT3", u"4C4C4544-0048-4A10-8032-B8C04F4B5433", u"XPS 15 9520", 2,
         true, 300, 1},
        {2, u"Galaxy S23", u"R5CW12ABCDE", nullptr, u"SM-S911B", 4, false, 90, 20},
        {3, u"EPETROVA-SURFACE", u"0F3V8XK21345", u"A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D",
         u"Surface Laptop 5", 1, true, 250, 7},
    };
    // Ids are handed out in the order of the rows, 1 to 6.
    qint64 deviceId = 1;
    for (const SeedDevice& d : devices) {
        // The day length is a 64-bit constant, so the products are too: 380 days are 32832000000
        // ms, far beyond a 32-bit int. A null udid must become an empty QVariant, because it has
        // no string to convert.
        exec(db,
             u"INSERT INTO devices (id, employee_id, name, serial_number, udid, model, system, "
             "is_default, added_at, last_updated) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {deviceId++, d.employeeId, QString::fromUtf16(d.name), QString::fromUtf16(d.serial),
              d.udid ? QVariant(QString::fromUtf16(d.udid)) : QVariant(),
              QString::fromUtf16(d.model), d.system, d.isDefault, now - d.addedDaysAgo * day,
              now - d.updatedDaysAgo * day});
    }

    // Loopback connections are shown a demo location.
    for (const QString& ip : {u"127.0.0.1"_s, u"::1"_s, u"::ffff:127.0.0.1"_s}) {
        // Addresses are looked up by exact text, so each spelling of loopback (IPv4, IPv6 and IPv4
        // mapped into IPv6) needs its own row. The values follow the table's column order.
        exec(db, u"INSERT INTO locations VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
             {ip, 1, 688, u"Serbia"_s, u"RS"_s, 792680, u"Belgrade"_s});
    }
}

}  // namespace

// Called on every opening of the store, after the migrations have created the tables. It inserts
// only when there is no employee at all, so data from earlier runs is kept.
void Store::seed() {
    QSqlDatabase db = QSqlDatabase::database(_connection, false);
    QSqlQuery count(db);
    if (!count.exec(u"SELECT COUNT(*) FROM employees"_s) || !count.next()) {
        throw std::runtime_error("seed: cannot count employees");
    }
    if (count.value(0).toLongLong() > 0) {
        return;
    }
    if (!db.transaction()) {
        throw std::runtime_error("seed: cannot start a transaction");
    }
    // All or nothing: after a rollback the employee count is still 0, so the next start tries
    // again and does not meet half of the data.
    try {
        insertSeed(db);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        throw std::runtime_error("seed: cannot commit");
    }
}

}  // namespace velmo::devstack
