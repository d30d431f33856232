/*
 * Builds or reuses a benchmark database of vehicles, drivers and driver-key registrations.
 * connectDriverRegistrations first connects without dropping anything, and hasData checks whether
 * bench_generated holds a signature matching the requested sizes and the current schema. Only on a
 * mismatch does it reconnect with a fresh database and run generate. generate empties the tables,
 * fills each with one timed INSERT ... SELECT over a seq table and writes the signature last, so
 * an interrupted run is done again next time.
 */
#include "driverregistrations.h"

#include "benchdb.h"
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace bench {

namespace {

// Joins the three sizes with the first 12 hex digits of the schema's MD5, as in
// "10000/5000/5000000/" followed by those digits; changing a size or the schema gives a different
// string.
QString sig(const DriverRegistrations &s)
{
    QFile schema(QStringLiteral(M4_SOURCE_DIR "/db/schema.sql"));
    schema.open(QIODevice::ReadOnly);
    const QByteArray hash = QCryptographicHash::hash(schema.readAll(), QCryptographicHash::Md5).toHex().left(12);
    return QStringLiteral("%1/%2/%3/%4").arg(s.cars).arg(s.drivers).arg(s.registrations).arg(QString::fromLatin1(hash));
}

void step(TZConnection *c, const char *what, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    exec(c, sql);
    std::printf("generate: %-28s %7.1f s\n", what, seconds(t));
    std::fflush(stdout);
}

// The key of driver number d (0-based): every third near 2^62, every third with the top
// bit set, the rest small.
QString keyOf(const QString &d)
{
    // The text d is pasted in as written, either "seq" or the driver expression, and the CAST to
    // SIGNED lets -1 - d * 1234567 go below zero.
    const QString n = QStringLiteral("CAST(%1 AS SIGNED)").arg(d);
    return QStringLiteral("CASE %1 % 3 WHEN 0 THEN 4611686018427387904 + %1 WHEN 1 THEN -1 - %1 * 1234567 "
                          "ELSE 4096 + %1 END")
        .arg(n);
}

// Encodes a 90 by 100 picture of two ellipses as a JPEG at quality 90; generate stores it on every
// even-numbered driver.
QByteArray photo()
{
    QImage image(90, 100, QImage::Format_RGB888);
    image.fill(QColor(225, 225, 215));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 80, 160));
    p.drawEllipse(QRectF(10, 65, 70, 60));
    p.setBrush(QColor(230, 190, 160));
    p.drawEllipse(QRectF(25, 15, 40, 50));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

bool hasData(TZConnection *c, const DriverRegistrations &size)
{
    return value(c, QStringLiteral("SHOW TABLES LIKE 'bench_generated'")) == QLatin1String("bench_generated")
        && value(c, QStringLiteral("SELECT Size FROM bench_generated WHERE Name='registrations'")) == sig(size);
}

void generate(TZConnection *c, const DriverRegistrations &s)
{
    // The old signature row is deleted before any table changes, so a run that stops partway
    // leaves nothing for hasData to match.
    exec(c, QStringLiteral("CREATE TABLE IF NOT EXISTS bench_generated (Name VARCHAR(32) PRIMARY KEY, Size VARCHAR(255))"));
    exec(c, QStringLiteral("DELETE FROM bench_generated WHERE Name='registrations'"));
    for (const char *t : {"dbgroups", "cars", "drivers", "driverworkplace", "button"})
        exec(c, QStringLiteral("TRUNCATE TABLE %1").arg(QLatin1String(t)));
    step(c, "groups", QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) SELECT seq, "
                                     "IF(seq <= 50, 'C', 'D'), CONCAT('Grupa ', seq) FROM seq_1_to_70"));
    // Vehicle IDs start at FirstRegistrationCarID, and names count from 0 by subtracting it. Every
    // 25th vehicle gets group 0, and the rest get 1..50, which are the 'C' groups made just above.
    step(c, "vehicles", QStringLiteral(
        "INSERT INTO cars (CarID, CarName, CarDescription, CarGroupID) SELECT seq, CONCAT('Vozilo ', seq - %1), "
        "CONCAT('Opis\\r\\nvozila ', seq), IF(seq % 25 = 0, 0, 1 + seq % 50) FROM seq_%1_to_%2")
        .arg(FirstRegistrationCarID).arg(FirstRegistrationCarID + s.cars - 1));
    step(c, "work places", QStringLiteral("INSERT INTO driverworkplace SELECT seq, CONCAT('Radno mjesto ', seq) "
                                          "FROM seq_1_to_12"));
    // With 5000 drivers, 5000 - 100 = 4900 rows are made, numbered 0..4899. The keys of drivers
    // 4900..4999 still occur in registrations but match no driver row.
    const int withRows = s.drivers - s.drivers / 50;
    step(c, "drivers", QStringLiteral(
        "INSERT INTO drivers (DriverID, DriverName, DriverDesc, DriverGroupID, Button, WorkPlaceID, DriverActive) "
        "SELECT %1 + seq, CONCAT('Vozač ', seq), CONCAT('Opis vozača ', seq), IF(seq % 4 = 0, 0, 51 + seq % 19), "
        "%2, 1 + seq % 13, 'Y' FROM seq_0_to_%3")
        .arg(FirstDriverID).arg(keyOf(QStringLiteral("seq"))).arg(withRows - 1));
    step(c, "photos", QStringLiteral("UPDATE drivers SET DriverImage=\"%1\" WHERE DriverID % 2 = 0")
                          .arg(EscapeSQLBytes(photo())));
    // Vehicle v's j-th row (j = 0 .. n/cars - 1): log-in and log-out in pairs of one of the
    // vehicle's four keys; at the end some vehicles keep one, two or three keys logged in.
    const int perCar = s.registrations / s.cars;
    const QString car = QStringLiteral("(seq % %1)").arg(s.cars);
    const QString j = QStringLiteral("(seq DIV %1)").arg(s.cars);
    // Rows j form pairs, and each pair uses one of the vehicle's four drivers, car*3 .. car*3+3,
    // taken in turn. For car 2, rows 0 and 1 use driver 6, rows 2 and 3 use driver 7, and rows 8
    // and 9 use driver 6 again.
    const QString driver = QStringLiteral("((%1 * 3 + (%2 DIV 2) % 4) % %3)").arg(car, j).arg(s.drivers);
    // Even rows log in and odd rows log out. With 500 rows per vehicle, the odd rows 499, 497 and
    // 495 become log-ins for vehicles divisible by 3, 5 and 7. This leaves the vehicle's keys 1, 0
    // and 3 logged in.
    const QString login = QStringLiteral("IF(%2 % 2 = 0 OR (%2 = %3 - 1 AND %1 % 3 = 0) OR (%2 = %3 - 3 AND %1 % 5 = 0)"
                                         " OR (%2 = %3 - 5 AND %1 % 7 = 0), 'Y', 'N')")
                              .arg(car, j).arg(perCar);
    // Ten months: 304 days over the vehicle's rows, vehicles a few seconds apart.
    const qint64 stepSeconds = qint64(304) * 86400 / perCar;
    // Inserts in batches of 500000 seq values, with both ends included. Because seq starts at 0,
    // car runs over 0..cars-1 and j over 0..perCar-1.
    for (int from = 0; from < s.registrations; from += 500000) {
        const int to = std::min(s.registrations, from + 500000) - 1;
        step(c, "registrations", QStringLiteral(
            "INSERT INTO button (CarID, ButtonTime, Button, ButtonLogin) SELECT %1 + %2, "
            "'2024-01-01' + INTERVAL (%3 * %4 + %2 * 5) SECOND, %5, %6 FROM seq_%7_to_%8")
            .arg(FirstRegistrationCarID).arg(car).arg(j).arg(stepSeconds).arg(keyOf(driver), login).arg(from).arg(to));
    }
    step(c, "statistics", QStringLiteral("ANALYZE TABLE cars, drivers, button"));
    exec(c, QStringLiteral("INSERT INTO bench_generated (Name, Size) VALUES ('registrations', '%1')").arg(sig(s)));
}

} // namespace

std::unique_ptr<TZConnection> connectDriverRegistrations(const QString &database, const DriverRegistrations &size)
{
    auto c = connect(database, false);
    if (hasData(c.get(), size))
        return c;
    c = connect(database, true);
    generate(c.get(), size);
    return c;
}

} // namespace bench
