/*
 * Formats the help, usage and version texts of the programs and parses their arguments.
 * ParseArguments walks the arguments once against a list of TOptionDef and stops at the first
 * help, version or error. AnswerHelpOrVersion then prints what was asked, and UsageError reports a
 * failure. HandleStandardOptions only scans for help and version, for tools that parse the rest
 * themselves. All output goes through write, which encodes in the local 8-bit encoding and flushes
 * at once.
 */
#include "base/omxcCommandLine.h"
#include "m4version.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace {

void write(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

const TOptionDef *findOption(const QList<TOptionDef> &options, const QString &name)
{
    for (const TOptionDef &o : options) {
        if (o.Name == name)
            return &o;
        // A declared single-dash name also matches with a second dash, so "-platform" is found for
        // "--platform". Names declared with two dashes match only as written.
        if (!o.Name.startsWith(QLatin1String("--")) && QLatin1Char('-') + o.Name == name)
            return &o;
    }
    return nullptr;
}

bool isOption(const QString &arg)
{
    // A lone "-" is too short to be an option and stays positional, while "--" passes here and is
    // handled by the caller.
    return arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
}

} // namespace

QString VersionLine(const QString &program)
{
    return QStringLiteral("%1 (%2) %3").arg(program, QLatin1String(kPackageTitle), QLatin1String(M4_VERSION_TEXT));
}

QString UsageText(const TProgramHelp &help)
{
    QString text;
    // Later usage lines are indented by the width of "usage: " (7 spaces), so every program name
    // lines up.
    const QString indent(int(qstrlen("usage: ")), QLatin1Char(' '));
    for (qsizetype i = 0; i < help.Usage.size(); ++i) {
        text += (i == 0 ? QStringLiteral("usage: ") : indent) + help.Name;
        if (!help.Usage.at(i).isEmpty())
            text += QLatin1Char(' ') + help.Usage.at(i);
        text += QLatin1Char('\n');
    }
    if (help.Usage.isEmpty())
        text = QStringLiteral("usage: %1\n").arg(help.Name);
    return text;
}

QString HelpText(const TProgramHelp &help)
{
    QString text = UsageText(help);
    if (!help.Description.isEmpty())
        text += QLatin1Char('\n') + help.Description.trimmed() + QLatin1Char('\n');

    QList<QPair<QString, QString>> options = help.Options;
    options.append({QStringLiteral("-h, --help"), QStringLiteral("show this help and exit")});
    options.append({QStringLiteral("    --version"), QStringLiteral("show the version and exit")});
    qsizetype width = 0;
    // The widest label sets the column. With "--password TEXT" (15 characters) as the widest,
    // every description starts 19 characters in: two spaces of margin, the label, two spaces of
    // gap. Further lines of a description are indented by the same 19.
    for (const auto &o : options)
        width = std::max(width, o.first.size());
    text += QStringLiteral("\nOptions:\n");
    for (const auto &o : options) {
        const QString lead = QStringLiteral("  ") + o.first.leftJustified(width) + QStringLiteral("  ");
        const QStringList lines = o.second.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i)
            text += (i == 0 ? lead : QString(lead.size(), QLatin1Char(' '))) + lines.at(i) + QLatin1Char('\n');
    }
    if (!help.Epilogue.isEmpty())
        text += QLatin1Char('\n') + help.Epilogue.trimmed() + QLatin1Char('\n');
    return text;
}

int ShowHelp(const TProgramHelp &help)
{
    write(stdout, HelpText(help));
    return 0;
}

int ShowVersion(const QString &program)
{
    write(stdout, VersionLine(program) + QLatin1Char('\n'));
    return 0;
}

int UsageError(const TProgramHelp &help, const QString &message)
{
    QString text;
    if (!message.isEmpty())
        text = help.Name + QStringLiteral(": ") + message + QLatin1Char('\n');
    text += UsageText(help);
    text += QStringLiteral("Try '%1 --help' for more information.\n").arg(help.Name);
    write(stderr, text);
    return 2;
}

