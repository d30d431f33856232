// Loading 100 000 user events into the grouped, sorted grid with summaries, against
// reading the same rows from the database. The server comes from M4_BENCH_SOCKET (or
// M4_BENCH_HOST/M4_BENCH_PORT, user root); the benchmark makes its own database.
#include "db/omxcDirQuery.h"
#include "logs/vsk45UserEvents.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTreeView>
#include <cstdio>
#include <vector>

namespace {

// One event as readOnly converts it. The fill timing later reuses these records, so it puts values
// into the grid without touching the database.
struct Row {
    int userID, connectionID;
    QString userName, application, host;
    TDateTime login, logout;
};

// Splits schema.sql into statements at lines ending in ';', skipping blank lines and lines
// starting with '--'. The final semicolon is chopped off before ExecSQL. A ';' in the middle of a
// line does not end a statement.
void runSchema(TZConnection *c)
{
    QFile f(QStringLiteral(M4_SOURCE_DIR "/db/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("db/schema.sql not found");
    QString current;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            TOMXDirQuery q(c);
            q.SQL = current.trimmed().chopped(1);
            q.ExecSQL();
            current.clear();
        }
    }
}

void fill(TZConnection *c, int rows, TDateTime day)
{
    // A fixed seed makes every run insert the same rows.
    QRandomGenerator rnd(4242);
    const QStringList apps = {"Marivel 4 Administrator", "Marivel 4 Dispatcher", "Marivel 4 Map", "Reports"};
    // Inserts 200 users whose names carry a zero-padded number; u = 7 gives user007.
    for (int u = 1; u <= 200; ++u)
        ExecuteSQL(c, QStringLiteral("INSERT INTO users SET UserID=%1, UserName=\"user%2\"").arg(u).arg(u, 3, 10, QChar('0')));
    QString sql;
    for (int i = 0; i < rows; ++i) {
        // Logins fall within the day's first 86 000 seconds. Logouts come up to 20 000 s later, so
        // they can cross midnight, and roughly one row in ten gets a NULL logout.
        const int login = rnd.bounded(86000);
        const TDateTime in = day.addSeconds(login);
        const QString out = rnd.bounded(10) == 0 ? QStringLiteral("NULL")
                                                  : "\"" + DateTimeToSQL(in.addSeconds(rnd.bounded(20000))) + "\"";
        sql += (sql.isEmpty() ? QString() : QStringLiteral(","))
               + QStringLiteral("(%1,%2,\"%3\",%4,\"%5\",\"ws%6\")")
                     .arg(1 + rnd.bounded(200))
                     .arg(100000 + i)
                     .arg(DateTimeToSQL(in), out, apps[rnd.bounded(apps.size())])
                     .arg(rnd.bounded(50));
        // Sends one multi-row INSERT every 2000 rows and one at the end. For 100 000 rows that is
        // 50 statements; for 2500 rows it is two, at 2000 and at 2500.
        if ((i + 1) % 2000 == 0 || i + 1 == rows) {
            TOMXDirQuery q(c);
            q.SQL = "INSERT INTO userevents (UserID,ConnectionID,UserLogin,UserLogout,UserApplication,UserHost) VALUES " + sql;
            q.ExecSQL();
            sql.clear();
        }
    }
}

// The same statement and conversions as the window, into plain records.
double readOnly(TZConnection *c, TDateTime day, std::vector<Row> &out)
{
    QElapsedTimer t;
    t.start();
    out.clear();
    TOMXDirQuery q(c);
    q.SQL = QStringLiteral("SELECT A.*, B.UserName FROM userevents AS A LEFT JOIN users AS B ON A.UserID=B.UserID WHERE ")
            + PeriodCondition(QStringLiteral("A.UserLogin"), day, day)
            + QStringLiteral(" ORDER BY A.UserID,A.UserLogin DESC");
    q.Open();
    out.reserve(q.RecordCount);
    for (int i = 0; i < q.RecordCount; ++i) {
        Row r;
        r.userID = StrToIntDef(q.FieldByName(QStringLiteral("UserID")), 0);
        r.userName = q.FieldByName(QStringLiteral("UserName"));
        r.login = SQLToDateTime(q.FieldByName(QStringLiteral("UserLogin")));
        r.logout = SQLToDateTime(q.FieldByName(QStringLiteral("UserLogout")));
        r.application = q.FieldByName(QStringLiteral("UserApplication"));
        r.host = q.FieldByName(QStringLiteral("UserHost"));
        r.connectionID = StrToIntDef(q.FieldByName(QStringLiteral("ConnectionID")), 0);
        out.push_back(std::move(r));
        q.Next();
    }
    // Returns milliseconds, including the conversions into Row.
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A positive M4_BENCH_ROWS overrides the default of 100 000.
    const int rows = qEnvironmentVariableIntValue("M4_BENCH_ROWS") > 0 ? qEnvironmentVariableIntValue("M4_BENCH_ROWS")
                                                                        : 100000;
    TZConnection conn;
    conn.Socket = qEnvironmentVariable("M4_BENCH_SOCKET");
    conn.HostName = qEnvironmentVariable("M4_BENCH_HOST", QStringLiteral("127.0.0.1"));
    // An unset or zero M4_BENCH_PORT falls back to 3306.
    conn.Port = qEnvironmentVariableIntValue("M4_BENCH_PORT") ? qEnvironmentVariableIntValue("M4_BENCH_PORT") : 3306;
    conn.User = QStringLiteral("root");
    try {
        conn.Connect();
    } catch (const EDatabaseError &e) {
        std::fprintf(stderr, "bench_grid: no database server (M4_BENCH_SOCKET): %s\n", e.what());
        return 2;
    }
    // The process ID in the name keeps concurrent runs apart. The database is dropped after the
    // try block, also when a database error set status to 1.
    const QString db = QStringLiteral("m4bench_grid_%1").arg(QCoreApplication::applicationPid());
    ExecuteSQL(&conn, QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(db));
    ExecuteSQL(&conn, QStringLiteral("USE `%1`").arg(db));
    conn.Database = db;
    const TDateTime day = TDateTime::fromDate(2024, 5, 14);
    int status = 0;
    try {
        runSchema(&conn);
        fill(&conn, rows, day);

        std::vector<Row> plain;
        double readMs = 1e300;
        // Best of three; plain keeps the rows of the last read for the fill timing and the row
        // check.
        for (int i = 0; i < 3; ++i)
            readMs = std::min(readMs, readOnly(&conn, day, plain));

        TfrmUserEvents w;
        w.setConnection(&conn);
        w.setPeriod(day, day);
        w.acUpdatePeriodExecute();
        w.resize(1280, 900);
        w.show();        // loads once (FormShow)
        QCoreApplication::processEvents();
        double gridMs = 1e300;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            w.acRefreshExecute();
            // grab forces a paint, so each timing includes the first paint of the reloaded grid.
            w.findChild<TGridView *>(QStringLiteral("cxEventView"))->grab();          // first paint of the loaded grid
            gridMs = std::min(gridMs, t.nsecsElapsed() / 1e6);
        }
        // The grid's visible record count must equal the number of rows read directly, otherwise
        // the run aborts with both counts.
        if (w.findChild<TGridView *>(QStringLiteral("cxEventView"))->model()->visibleRecordCount() != int(plain.size()))
            qFatal("grid holds %d rows, the database gave %d", w.findChild<TGridView *>(QStringLiteral("cxEventView"))->model()->visibleRecordCount(),
                   int(plain.size()));
        // The grid's own share: the rows already read, put into the grid.
        double fillMs = 1e300;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            TGridModel *m = w.findChild<TGridView *>(QStringLiteral("cxEventView"))->model();
            m->beginUpdate();
            // Empties the model inside beginUpdate/endUpdate, so each of the three passes fills
            // from scratch.
            m->setRecordCount(0);
            for (const Row &row : plain) {
                const int r = m->appendRecord();
                m->setValue(r, w.cxEventViewUserID, row.userID);
                m->setValue(r, w.cxEventViewUser, row.userName);
                m->setValue(r, w.cxEventViewStart, row.login);
                // A NULL logout reads as a zero date; those rows leave end and duration unset.
                if (!row.logout.isZero()) {
                    m->setValue(r, w.cxEventViewEnd, row.logout);
                    m->setValue(r, w.cxEventViewDuration, QVariant((row.logout - row.login).days()));
                }
                m->setValue(r, w.cxEventViewApplication, row.application);
                m->setValue(r, w.cxEventViewHost, row.host);
                m->setValue(r, w.cxEventViewConnectionID, row.connectionID);
            }
            m->endUpdate();
            w.findChild<TGridView *>(QStringLiteral("cxEventView"))->expandAll();
            w.findChild<TGridView *>(QStringLiteral("cxEventView"))->grab();
            fillMs = std::min(fillMs, t.nsecsElapsed() / 1e6);
        }
        // Scrolling: paints at several positions cost only the visible rows.
        QScrollBar *bar = w.findChild<TGridView *>(QStringLiteral("cxEventView"))->treeView()->verticalScrollBar();
        QElapsedTimer t;
        t.start();
        const int steps = 20;
        for (int i = 0; i < steps; ++i) {
            // Spreads the positions evenly from the top to the maximum. With a maximum of 1900, i
            // = 0 gives 0, i = 1 gives 100 and i = 19 gives 1900.
            bar->setValue(bar->maximum() * i / (steps - 1));
            w.findChild<TGridView *>(QStringLiteral("cxEventView"))->treeView()->viewport()->grab();
        }
        // The average cost of one scroll position.
        const double scrollMs = t.nsecsElapsed() / 1e6 / steps;

        std::printf("rows %d (groups %d)\n", int(plain.size()), w.findChild<TGridView *>(QStringLiteral("cxEventView"))->model()->rowCount());
        std::printf("read from database: %.1f ms\n", readMs);
        std::printf("load into grid (read, fill, group, sort, summaries, expand, first paint): %.1f ms\n", gridMs);
        std::printf("  of which grid work on rows already read: %.1f ms\n", fillMs);
        std::printf("paint after scrolling: %.2f ms per position\n", scrollMs);
        // Grid load time over plain read time; for example, 300 ms / 100 ms prints 3.00.
        std::printf("ratio %.2f\n", gridMs / readMs);
    } catch (const EDatabaseError &e) {
        std::fprintf(stderr, "bench_grid: %s\n", e.what());
        status = 1;
    }
    ExecuteSQL(&conn, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(db));
    return status;
}
