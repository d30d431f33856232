// m4maint: the console's maintenance from the command line, reading "veskdb.ini" from
// the data folder.
//   m4maint repair gps|motor --from YYYY-MM-DD --to YYYY-MM-DD [--test]
//   m4maint backup [--store DIR]
//   m4maint backups [--store DIR]
// Options may stand before or after the command.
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

const QString kRepairUsage = QStringLiteral("usage: m4maint repair gps|motor --from YYYY-MM-DD --to YYYY-MM-DD [--test]");
const QString kBackupUsage = QStringLiteral("usage: m4maint backup|backups [--store DIR]");
const QString kAnyUsage = QStringLiteral("usage: m4maint repair|backup|backups [OPTION]...");

// Text for AnswerHelpOrVersion. Its Usage lines are kRepairUsage and kBackupUsage without the
// program name.
TProgramHelp maintHelp()
{
    TProgramHelp help;
    help.Name = QStringLiteral("m4maint");
    help.Usage = {QStringLiteral("repair gps|motor --from YYYY-MM-DD --to YYYY-MM-DD [--test]"),
                  QStringLiteral("backup [--store DIR]"), QStringLiteral("backups [--store DIR]")};
    help.Description = QStringLiteral(
        "repair gps    removes the stored positions that imply a speed above 65 m/s (the first\n"
        "              and the last position of a vehicle in the period stay)\n"
        "repair motor  inserts the engine-on records missing where a vehicle drove off\n"
        "Every vehicle is repaired from the first day up to and including the last. The lines\n"
        "the console's Maintain window shows are printed; without --test they are also appended\n"
        "to veskmaintain.log in the data folder.\n"
        "\n"
        "backup        dumps the database into the next free backupNNNNNNN.bkp (bzip2) of the\n"
        "              backup folder and prints its path; a failed or interrupted dump leaves\n"
        "              no file\n"
        "backups       lists the backup files, newest first: name, date and time, size in bytes\n"
        "The dump program is DumpProgram of veskbackup.ini, or mariadb-dump or mysqldump on PATH.\n"
        "Options may come before or after the command.");
    help.Options = {{QStringLiteral("--from YYYY-MM-DD"), QStringLiteral("the first day of the repair")},
                    {QStringLiteral("--to YYYY-MM-DD"), QStringLiteral("the last day of the repair")},
                    {QStringLiteral("--test"), QStringLiteral("changes nothing and writes no log")},
                    {QStringLiteral("--store DIR"),
                     QStringLiteral("the backup folder; without it the one the console's backup window\n"
                                    "uses (StorePath of veskbackup.ini, by default the data folder's backup/)")}};
    help.Epilogue = QStringLiteral(
        "The connection comes from veskdb.ini in the data folder (MARIVEL4_DATA_DIR, or Marivel4\n"
        "under the user's data location). Interrupting the program (Ctrl+C) cancels the repair\n"
        "after the position being tested; what was stored before stays.\n"
        "Every failure prints one line on standard error.\n"
        "Exit status 0 on success, 1 when the repair or the backup failed or was cancelled,\n"
        "2 on a usage error.");
    return help;
}

// Non-null only while repair's pass runs, so the signal handler can reach it.
TOMXRepair *g_running = nullptr;
// RunBackup gets this flag as its cancel flag. Nothing here clears it once it is set.
std::atomic_bool g_backupCancel{false};

// Installed for SIGINT and SIGTERM only around a repair or a backup. It asks a running repair to
// stop and also raises the backup flag.
extern "C" void interrupted(int)
{
    if (g_running)
        g_running->cancel();
    g_backupCancel = true;
}