QStringList ArgumentList(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

bool TParsedArguments::isSet(const QString &name) const
{
    return count(name) > 0;
}

int TParsedArguments::count(const QString &name) const
{
    return int(std::count_if(Options.cbegin(), Options.cend(), [&](const auto &o) { return o.first == name; }));
}

QString TParsedArguments::value(const QString &name) const
{
    // Searching from the end returns the last occurrence, so "--out=a --out=b" gives "b". An
    // option never given reads as empty, as does one given without a value.
    for (auto it = Options.crbegin(); it != Options.crend(); ++it)
        if (it->first == name)
            return it->second;
    return {};
}

TParsedArguments ParseArguments(const QStringList &args, const QList<TOptionDef> &options)
{
    TParsedArguments parsed;
    // Each failure returns a copy of what was parsed so far, marked Error with its text.
    auto fail = [&parsed](const QString &error) {
        parsed.Result = TParsedArguments::Error;
        parsed.ErrorText = error;
        return parsed;
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (optionsEnded || !isOption(arg)) {
            parsed.Positional.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            parsed.Result = TParsedArguments::Help;
            return parsed;
        }
        if (arg == QLatin1String("--version")) {
            parsed.Result = TParsedArguments::Version;
            return parsed;
        }
        // Only the text before the first "=" names the option, so "--out=a=b" gives option "--out"
        // with value "a=b".
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? arg : arg.left(eq);
        const TOptionDef *known = findOption(options, name);
        if (!known)
            return fail(QStringLiteral("unrecognized option '%1'").arg(arg));
        QString value;
        if (eq >= 0) {
            // An inline-only option accepts a value after "=" even when it takes no value
            // otherwise.
            if (!known->TakesValue && !known->InlineValueOnly)
                return fail(QStringLiteral("option '%1' doesn't allow an argument").arg(name));
            value = arg.mid(eq + 1);
        } else if (known->TakesValue && !known->InlineValueOnly) {
            if (i + 1 >= args.size())
                return fail(QStringLiteral("option '%1' requires an argument").arg(name));
            value = args.at(++i);
        }
        // The declared name is stored, so "--platform" is recorded as "-platform".
        parsed.Options.append({known->Name, value});
    }
    return parsed;
}

std::optional<int> AnswerHelpOrVersion(const TProgramHelp &help, const TParsedArguments &parsed)
{
    if (parsed.Result == TParsedArguments::Help)
        return ShowHelp(help);
    if (parsed.Result == TParsedArguments::Version)
        return ShowVersion(help.Name);
    return std::nullopt;
}

std::optional<int> HandleStandardOptions(const TProgramHelp &help, const QStringList &args,
                                         const QStringList &valueOptions)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--"))
            break;
        // An option listed in valueOptions makes the next argument its value, so "--password
        // --help" shows no help. Matching is by exact text, so "--password=x" is a single argument
        // and skips nothing.
        if (valueOptions.contains(arg))
            ++i;
        else if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return ShowHelp(help);
        else if (arg == QLatin1String("--version"))
            return ShowVersion(help.Name);
    }
    return std::nullopt;
}

QList<TOptionDef> QtGuiOptions()
{
    QList<TOptionDef> options;
    // The first group takes its value as the next argument, the second takes none, and the third
    // takes one only after "=".
    for (const char *name : {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
                             "-qwindowicon", "-qwindowtitle", "-session", "-display", "-geometry", "-style",
                             "-stylesheet"})
        options.append({QLatin1String(name), true});
    for (const char *name : {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"})
        options.append({QLatin1String(name), false});
    for (const char *name : {"-qmljsdebugger", "-dialogs", "-fontengine"})
        options.append({QLatin1String(name), false, true});
    return options;
}

std::optional<QDate> ParseDayArgument(const QString &text)
{
    // The pattern rejects any other shape, such as "2026-2-3" or surrounding text, before QDate
    // checks that the day exists. "2026-02-30" passes the pattern and still gives nullopt.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}
