// m4report: writes the vehicle events report of a period, the same e-mail file the
// console's "Vehicle events" window writes, reading "veskdb.ini" from the data folder.
//   m4report events --from YYYY-MM-DD --to YYYY-MM-DD --out FILE [--to-address ADDRESS]
#include "app/omxcAdminSettings.h"
#include "base/omxcCommandLine.h"
#include "db/omxcDirQuery.h"
#include "logs/omxcCarEvents.h"
#include "logs/omxcEventMail.h"
#include "logs/omxcPeriod.h"
#include "settings/DBSettings.h"
#include "settings/DataDir.h"
#include "settings/ZCrypt.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

// Checks the command line, takes the recipient and the database connection from the data folder,
// then streams the vehicle events of a whole-day period into an e-mail file. main validates in a
// fixed order: standard options, then parse(), then the two days and their order, then the
// address. Usage errors therefore exit with 2 before any settings file or database is touched,
// while settings, connection, read and write failures exit with 1. All failures go through fail().
// The events are not collected first: ReadCarEvents calls back once per row, and each row is
// converted and handed to the sink that WriteEventMailFile supplies.
TProgramHelp reportHelp()
{
    TProgramHelp help;
    help.Name = QStringLiteral("m4report");
    help.Usage = {QStringLiteral("events --from YYYY-MM-DD --to YYYY-MM-DD --out FILE [--to-address ADDRESS]")};
    help.Description = QStringLiteral(
        "Writes the vehicle events whose start lies from the first day up to and including the\n"
        "last day as an unsent e-mail (the console's report) to FILE.\n"
        "The connection comes from veskdb.ini in the data folder (MARIVEL4_DATA_DIR, or Marivel4\n"
        "under the user's data location); the address defaults to AdminEmail of veskadmin.ini.");
    help.Options = {{QStringLiteral("--from YYYY-MM-DD"), QStringLiteral("the first day of the period")},
                    {QStringLiteral("--to YYYY-MM-DD"), QStringLiteral("the last day of the period")},
                    {QStringLiteral("--out FILE"), QStringLiteral("the .eml file to write")},
                    {QStringLiteral("--to-address ADDRESS"), QStringLiteral("the report's recipient")}};
    help.Epilogue = QStringLiteral("Exit status 0 on success, 1 when the report could not be made, 2 on a usage error.");
    return help;
}

// Prints one line, prefixed with the program name, to standard error and returns status, so
// callers can write return fail(...) with the exit code the epilogue lists.
int fail(int status, const QString &message)
{
    std::fprintf(stderr, "m4report: %s\n", message.toLocal8Bit().constData());
    return status;
}

// Each given flag records whether its option appeared at all, so parse can tell a missing option
// from one given an empty value, and can reject repeats.
struct Arguments {
    QString command;
    QString from, to, out, address;
    bool fromGiven = false, toGiven = false, outGiven = false, addressGiven = false;
};

