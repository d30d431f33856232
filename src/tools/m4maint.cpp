// m4maint: the console's maintenance from the command line, reading "veskdb.ini" from
// the data folder.
//   m4maint repair gps|motor --from YYYY-MM-DD --to YYYY-MM-DD [--test]
//   m4maint backup [--store DIR]
//   m4maint backups [--store DIR]
#include "base/omxcCommandLine.h"
#include "db/omxcDirQuery.h"
#include "m4version.h"
#include "maint/omxcBackup.h"
#include "maint/omxcRepair.h"
#include "settings/DBSettings.h"
#include "settings/DataDir.h"
#include "settings/ZCrypt.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

const char kUsageLine[] = "usage: m4maint repair gps|motor --from YYYY-MM-DD --to YYYY-MM-DD [--test]\n";
const char kBackupUsageLine[] = "usage: m4maint backup|backups [--store DIR]\n";

const char kHelp[] =
    "usage: m4maint repair gps|motor --from YYYY-MM-DD --to YYYY-MM-DD [--test]\n"
    "       m4maint backup [--store DIR]\n"
    "       m4maint backups [--store DIR]\n"
    "       m4maint --help | --version\n"
    "\n"
    "repair gps    removes the stored positions that imply a speed above 65 m/s (the first\n"
    "              and the last position of a vehicle in the period stay)\n"
    "repair motor  inserts the engine-on records missing where a vehicle drove off\n"
    "Every vehicle is repaired from the first day up to and including the last. The lines\n"
    "the console's Maintain window shows are printed; without --test they are also appended\n"
    "to veskmaintain.log in the data folder. --test changes nothing and writes no log.\n"
    "\n"
    "backup        dumps the database into the next free backupNNNNNNN.bkp (bzip2) of the\n"
    "              backup folder and prints its path; a failed or interrupted dump leaves\n"
    "              no file\n"
    "backups       lists the backup files, newest first: name, date and time, size in bytes\n"
    "--store DIR   the backup folder; without it the one the console's backup window uses\n"
    "              (StorePath of veskbackup.ini, by default the data folder's backup/)\n"
    "The dump program is DumpProgram of veskbackup.ini, or mariadb-dump or mysqldump on PATH.\n"
    "\n"
    "The connection comes from veskdb.ini in the data folder (MARIVEL4_DATA_DIR, or Marivel4\n"
    "under the user's data location). Interrupting the program (Ctrl+C) cancels the repair\n"
    "after the position being tested; what was stored before stays.\n"
    "Exit status 0 on success, 1 when the repair or the backup failed or was cancelled,\n"
    "2 on a usage error.\n";

TOMXRepair *g_running = nullptr;
std::atomic_bool g_backupCancel{false};

extern "C" void interrupted(int)
{
    if (g_running)
        g_running->cancel();
    g_backupCancel = true;
}

void print(FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

int fail(int status, const QString &message)
{
    print(stderr, QStringLiteral("m4maint: ") + message);
    return status;
}

int usageError(const QString &message, const char *usage = kUsageLine)
{
    print(stderr, QStringLiteral("m4maint: ") + message);
    std::fputs(usage, stderr);
    return 2;
}

struct Arguments {
    QStringList positional;
    QString from, to;
    bool fromGiven = false, toGiven = false, test = false;
};

// Empty on success, otherwise what is wrong.
QString parseRepair(const QStringList &args, Arguments &a)
{
    struct Option { const char *name; QString *value; bool *given; };
    const Option options[] = {{"--from", &a.from, &a.fromGiven}, {"--to", &a.to, &a.toGiven}};
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--test")) {
            if (a.test)
                return QStringLiteral("--test given twice");
            a.test = true;
            continue;
        }
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            a.positional << arg;
            continue;
        }
        const Option *match = nullptr;
        QString value;
        bool inlineValue = false;
        for (const Option &o : options) {
            const QString name = QLatin1String(o.name);
            if (arg == name) {
                match = &o;
            } else if (arg.startsWith(name + QLatin1Char('='))) {
                match = &o;
                value = arg.mid(name.size() + 1);
                inlineValue = true;
            }
            if (match)
                break;
        }
        if (!match)
            return QStringLiteral("unknown option \"%1\"").arg(arg);
        if (*match->given)
            return QStringLiteral("%1 given twice").arg(QLatin1String(match->name));
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return QStringLiteral("%1 needs a value").arg(QLatin1String(match->name));
            value = args.at(++i);
        }
        *match->value = value;
        *match->given = true;
    }
    if (a.positional.size() < 2)
        return QStringLiteral("repair needs what to repair: gps or motor");
    if (a.positional.at(1) != QLatin1String("gps") && a.positional.at(1) != QLatin1String("motor"))
        return QStringLiteral("unknown repair \"%1\" (gps or motor)").arg(a.positional.at(1));
    if (a.positional.size() > 2)
        return QStringLiteral("unexpected argument \"%1\"").arg(a.positional.at(2));
    for (const Option &o : options)
        if (!*o.given)
            return QStringLiteral("%1 is missing").arg(QLatin1String(o.name));
    return {};
}


