#pragma once
// The command line of the console and the tools in the usual GNU form: --help and --version
// on stdout with exit status 0, a usage error on stderr with exit status 2.
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// The package every program belongs to, as --version names it.
inline constexpr char kPackageTitle[] = "Marivel 4 Administrator";

// What --help tells about a program.
struct TProgramHelp {
    QString Name;                              // "zcrypt"
    QStringList Usage;                         // the forms after the name: "encrypt IN OUT [--password TEXT]"
    QString Description;                       // paragraph(s) after the usage lines
    QList<QPair<QString, QString>> Options;    // {"--password TEXT", "what it does"}; --help and --version are added
    QString Epilogue;                          // exit status, files, environment
};

// "zcrypt (Marivel 4 Administrator) 4.5.0.12"
QString VersionLine(const QString &program);
// "usage: zcrypt encrypt IN OUT [--password TEXT]\n       zcrypt decrypt …\n"
QString UsageText(const TProgramHelp &help);
// The usage lines, the description, the options and the epilogue.
QString HelpText(const TProgramHelp &help);

// Write to stdout and return 0.
int ShowHelp(const TProgramHelp &help);
int ShowVersion(const QString &program);
// Writes "<name>: <message>" (when there is one), the usage lines and where to find more on
// stderr; returns 2.
int UsageError(const TProgramHelp &help, const QString &message = {});

// argv[1..] as text (usable before any QCoreApplication exists).
QStringList ArgumentList(int argc, char **argv);

// An option a program takes. Names with their dashes; a name with one dash is also taken
// with two ("-platform", "--platform"), as Qt does.
struct TOptionDef {
    QString Name;
    bool TakesValue = false;
    bool InlineValueOnly = false;              // a value only after "=", never the next argument
};

struct TParsedArguments {
    enum Outcome { Run, Help, Version, Error };
    Outcome Result = Run;
    QStringList Positional;                    // in order; everything after "--" is positional
    QList<QPair<QString, QString>> Options;    // name as declared, value (empty without one), in order
    QString ErrorText;                         // with Result == Error: "unrecognized option '--x'"

    bool isSet(const QString &name) const;
    int count(const QString &name) const;
    QString value(const QString &name) const;  // the last one given
};

// Parses args (without the program name) in order; --help (-h) and --version are always
// known, and the first of them or the first error ends the parsing. A value follows its
// option as the next argument or after "=". A lone "-" is positional.
TParsedArguments ParseArguments(const QStringList &args, const QList<TOptionDef> &options = {});

// Shows the help or the version when parsed asks for one and returns the exit status;
// nullopt otherwise.
std::optional<int> AnswerHelpOrVersion(const TProgramHelp &help, const TParsedArguments &parsed);

// For a tool with a parser of its own: the first --help, -h or --version before "--" is
// answered (exit status returned); nullopt when there is none. The arguments following the
// options in valueOptions are values and skipped.
std::optional<int> HandleStandardOptions(const TProgramHelp &help, const QStringList &args,
                                         const QStringList &valueOptions = {});

// The options QGuiApplication and QApplication take from the command line (X11 included).
QList<TOptionDef> QtGuiOptions();

// A day given as YYYY-MM-DD; nullopt for any other text or a day the calendar lacks.
std::optional<QDate> ParseDayArgument(const QString &text);