// Empty on success, otherwise what is wrong.
QString parse(const QStringList &args, Arguments &a)
{
    // Each entry points at the field it fills and at its flag, so one loop serves all four options
    // and the final missing-option check walks the same table.
    struct Option { const char *name; QString *value; bool *given; };
    const Option options[] = {{"--from", &a.from, &a.fromGiven},
                              {"--to", &a.to, &a.toGiven},
                              {"--out", &a.out, &a.outGiven},
                              {"--to-address", &a.address, &a.addressGiven}};
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // An argument not starting with '-' is the command, and a second such argument is refused;
        // a value given after a separate option name never reaches here because ++i below consumes
        // it.
        if (!arg.startsWith(QLatin1Char('-'))) {
            if (!a.command.isEmpty())
                return QStringLiteral("unexpected argument \"%1\"").arg(arg);
            a.command = arg;
            continue;
        }
        const Option *match = nullptr;
        QString value;
        bool inlineValue = false;
        // Both "--to VALUE" and "--to=VALUE" match. "--to-address" neither equals "--to" nor
        // starts with "--to=", so it falls through to its own entry although "--to" is its prefix.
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
            // With a separate value the next argument is taken whatever it looks like, so "--out
            // --from" sets the output file to "--from".
            if (i + 1 >= args.size())
                return QStringLiteral("%1 needs a value").arg(QLatin1String(match->name));
            value = args.at(++i);
        }
        *match->value = value;
        *match->given = true;
    }
    if (a.command.isEmpty())
        return QStringLiteral("no command (the only one is \"events\")");
    if (a.command != QLatin1String("events"))
        return QStringLiteral("unknown command \"%1\" (the only one is \"events\")").arg(a.command);
    // Every option but --to-address is required; the address entry is recognised by its field
    // pointer, not by its name.
    for (const Option &o : options)
        if (!*o.given && o.value != &a.address)
            return QStringLiteral("%1 is missing").arg(QLatin1String(o.name));
    // "--out=" or an empty following argument passes the given check but leaves no file name, so
    // it is refused here.
    if (a.out.isEmpty())
        return QStringLiteral("--out needs a file name");
    return {};
}


} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Failures are told in one line below, not by the layers' logging.
    QLoggingCategory::setFilterRules(QStringLiteral("m4.*=false"));
    const TProgramHelp help = reportHelp();
    const QStringList args = app.arguments().mid(1);
    if (const std::optional<int> status = HandleStandardOptions(
            help, args, {"--from", "--to", "--out", "--to-address"}))
        return *status;
    Arguments a;
    if (const QString error = parse(args, a); !error.isEmpty())
        return fail(2, QStringLiteral("%1 (%2)").arg(error, UsageText(help).trimmed()));
    const std::optional<QDate> from = ParseDayArgument(a.from), to = ParseDayArgument(a.to);
    if (!from)
        return fail(2, QStringLiteral("--from \"%1\" is not a day of the form YYYY-MM-DD").arg(a.from));
    if (!to)
        return fail(2, QStringLiteral("--to \"%1\" is not a day of the form YYYY-MM-DD").arg(a.to));
    // Equal days pass, giving a one-day period.
    if (*from > *to)
        return fail(2, QStringLiteral("--from %1 is after --to %2").arg(a.from, a.to));

    const QString dataDir = DataDirPath();
    const QString address = a.addressGiven ? a.address : LoadAdminSettings(AdminSettingsPath(dataDir)).AdminEmail;
    // The exit code shows where the bad address came from: 2 with "--to-address:" when it was
    // typed, 1 with the settings file's path when it was read from there.
    if (const QString refused = MailAddressError(address); !refused.isEmpty())
        return a.addressGiven ? fail(2, QStringLiteral("--to-address: ") + refused)
                              : fail(1, AdminSettingsPath(dataDir) + QStringLiteral(": ") + refused);
    TDBSettings settings;
    if (const QString error = ReadDBSettingsStrict(dataDir + QStringLiteral("/veskdb.ini"), settings); !error.isEmpty())
        return fail(1, error);
    TZConnection connection;
    ApplyDBSettings(settings, connection);
    try {
        // Connect reports failure by throwing EDatabaseError; catching it keeps the tool's output
        // to one line and status 1.
        connection.Connect();
    } catch (const EDatabaseError &e) {
        return fail(1, QStringLiteral("cannot connect to the database: ") + e.message());
    }

    // Both ends are built from the dates alone, with no time of day, and the same pair goes to the
    // period text and to the read.
    const TDateTime start = TDateTime::fromDate(from->year(), from->month(), from->day());
    const TDateTime end = TDateTime::fromDate(to->year(), to->month(), to->day());
    TEventMailOptions options;
    options.AdminEmail = address;
    options.PeriodText = PeriodText(start, end);
    options.Now = TDateTime::now();
    const TEventMailResult written =
        WriteEventMailFile(a.out, options, [&](const TEventMailSink &sink, QString *error) {
            const TCarEventRead read = ReadCarEvents(
                &connection, start, end, [&sink](const TCarEventRow &row) { sink(EventMailRow(row)); },
                TCarEventParts::Report);
            if (!read.Ok)
                *error = QStringLiteral("the events could not be read: ") + read.ErrorText;
            return read.Ok;
        });
    if (!written.Ok)
        return fail(1, written.ErrorText);
    return 0;
}