int repair(const Arguments &a)
{
    const std::optional<QDate> from = ParseDayArgument(a.from), to = ParseDayArgument(a.to);
    if (!from)
        return usageError(QStringLiteral("--from \"%1\" is not a day of the form YYYY-MM-DD").arg(a.from));
    if (!to)
        return usageError(QStringLiteral("--to \"%1\" is not a day of the form YYYY-MM-DD").arg(a.to));
    if (*from > *to)
        return usageError(QStringLiteral("--from %1 is after --to %2").arg(a.from, a.to));

    const QString dataDir = DataDirPath();
    TDBSettings settings;
    if (const QString error = ReadDBSettingsStrict(dataDir + QStringLiteral("/veskdb.ini"), settings); !error.isEmpty())
        return fail(1, error);
    TZConnection connection;
    ApplyDBSettings(settings, connection);
    try {
        connection.Connect();
    } catch (const EDatabaseError &e) {
        return fail(1, QStringLiteral("cannot connect to the database: ") + e.message());
    }
    QFile log(RepairLogPath(dataDir));
    if (!a.test) {
        QString error;
        if (!OpenRepairLog(log, &error))
            return fail(1, error);
    }

    TRepairOptions options;
    options.Pass = a.positional.at(1) == QLatin1String("gps") ? TRepairPass::GPSFix : TRepairPass::MotorFix;
    options.Start = TDateTime::fromDate(from->year(), from->month(), from->day());
    options.End = TDateTime::fromDate(to->year(), to->month(), to->day());
    options.TestMode = a.test;
    options.Log = a.test ? nullptr : &log;
    TOMXRepair pass(&connection);
    pass.onLine = [](const QString &line) { print(stdout, line); };
    g_running = &pass;
    std::signal(SIGINT, interrupted);
    std::signal(SIGTERM, interrupted);
    const TRepairResult result = pass.run(options);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    g_running = nullptr;
    if (log.isOpen())
        log.close();
    if (result.Failed)
        return fail(1, result.ErrorText);
    if (!result.LogErrorText.isEmpty())
        return fail(1, QStringLiteral("%1: cannot write: %2").arg(log.fileName(), result.LogErrorText));
    return result.Completed ? 0 : 1;
}

// The backup folder of --store DIR (args after the command), or the console's one.
QString parseStore(const QStringList &args, QString &store, QString &dataDirError)
{
    bool given = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        QString value;
        if (arg == QLatin1String("--store")) {
            if (i + 1 >= args.size())
                return QStringLiteral("--store needs a value");
            value = args.at(++i);
        } else if (arg.startsWith(QLatin1String("--store="))) {
            value = arg.mid(8);
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return QStringLiteral("unknown option \"%1\"").arg(arg);
        } else {
            return QStringLiteral("unexpected argument \"%1\"").arg(arg);
        }
        if (given)
            return QStringLiteral("--store given twice");
        if (value.isEmpty())
            return QStringLiteral("--store needs a folder");
        given = true;
        store = value;
    }
    if (!given)
        store = BackupStorePath(DataDirPath(), &dataDirError);
    return {};
}

int backups(const QString &store)
{
    bool ok = true;
    const QList<TBackupFile> files = ListBackups(store, &ok);
    if (!ok)
        return fail(1, QStringLiteral("%1: cannot read the backup folder").arg(store));
    for (const TBackupFile &f : files)
        print(stdout, QStringLiteral("%1\t%2\t%3")
                          .arg(f.FileName, f.Modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                               QString::number(f.Size)));
    return 0;
}

int backup(const QString &store)
{
    const QString dataDir = DataDirPath();
    TDBSettings settings;
    if (const QString error = ReadDBSettingsStrict(dataDir + QStringLiteral("/veskdb.ini"), settings); !error.isEmpty())
        return fail(1, error);
    TZConnection connection;
    ApplyDBSettings(settings, connection);
    const QString dump = BackupDumpProgram(dataDir, QCoreApplication::applicationDirPath());
    if (dump.isEmpty())
        return fail(1, QStringLiteral("no dump program (mariadb-dump or mysqldump) found"));
    if (!QDir().mkpath(store))
        return fail(1, QStringLiteral("%1: cannot create the backup folder").arg(store));
    const TBackupJob job = BackupJobFor(connection, store, dump);
    std::signal(SIGINT, interrupted);
    std::signal(SIGTERM, interrupted);
    const TBackupResult result = RunBackup(job, {}, g_backupCancel);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (result.Cancelled)
        return fail(1, QStringLiteral("backup cancelled; no file was kept"));
    if (!result.Ok)
        return fail(1, QString(result.Error).replace(QLatin1Char('\n'), QLatin1String("; ")));
    print(stdout, result.Path);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Failures are told in one line below, not by the layers' logging.
    QLoggingCategory::setFilterRules(QStringLiteral("m4.*=false"));
    const QStringList args = app.arguments().mid(1);
    for (const QString &arg : args) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            std::fputs("m4maint (Marivel 4 Administrator) " M4_VERSION_TEXT "\n", stdout);
            return 0;
        }
    }
    QString command;
    for (const QString &arg : args) {
        if (!arg.startsWith(QLatin1Char('-'))) {
            command = arg;
            break;
        }
    }
    if (command.isEmpty())
        return usageError(args.isEmpty() ? QStringLiteral("no command (repair, backup or backups)")
                                         : QStringLiteral("unknown option \"%1\"").arg(args.first()));
    if (command == QLatin1String("backup") || command == QLatin1String("backups")) {
        if (args.first() != command)
            return usageError(QStringLiteral("unknown option \"%1\"").arg(args.first()), kBackupUsageLine);
        QString store, storeError;
        if (const QString error = parseStore(args, store, storeError); !error.isEmpty())
            return usageError(error, kBackupUsageLine);
        if (!storeError.isEmpty() && !QFileInfo(store).isDir())
            return fail(1, storeError);
        return command == QLatin1String("backup") ? backup(store) : backups(store);
    }
    if (command != QLatin1String("repair"))
        return usageError(QStringLiteral("unknown command \"%1\" (repair, backup or backups)").arg(command));
    Arguments a;
    if (const QString error = parseRepair(args, a); !error.isEmpty())
        return usageError(error);
    if (a.positional.first() != QLatin1String("repair"))
        return usageError(QStringLiteral("unexpected argument \"%1\"").arg(a.positional.first()));
    return repair(a);
}
