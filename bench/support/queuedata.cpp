/*
 * Builds the file-queue benchmark data: users, vehicles, a year of carfiles rows, zone groups,
 * zones and zone points. Each set is inserted by one INSERT ... SELECT over a sequence table,
 * through step, which times it. generate writes the signature from sig under 'queues' in
 * bench_generated as its last act, and hasQueueInstallation compares against it.
 * connectQueueInstallation first opens the database as it is. Only when the signature is absent or
 * different does it reopen with true and generate everything.
 */
#include "queuedata.h"

#include "benchdb.h"
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace bench {

namespace {

QString sig(const QueueInstallation &s)
{
    // The schema file's MD5, cut to 12 hex digits, is part of the signature, so editing the schema
    // forces a rebuild just as changing a size does.
    QFile schema(QStringLiteral(M4_SOURCE_DIR "/db/schema.sql"));
    schema.open(QIODevice::ReadOnly);
    // The "q1" prefix and the five sizes come first; any difference in them or in the hash makes
    // the marker mismatch.
    const QByteArray hash = QCryptographicHash::hash(schema.readAll(), QCryptographicHash::Md5).toHex().left(12);
    return QStringLiteral("q1/%1/%2/%3/%4/%5/%6").arg(s.cars).arg(s.files).arg(s.zoneGroups).arg(s.zones)
        .arg(s.pointsPerZone).arg(QString::fromLatin1(hash));
}

void step(TZConnection *c, const char *what, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    exec(c, sql);
    std::printf("generate: %-28s %7.1f s\n", what, seconds(t));
    std::fflush(stdout);
}

bool hasQueueInstallation(TZConnection *c, const QueueInstallation &size)
{
    return value(c, QStringLiteral("SHOW TABLES LIKE 'bench_generated'")) == QLatin1String("bench_generated")
        && value(c, QStringLiteral("SELECT Size FROM bench_generated WHERE Name='queues'")) == sig(size);
}

void generate(TZConnection *c, const QueueInstallation &s)
{
    exec(c, QStringLiteral("CREATE TABLE IF NOT EXISTS bench_generated (Name VARCHAR(32) PRIMARY KEY, Size VARCHAR(255))"));
    step(c, "users", QStringLiteral(
        "INSERT INTO users (UserID, UserName, IsAdmin) SELECT seq, CONCAT('korisnik', seq), 'N' FROM seq_1_to_20"));
    // IDs start at FirstQueueCarID and names at 0: 2000 vehicles are 1000000 .. 1001999, named
    // from 'Vozilo 0'.
    step(c, "vehicles", QStringLiteral(
        "INSERT INTO cars (CarID, CarName, CarGroupID) SELECT seq, CONCAT('Vozilo ', seq - %1), 0 "
        "FROM seq_%1_to_%2").arg(FirstQueueCarID).arg(FirstQueueCarID + s.cars - 1));
    // A year of traffic, a row every two minutes or so. Of ten rows four are configurations
    // (256 bytes), two zones (8 bytes a point, 3 to 100 points), one firmware and one
    // boot-loader (1 to 4 KB), two received files (0.5 to 2 KB, every fifth a route).
    // Outgoing rows are processed a few minutes later, except every 50th (pending) and
    // every 77th (cancelled). The body is exactly FileSize bytes.
    const int spacing = std::max(1, int(365LL * 86400 / std::max(1, s.files)) - 1);
    // With 270000 files, spacing is 31536000 / 270000 = 116, minus 1 = 115 s; the outer max keeps
    // it at least 1. Cancelled excludes pending, so a row is never both. Seq 50 is a pending
    // outgoing config: FileSend NULL, IsFileSent and CarrierType 'N'. Seq 77 is a cancelled
    // boot-loader of 1101 bytes, 'Boot-loader: bl5.bin;Canceled', CarrierType 'C'.
    step(c, "file queue", QStringLiteral(
        "INSERT INTO carfiles (CarID, FileStart, FileSend, FileSendRec, IsFileSent, WareHouseID, FileSize, "
        "TransactionID, FileBody, FileDescription, UserID, CarrierType) "
        "SELECT %1 + seq % %2, Start, "
        "IF(Rec = 'R' OR Pending OR Cancelled, NULL, Start + INTERVAL 1 + seq % 30 MINUTE), Rec, "
        "IF(Rec = 'S' AND Pending, 'N', 'Y'), Kind, Size, 0, "
        "LEFT(REPEAT(CHAR(seq % 256, (seq * 7) % 256, (seq * 13) % 256, 10), CEIL(Size / 4)), Size), "
        "CONCAT(CASE Kind WHEN 33024 THEN 'Config' WHEN 33536 THEN CONCAT('Zone: Zona ', seq % 5000) "
        "WHEN 32768 THEN CONCAT('Firmware: fw', seq % 40, '.bin') WHEN 33280 THEN CONCAT('Boot-loader: bl', seq % 9, '.bin') "
        "ELSE CONCAT('Primljeno ', seq) END, IF(Cancelled, ';Canceled', '')), "
        "seq % 21, IF(Rec = 'S' AND Pending, 'N', ELT(1 + seq % 3, 'G', 'G', 'C')) "
        "FROM (SELECT seq, '2023-01-01' + INTERVAL seq * %3 SECOND AS Start, "
        "IF(seq % 10 >= 8, 'R', 'S') AS Rec, seq % 50 = 0 AS Pending, seq % 77 = 0 AND seq % 50 <> 0 AS Cancelled, "
        "ELT(1 + seq % 10, 33024, 33024, 33024, 33024, 33536, 33536, 32768, 33280, IF(seq % 5 = 0, 16384, 0), 0) AS Kind, "
        "ELT(1 + seq % 10, 256, 256, 256, 256, 8 * (3 + seq % 98), 8 * (3 + seq % 98), 1024 + seq % 3072, "
        "1024 + seq % 3072, 512 + seq % 1536, 512 + seq % 1536) AS Size FROM seq_1_to_%4) AS s")
        .arg(FirstQueueCarID).arg(s.cars).arg(spacing).arg(s.files));
    // Group IDs 5001 .. 5000 + zoneGroups, the range the zone statement draws from.
    step(c, "zone groups", QStringLiteral(
        "INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) SELECT 5000 + seq, 'A', CONCAT('Grupa zona ', seq) "
        "FROM seq_1_to_%1").arg(s.zoneGroups));
    // Every 20th zone gets group 0 and the others 5001 + seq % zoneGroups, so each lies in an
    // inserted group. The colour is reduced modulo 2^24.
    step(c, "zones", QStringLiteral(
        "INSERT INTO zones (ZoneID, ZoneGroupID, ZoneName, ZoneColor) SELECT seq, "
        "IF(seq % 20 = 0, 0, 5001 + seq % %1), CONCAT('Zona ', seq), seq * 2654435 % 16777216 FROM seq_1_to_%2")
        .arg(s.zoneGroups).arg(s.zones));
    // Polygons around points of a grid over the country, as the map stores them.
    step(c, "zone points", QStringLiteral(
        "INSERT INTO zonepoints (ZoneID, PointOrder, PointX, PointY) SELECT Zone, Pt, "
        "13.5 + (Zone % 100) * 0.05 + 0.004 * (1 + Zone % 3) * COS(2 * PI() * Pt / %1), "
        "42.4 + (Zone DIV 100) * 0.05 + 0.003 * (1 + Zone % 5) * SIN(2 * PI() * Pt / %1) "
        "FROM (SELECT 1 + (seq - 1) DIV %1 AS Zone, (seq - 1) % %1 AS Pt FROM seq_1_to_%2) AS s")
        .arg(s.pointsPerZone).arg(s.zones * s.pointsPerZone));
    step(c, "statistics", QStringLiteral("ANALYZE TABLE cars, carfiles, zones, zonepoints, dbgroups"));
    // The new signature appears only after every insert has run, so a run cut short never looks
    // complete.
    exec(c, QStringLiteral("DELETE FROM bench_generated WHERE Name='queues'"));
    exec(c, QStringLiteral("INSERT INTO bench_generated (Name, Size) VALUES ('queues', '%1')").arg(sig(s)));
}

} // namespace

std::unique_ptr<TZConnection> connectQueueInstallation(const QString &database, const QueueInstallation &size)
{
    // A database that already matches is reused as opened; only a mismatch leads to the reopen
    // with true and the generation.
    auto c = connect(database, false);
    if (hasQueueInstallation(c.get(), size))
        return c;
    c = connect(database, true);
    generate(c.get(), size);
    return c;
}

} // namespace bench
