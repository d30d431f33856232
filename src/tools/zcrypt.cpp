// zcrypt: writes and opens ZC1 containers, e.g. the enciphered "veskdb.ini".
//   zcrypt encrypt IN OUT [--password TEXT | --password-file FILE]
//   zcrypt decrypt IN OUT [--password TEXT | --password-file FILE]
// Without either the console's container password is used.
#include "base/omxcCommandLine.h"
#include "settings/ZCrypt.h"
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

// Enciphers a file into a ZC1 container or deciphers one back through CryptFile and DecryptFile.
// main parses with ParseArguments and answers help or version first. It then treats repeated or
// conflicting password options, a wrong operand count or an unknown command as usage errors, all
// before any file is read. The password is the console's ContainerPassword unless --password or
// --password-file replaces it. Success is recognised by comparing the returned text with the fixed
// success message, which is then printed to standard output; any other text is the error and goes
// to standard error with status 1.
TProgramHelp zcryptHelp()
{
    TProgramHelp help;
    help.Name = QStringLiteral("zcrypt");
    help.Usage = {QStringLiteral("encrypt IN OUT [--password TEXT | --password-file FILE]"),
                  QStringLiteral("decrypt IN OUT [--password TEXT | --password-file FILE]")};
    help.Description = QStringLiteral(
        "Enciphers IN into the ZC1 container OUT, or deciphers the container IN into OUT\n"
        "(readable by its owner only). Prints \"Crypted!\" or \"Decrypted!\"; a failure (\"Bad\n"
        "password.\", ...) goes to standard error.");
    help.Options = {{QStringLiteral("--password TEXT"),
                     QStringLiteral("the container's password (other users may see it in the process\n"
                                    "list: prefer --password-file)")},
                    {QStringLiteral("--password-file FILE"),
                     QStringLiteral("the password is the first line of FILE; - reads it from standard\n"
                                    "input")}};
    help.Epilogue = QStringLiteral(
        "Without a password option the console's container password is used\n"
        "(MARIVEL4_CONTAINER_PASSWORD, or the built-in default).\n"
        "Exit status: 0 on success, 1 when the file could not be enciphered or\n"
        "deciphered, 2 for a wrong command line.");
    return help;
}

// Always status 1: usage errors go through UsageError instead.
int fail(const QString &message)
{
    std::fprintf(stderr, "zcrypt: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// The first line of file ("-": standard input) without its line end; nullopt with error.
std::optional<QString> readPasswordFile(const QString &file, QString &error)
{
    QFile f(file);
    // "-" wraps the process's standard input in the QFile instead of opening a file named "-".
    const bool opened = file == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly) : f.open(QIODevice::ReadOnly);
    QByteArray line;
    if (opened)
        line = f.readLine();
    // A failed open and a failed read are both reported with the device's error string; a file
    // that opens with no line in it gives an empty password unless the device reports an error.
    if (!opened || f.error() != QFileDevice::NoError) {
        error = (file == QLatin1String("-") ? QStringLiteral("standard input") : file) + QStringLiteral(": ")
                + f.errorString();
        return std::nullopt;
    }
    // Only one line end is removed, "\n" or "\r\n": "secret\r\n" gives "secret", while trailing
    // spaces stay part of the password.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const TProgramHelp help = zcryptHelp();
    const QString passwordOption = QStringLiteral("--password");
    const QString passwordFileOption = QStringLiteral("--password-file");
    const TParsedArguments parsed =
        ParseArguments(app.arguments().mid(1), {{passwordOption, true}, {passwordFileOption, true}});
    if (const std::optional<int> status = AnswerHelpOrVersion(help, parsed))
        return *status;
    if (parsed.Result == TParsedArguments::Error)
        return UsageError(help, parsed.ErrorText);
    // Each option may appear once; a repeat is refused rather than letting one occurrence win.
    for (const QString &option : {passwordOption, passwordFileOption})
        if (parsed.count(option) > 1)
            return UsageError(help, option + QStringLiteral(" given twice"));
    if (parsed.isSet(passwordOption) && parsed.isSet(passwordFileOption))
        return UsageError(help, QStringLiteral("--password and --password-file exclude each other"));
    const QStringList &positional = parsed.Positional;
    // Exactly the command, IN and OUT are expected; with four or more operands the fourth, at
    // index 3, is named as the extra one.
    if (positional.size() != 3)
        return UsageError(help, positional.size() < 3 ? QStringLiteral("missing operand")
                                                       : QStringLiteral("extra operand '%1'").arg(positional.at(3)));
    const QString &command = positional.at(0);
    if (command != QLatin1String("encrypt") && command != QLatin1String("decrypt"))
        return UsageError(help, QStringLiteral("unknown command '%1'").arg(command));

    // The default is taken first and replaced only when an option was given, so both options
    // override it the same way.
    QString password = ContainerPassword();
    if (parsed.isSet(passwordOption)) {
        password = parsed.value(passwordOption);
    } else if (parsed.isSet(passwordFileOption)) {
        QString error;
        const std::optional<QString> read = readPasswordFile(parsed.value(passwordFileOption), error);
        if (!read)
            return fail(error);
        password = *read;
    }

    const bool encrypt = command == QLatin1String("encrypt");
    const QString outcome = encrypt ? CryptFile(positional.at(1), positional.at(2), password)
                                    : DecryptFile(positional.at(1), positional.at(2), password);
    // The returned text is both message and status: anything but the expected success text, e.g.
    // "Bad password.", counts as failure.
    if (outcome != QLatin1String(encrypt ? ZCryptText::Crypted : ZCryptText::Decrypted))
        return fail(outcome);
    std::fprintf(stdout, "%s\n", outcome.toLocal8Bit().constData());
    return 0;
}
