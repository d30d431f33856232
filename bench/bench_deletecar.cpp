// Deleting one vehicle with 200 000 positions and 20 000 events (and a few rows in every
// other per-vehicle table, beside another vehicle's rows): DeleteCarRows, one transaction
// on a connection of its own, against the same 29 DELETE statements sent bare through the
// MariaDB C API with autocommit. The data is made again before every run; best of 3 each,
// interleaved. The last line is "ratio <ours / bare>".
#include "benchdb.h"
#include "db/omxcConnectionCopy.h"
#include "vehicles/omxcCarEdit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <mysql.h>

namespace {

// Only kCar is deleted in each round. kOther gets rows in move and carevents only, so the deletes
// have to pick one vehicle's rows out of tables that also hold another vehicle's rows.
const int kCar = 1000100;
const int kOther = 1000200;
const int kPositions = 200000;
const int kEvents = 20000;
// Each table in CarDeleteTables other than cars, move and carevents gets this many rows for kCar,
// so 5 rows per table.
const int kOtherRows = 5;

// Empties the vehicle's rows and makes them again; the other vehicle's rows stay.
void fill(TZConnection *c)
{
    // Clears whatever is left of kCar from an earlier round or run, so the counts start from zero
    // and the inserts below give exactly the stated row counts.
    for (const QString &t : CarDeleteTables())
        bench::exec(c, QStringLiteral("DELETE FROM %1 WHERE CarID=%2").arg(t).arg(kCar));
    bench::exec(c, QStringLiteral("INSERT INTO cars SET CarID=%1, CarName='Bench', CarConfig=REPEAT(CHAR(0), 256)")
                       .arg(kCar));
    // seq runs from 1 to kPositions through the MariaDB sequence table. That gives one position
    // per second, an X that grows by a millionth per row, and a speed cycling through 0..899 (seq
    // 901 gives speed 1).
    bench::exec(c, QStringLiteral("INSERT INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed) SELECT %1, "
                                  "'2020-01-01' + INTERVAL seq SECOND, 15.9 + seq / 1e6, 45.8, seq MOD 900 "
                                  "FROM seq_1_to_%2")
                       .arg(kCar)
                       .arg(kPositions));
    // One event per minute, each lasting 30 seconds, so 20 000 events span about 14 days.
    bench::exec(c, QStringLiteral("INSERT INTO carevents (CarID, EventType, EventStartTime, EventEndTime, EventResult, "
                                  "Ugt, Upt, Ug5, Up5, Status) SELECT %1, 'O', '2020-01-01' + INTERVAL seq MINUTE, "
                                  "'2020-01-01' + INTERVAL seq MINUTE + INTERVAL 30 SECOND, 0, 12.5, 12.4, 12.3, 12.2, "
                                  "REPEAT('x', 49) FROM seq_1_to_%2")
                       .arg(kCar)
                       .arg(kEvents));
    // These rows carry only CarID, so every remaining table must accept an insert with its other
    // columns left out.
    for (const QString &t : CarDeleteTables()) {
        if (t == QLatin1String("cars") || t == QLatin1String("move") || t == QLatin1String("carevents"))
            continue;
        bench::exec(c, QStringLiteral("INSERT INTO %1 (CarID) SELECT %2 FROM seq_1_to_%3").arg(t).arg(kCar).arg(kOtherRows));
    }
}

// Skips the refill when kOther already has exactly kPositions positions, so a reused database
// keeps its neighbour rows; the event count is not checked.
void fillOther(TZConnection *c)
{
    if (bench::value(c, QStringLiteral("SELECT COUNT(*) FROM move WHERE CarID=%1").arg(kOther)).toInt() == kPositions)
        return;
    bench::exec(c, QStringLiteral("DELETE FROM move WHERE CarID=%1").arg(kOther));
    bench::exec(c, QStringLiteral("DELETE FROM carevents WHERE CarID=%1").arg(kOther));
    bench::exec(c, QStringLiteral("INSERT INTO move (CarID, MoveTime) SELECT %1, '2020-01-01' + INTERVAL seq SECOND "
                                  "FROM seq_1_to_%2")
                       .arg(kOther)
                       .arg(kPositions));
    bench::exec(c, QStringLiteral("INSERT INTO carevents (CarID, EventStartTime) SELECT %1, '2020-01-01' + INTERVAL "
                                  "seq MINUTE FROM seq_1_to_%2")
                       .arg(kOther)
                       .arg(kEvents));
}

double ours(const TZConnection &source)
{
    // A fresh connection copied from the source, connected before the timer starts, so only
    // DeleteCarRows is timed.
    auto c = NewConnectionLike(source);
    c->Connect();
    QElapsedTimer t;
    t.start();
    const TCarDeleteResult r = DeleteCarRows(c.get(), kCar);
    const double s = bench::seconds(t);
    // A failed delete ends the run with exit code 1, so no ratio is printed from a partial delete.
    if (!r.Ok) {
        std::fprintf(stderr, "DeleteCarRows failed: %s\n", qPrintable(r.ErrorText));
        std::exit(1);
    }
    return s;
}

double bare(const TZConnection &source)
{
    MYSQL *my = mysql_init(nullptr);
    const QByteArray user = source.User.toUtf8(), pass = source.Password.toUtf8(), db = source.Database.toUtf8(),
                     sock = source.Socket.toUtf8(), host = source.HostName.toUtf8();
    // Uses the socket when source.Socket is non-empty, otherwise the host name and port.
    if (!mysql_real_connect(my, sock.isEmpty() ? host.constData() : nullptr, user.constData(), pass.constData(),
                            db.constData(), unsigned(source.Port), sock.isEmpty() ? nullptr : sock.constData(), 0)) {
        std::fprintf(stderr, "bare connect failed: %s\n", mysql_error(my));
        std::exit(1);
    }
    // The statements are built before the timer starts, so only the round trips to the server are
    // measured; each one commits on its own.
    QList<QByteArray> statements;
    for (const QString &t : CarDeleteTables())
        statements << QStringLiteral("DELETE FROM %1 WHERE CarID=\"%2\"").arg(t).arg(kCar).toUtf8();
    QElapsedTimer t;
    t.start();
    for (const QByteArray &sql : statements) {
        if (mysql_query(my, sql.constData()) != 0) {
            std::fprintf(stderr, "bare delete failed: %s\n", mysql_error(my));
            std::exit(1);
        }
    }
    const double s = bench::seconds(t);
    mysql_close(my);
    return s;
}

// After each timed delete, every table must report "0" rows for kCar; any leftover stops the
// benchmark, so an incomplete delete can never show the better time.
void checkGone(TZConnection *c)
{
    for (const QString &t : CarDeleteTables()) {
        if (bench::value(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CarID=%2").arg(t).arg(kCar)) != "0") {
            std::fprintf(stderr, "rows of %s left\n", qPrintable(t));
            std::exit(1);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto c = bench::connect(QStringLiteral("m4bench_deletecar"), false);
    fillOther(c.get());
    // The "other tables" count is the list size minus the three tables filled separately: cars,
    // move and carevents.
    std::printf("vehicle %d: %d positions, %d events, %d rows in each of the other %lld tables; "
                "vehicle %d beside it with %d positions\n",
                kCar, kPositions, kEvents, kOtherRows, qlonglong(CarDeleteTables().size() - 3), kOther, kPositions);
    // Starts at 1e99 so the first round's times always replace it.
    double bestOurs = 1e99, bestBare = 1e99;
    for (int round = 0; round < 3; ++round) {
        // A refill is needed before each timed delete because the delete empties kCar. Running
        // ours and bare back to back within one round lets a slow spell on the machine hit both
        // alike.
        fill(c.get());
        const double o = ours(*c);
        checkGone(c.get());
        fill(c.get());
        const double b = bare(*c);
        checkGone(c.get());
        std::printf("  round %d: ours %.3f s, bare %.3f s\n", round + 1, o, b);
        bestOurs = qMin(bestOurs, o);
        bestBare = qMin(bestBare, b);
    }
    std::printf("DeleteCarRows (one transaction): %.3f s\n", bestOurs);
    std::printf("bare C API (autocommit):         %.3f s\n", bestBare);
    // Above 1 means DeleteCarRows was slower than the bare statements; for example, 0.60 s / 0.40
    // s prints 1.50.
    std::printf("ratio %.2f\n", bestOurs / bestBare);
    return 0;
}