void print(FILE *to, const QString &text)
{
    // Text goes out in the local 8-bit encoding. Flushing after every line makes each line appear
    // at once, even when the output is piped.
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

int fail(int status, const QString &message)
{
    print(stderr, QStringLiteral("m4maint: ") + message);
    return status;
}

// One line: what is wrong and the usage of the command.
int usageError(const QString &message, const QString &usage = kRepairUsage)
{
    // For example, usageError("--from is missing") prints "m4maint: --from is missing (usage:
    // m4maint repair ...)" and returns status 2.
    print(stderr, QStringLiteral("m4maint: ") + message + QStringLiteral(" (") + usage + QLatin1Char(')'));
    return 2;
}

const QString kFrom = QStringLiteral("--from"), kTo = QStringLiteral("--to"), kTest = QStringLiteral("--test"),
              kStore = QStringLiteral("--store");

QList<TOptionDef> optionsOf(const QString &command)
{
    // repair takes --from, --to and --test, while backup and backups take only --store. Any other
    // command, even none, accepts all four, so that a first parse can find the command wherever it
    // stands.
    if (command == QLatin1String("repair"))
        return {{kFrom, true}, {kTo, true}, {kTest, false}};
    if (command == QLatin1String("backup") || command == QLatin1String("backups"))
        return {{kStore, true}};
    return {{kFrom, true}, {kTo, true}, {kTest, false}, {kStore, true}};
}

// Empty when no option is given twice, otherwise what is wrong.
QString givenTwice(const TParsedArguments &parsed, const QList<TOptionDef> &options)
{
    for (const TOptionDef &o : options)
        if (parsed.count(o.Name) > 1)
            return o.Name + QStringLiteral(" given twice");
    return {};
}

// The repair's arguments as given; from and to are still unchecked text here.
struct Arguments {
    QString kind;
    QString from, to;
    bool test = false;
};

// Empty on success, otherwise what is wrong.
QString parseRepair(const TParsedArguments &parsed, Arguments &a)
{
    const QStringList &positional = parsed.Positional;
    // Positional[0] is "repair" itself, so the kind is Positional[1] and a third positional word
    // is an error.
    if (positional.size() < 2)
        return QStringLiteral("repair needs what to repair: gps or motor");
    a.kind = positional.at(1);
    if (a.kind != QLatin1String("gps") && a.kind != QLatin1String("motor"))
        return QStringLiteral("unknown repair \"%1\" (gps or motor)").arg(a.kind);
    if (positional.size() > 2)
        return QStringLiteral("unexpected argument \"%1\"").arg(positional.at(2));
    if (const QString twice = givenTwice(parsed, optionsOf(QStringLiteral("repair"))); !twice.isEmpty())
        return twice;
    // Both days are required; --test is optional.
    for (const QString &o : {kFrom, kTo})
        if (!parsed.isSet(o))
            return o + QStringLiteral(" is missing");
    a.from = parsed.value(kFrom);
    a.to = parsed.value(kTo);
    a.test = parsed.isSet(kTest);
    return {};
}

int repair(const Arguments &a)
{
    // Bad days and a reversed range are usage errors (status 2), found before any settings file or
    // database is touched.
    const std::optional<QDate> from = ParseDayArgument(a.from), to = ParseDayArgument(a.to);
    if (!from)
        return usageError(QStringLiteral("--from \"%1\" is not a day of the form YYYY-MM-DD").arg(a.from));
    if (!to)
        return usageError(QStringLiteral("--to \"%1\" is not a day of the form YYYY-MM-DD").arg(a.to));
    // A range of one day, where from equals to, is allowed.
    if (*from > *to)
        return usageError(QStringLiteral("--from %1 is after --to %2").arg(a.from, a.to));

    const QString dataDir = DataDirPath();
    TDBSettings settings;
    if (const QString error = ReadDBSettingsStrict(dataDir + QStringLiteral("/veskdb.ini"), settings); !error.isEmpty())
        return fail(1, error);
    TZConnection connection;
    ApplyDBSettings(settings, connection);
    // Connect reports failure by throwing EDatabaseError. It is caught so the failure ends as one
    // line and status 1.
    try {
        connection.Connect();
    } catch (const EDatabaseError &e) {
        return fail(1, QStringLiteral("cannot connect to the database: ") + e.message());
    }
    QFile log(RepairLogPath(dataDir));
    // In test mode the log is never opened, and options.Log stays null.
    if (!a.test) {
        QString error;
        if (!OpenRepairLog(log, &error))
            return fail(1, error);
    }

    TRepairOptions options;
    options.Pass = a.kind == QLatin1String("gps") ? TRepairPass::GPSFix : TRepairPass::MotorFix;
    options.Start = TDateTime::fromDate(from->year(), from->month(), from->day());
    options.End = TDateTime::fromDate(to->year(), to->month(), to->day());
    options.TestMode = a.test;
    options.Log = a.test ? nullptr : &log;
    TOMXRepair pass(&connection);
    pass.onLine = [](const QString &line) { print(stdout, line); };
    // g_running is set before the handlers are installed, so a signal that arrives once they are
    // in place always finds the pass.
    g_running = &pass;
    std::signal(SIGINT, interrupted);
    std::signal(SIGTERM, interrupted);
    const TRepairResult result = pass.run(options);
    // The default handlers come back after the pass, so a later Ctrl+C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    g_running = nullptr;
    if (log.isOpen())
        log.close();
    // Checked in order: a failed pass, then a log write error, then a pass that did not complete,
    // such as a cancelled one. The last exits 1 without a message.
    if (result.Failed)
        return fail(1, result.ErrorText);
    if (!result.LogErrorText.isEmpty())
        return fail(1, QStringLiteral("%1: cannot write: %2").arg(log.fileName(), result.LogErrorText));
    return result.Completed ? 0 : 1;
}

// A folder not made yet holds no backups; a chosen one must exist.
int backups(const QString &store, bool chosen)
{
    // Without --store, a folder not made yet lists nothing and exits 0. A chosen folder always
    // goes to ListBackups, and a failure there exits 1.
    if (!chosen && !QFileInfo::exists(store))
        return 0;
    bool ok = true;
    const QList<TBackupFile> files = ListBackups(store, &ok);
    if (!ok)
        return fail(1, store + QStringLiteral(": cannot read the backup folder"));
    for (const TBackupFile &f : files)
        print(stdout, f.FileName + QLatin1Char('\t') + f.Modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          + QLatin1Char('\t') + QString::number(f.Size));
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
    // The program is looked for using the data folder and the program's own folder; empty means
    // none was found.
    const QString dump = BackupDumpProgram(dataDir, QCoreApplication::applicationDirPath());
    if (dump.isEmpty())
        return fail(1, QStringLiteral("no dump program (mariadb-dump or mysqldump) found"));
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(store))
        return fail(1, store + QStringLiteral(": cannot create the backup folder"));
    const TBackupJob job = BackupJobFor(connection, store, dump);
    std::signal(SIGINT, interrupted);
    std::signal(SIGTERM, interrupted);
    // g_backupCancel is the flag the signal handler raises; RunBackup gets it by reference.
    const TBackupResult result = RunBackup(job, {}, g_backupCancel);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (result.Cancelled)
        return fail(1, QStringLiteral("backup cancelled; no file was kept"));
    // A multi-line error is joined with "; " to keep the promise of one line per failure.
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
    const TProgramHelp help = maintHelp();
    const QStringList args = app.arguments().mid(1);
    // The command decides which options there are; they may stand before it.
    const TParsedArguments any = ParseArguments(args, optionsOf(QString()));
    const QString command = any.Positional.value(0);
    const QString usage = command == QLatin1String("repair") ? kRepairUsage
                          : command == QLatin1String("backup") || command == QLatin1String("backups") ? kBackupUsage
                                                                                                       : kAnyUsage;
    // A known command is parsed again with its own options, so the options are judged against that
    // command. An empty or unknown command reuses the first parse.
    const TParsedArguments parsed = usage == kAnyUsage ? any : ParseArguments(args, optionsOf(command));
    // Help and version are answered before any argument error is reported.
    if (const std::optional<int> status = AnswerHelpOrVersion(help, parsed))
        return *status;
    if (parsed.Result == TParsedArguments::Error)
        return usageError(parsed.ErrorText, usage);
    if (command.isEmpty())
        return usageError(QStringLiteral("no command (repair, backup or backups)"), usage);
    if (usage == kAnyUsage)
        return usageError(QStringLiteral("unknown command \"%1\" (repair, backup or backups)").arg(command), usage);

    // repair checks its own arguments in parseRepair; the checks below serve only backup and
    // backups.
    if (command == QLatin1String("repair")) {
        Arguments a;
        if (const QString error = parseRepair(parsed, a); !error.isEmpty())
            return usageError(error);
        return repair(a);
    }
    // backup and backups take no positional argument after the command.
    if (parsed.Positional.size() > 1)
        return usageError(QStringLiteral("unexpected argument \"%1\"").arg(parsed.Positional.at(1)), usage);
    if (const QString twice = givenTwice(parsed, optionsOf(command)); !twice.isEmpty())
        return usageError(twice, usage);
    const bool chosen = parsed.isSet(kStore);
    // --store with an empty value is an error; it does not fall back to the configured folder.
    if (chosen && parsed.value(kStore).isEmpty())
        return usageError(QStringLiteral("--store needs a folder"), usage);
    if (command == QLatin1String("backups"))
        return backups(chosen ? parsed.value(kStore) : ConfiguredBackupStorePath(DataDirPath()), chosen);
    QString store = parsed.value(kStore);
    if (!chosen) {
        QString error;
        store = BackupStorePath(DataDirPath(), &error);
        // An error from BackupStorePath ends the program only when the folder it returned is not
        // an existing directory. Otherwise the backup goes ahead there.
        if (!error.isEmpty() && !QFileInfo(store).isDir())
            return fail(1, error);
    }
    return backup(store);
}
