/*
 * Builds or reuses a large installation of users, vehicle groups and types, vehicles, events and
 * queued, processed and received files. connectLargeInstallation keeps the database when
 * hasLargeInstallation finds the 'large' signature and the expected vehicle count. Otherwise it
 * recreates the database, and generateLargeInstallation refills it with one timed INSERT ...
 * SELECT per step over a seq table, recording the signature only after the last step.
 */
#include "largeinstallation.h"

#include "benchdb.h"
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace bench {

namespace {

// The sizes and the schema the data was made for.
QString sig(const LargeInstallation &s)
{
    QFile schema(QStringLiteral(M4_SOURCE_DIR "/db/schema.sql"));
    schema.open(QIODevice::ReadOnly);
    const QByteArray hash = QCryptographicHash::hash(schema.readAll(), QCryptographicHash::Md5).toHex().left(12);
    // All five sizes and the schema hash are in the signature, so changing any count of files also
    // causes the data to be generated again.
    return QStringLiteral("%1/%2/%3/%4/%5/%6").arg(s.cars).arg(s.events).arg(s.pendingFiles).arg(s.doneFiles)
        .arg(s.receivedFiles).arg(QString::fromLatin1(hash));
}

void step(TZConnection *c, const char *what, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    exec(c, sql);
    std::printf("generate: %-28s %7.1f s\n", what, seconds(t));
    std::fflush(stdout);
}

} // namespace

bool hasLargeInstallation(TZConnection *c, const LargeInstallation &size)
{
    // The vehicle count is checked as well as the signature, so if the cars table was changed
    // after generation, the data is generated again.
    return value(c, QStringLiteral("SHOW TABLES LIKE 'bench_generated'")) == QLatin1String("bench_generated")
        && value(c, QStringLiteral("SELECT Size FROM bench_generated WHERE Name='large'")) == sig(size)
        && value(c, QStringLiteral("SELECT COUNT(*) FROM cars")).toInt() == size.cars;
}

void generateLargeInstallation(TZConnection *c, const LargeInstallation &s)
{
    exec(c, QStringLiteral("CREATE TABLE IF NOT EXISTS bench_generated (Name VARCHAR(32) PRIMARY KEY, Size VARCHAR(255))"));
    exec(c, QStringLiteral("DELETE FROM bench_generated WHERE Name='large'"));
    // Empties the six tables this generation fills, so running it again does not pile up rows.
    for (const char *t : {"users", "dbgroups", "cartypes", "cars", "carevents", "carfiles"})
        exec(c, QStringLiteral("TRUNCATE TABLE %1").arg(QLatin1String(t)));
    // Vehicle IDs run from FirstCarID to last with both ends included, and names count from 0 by
    // subtracting FirstCarID.
    const int last = FirstCarID + s.cars - 1;
    step(c, "users", QStringLiteral(
        "INSERT INTO users (UserID, UserName, IsAdmin) SELECT seq, CONCAT('korisnik', seq), 'N' FROM seq_1_to_20"));
    step(c, "groups", QStringLiteral(
        "INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) SELECT seq, 'C', CONCAT('Grupa vozila ', seq) "
        "FROM seq_1_to_50"));
    step(c, "vehicle types", QStringLiteral(
        "INSERT INTO cartypes (CarTypeID, CarTypeName, CarImageID, Umin, Umax) SELECT seq, CONCAT('Tip ', seq), "
        "seq % 10, IF(seq % 4 = 0, 22, 11), IF(seq % 4 = 0, 29, 14.5) FROM seq_1_to_20"));
    // Every 25th vehicle without a group, every 40th of a type that does not exist.
    step(c, "vehicles", QStringLiteral(
        "INSERT INTO cars (CarID, CarName, CarDescription, CarGroupID, CarTypeID, CarIconID, CarColor, CarIMEI, "
        "CarScheduled, CarConfig) SELECT seq, CONCAT('Vozilo ', seq - %1), CONCAT('Opis\\r\\nvozila ', seq), "
        "IF(seq % 25 = 0, 0, 1 + seq % 50), IF(seq % 40 = 0, 99, 1 + seq % 20), seq % 8, seq % 16777216, "
        "CONCAT('35', LPAD(seq, 13, '0')), IF(seq % 3 = 0, 'Y', 'N'), REPEAT(CHAR(seq % 256), 256) "
        "FROM seq_%1_to_%2").arg(FirstCarID).arg(last));
    // The last 1 % of the vehicles have no events; every 97th event shares its start time
    // with the event before it in the same vehicle.
    const int withEvents = std::max(1, s.cars - s.cars / 100);
    for (int from = 1; from <= s.events; from += 500000) {
        const int to = std::min(s.events, from + 499999);
        // Event seq goes to vehicle seq % withEvents, in time slot seq DIV withEvents, with 900 s
        // per slot. For example, seq 19801 goes to vehicle index 1, slot 2, and starts 1800 s
        // after 2023-01-01. The CAST keeps slot 0 minus 1 signed, and the end time always uses the
        // unshifted slot plus 60 s.
        step(c, "events", QStringLiteral(
            "INSERT INTO carevents (CarID, EventType, EventStartTime, EventEndTime, Downloaded, Uploaded, EventResult, "
            "EventDescription, UserID, Ugt, Upt, Ug5, Up5, Motor) SELECT %1 + seq % %2, "
            "ELT(1 + seq % 5, 'F', 'O', 'S', 'N', 'G'), "
            "'2023-01-01' + INTERVAL (CAST(seq DIV %2 AS SIGNED) - IF(seq % 97 = 0, 1, 0)) * 900 SECOND, "
            "'2023-01-01' + INTERVAL (seq DIV %2) * 900 + 60 SECOND, seq % 5000, seq % 3000, "
            "IF(seq % 11 = 0, 224 + seq % 22, 0), CONCAT('Događaj ', seq), seq % 21, "
            "12 + (seq % 30) / 10, 12.2 + (seq % 20) / 10, 12.1, 12.3 + (seq % 25) / 10, IF(seq % 2 = 0, 'Y', 'N') "
            "FROM seq_%3_to_%4").arg(FirstCarID).arg(withEvents).arg(from).arg(to));
    }
    // Pending files on 99 % of the vehicles, a few queued in the same second.
    const int withFiles = std::max(1, s.cars - s.cars / 100);
    // Slots are 600 s apart from 2024-01-01, and every 89th file moves back into the slot before
    // it. Warehouse and description both use index seq % 4, so each warehouse ID always comes with
    // the same kind of description. The stored body is always 256 bytes, whatever FileSize says.
    step(c, "pending files", QStringLiteral(
        "INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, WareHouseID, FileSize, TransactionID, "
        "FileBody, FileDescription, UserID) SELECT %1 + seq % %2, "
        "'2024-01-01' + INTERVAL CAST(seq DIV %2 AS SIGNED) * 600 - IF(seq % 89 = 0, 600, 0) SECOND, 'S', 'N', "
        "ELT(1 + seq % 4, 32768, 33024, 33280, 33536), 256 + seq % 70000, 0, REPEAT('b', 256), "
        "ELT(1 + seq % 4, CONCAT('Firmware: fw', seq, '.bin'), 'Config', CONCAT('Boot-loader: bl', seq, '.bin'), "
        "CONCAT('Zone: Zona ', seq)), seq % 21 FROM seq_1_to_%3").arg(FirstCarID).arg(withFiles).arg(s.pendingFiles));
    // Processed files are spread over every vehicle, one per minute from 2023-06-01, each marked
    // as sent five minutes after it starts.
    if (s.doneFiles > 0)
        step(c, "processed files", QStringLiteral(
            "INSERT INTO carfiles (CarID, FileStart, FileSend, FileSendRec, IsFileSent, WareHouseID, FileSize, "
            "FileBody, FileDescription, UserID, CarrierType) SELECT %1 + seq % %2, "
            "'2023-06-01' + INTERVAL seq MINUTE, '2023-06-01' + INTERVAL seq + 5 MINUTE, 'S', 'Y', 33024, 256, "
            "REPEAT('c', 256), 'Config', seq % 21, 'G' FROM seq_1_to_%3").arg(FirstCarID).arg(s.cars).arg(s.doneFiles));
    // Received files start one per minute from 2023-03-01, marked 'R', each with a 512-byte body.
    if (s.receivedFiles > 0)
        step(c, "received files", QStringLiteral(
            "INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, WareHouseID, FileSize, FileBody, "
            "FileDescription, UserID) SELECT %1 + seq % %2, '2023-03-01' + INTERVAL seq MINUTE, 'R', 'N', 0, 512, "
            "REPEAT('r', 512), 'Received', 0 FROM seq_1_to_%3").arg(FirstCarID).arg(s.cars).arg(s.receivedFiles));
    // Statistics are refreshed after the bulk load and before the signature row is written.
    step(c, "statistics", QStringLiteral("ANALYZE TABLE cars, carevents, carfiles"));
    exec(c, QStringLiteral("INSERT INTO bench_generated (Name, Size) VALUES ('large', '%1')").arg(sig(s)));
}

std::unique_ptr<TZConnection> connectLargeInstallation(const QString &database, const LargeInstallation &size)
{
    auto c = connect(database, false);
    if (hasLargeInstallation(c.get(), size))
        return c;
    c = connect(database, true);
    generateLargeInstallation(c.get(), size);
    return c;
}

} // namespace bench
