// zcrypt: writes and opens ZC1 containers, e.g. the enciphered "veskdb.ini".
//   zcrypt encrypt IN OUT [--password TEXT]
//   zcrypt decrypt IN OUT [--password TEXT]
// Without --password the console's container password is used.
#include "base/omxcCommandLine.h"
#include "settings/ZCrypt.h"
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

TProgramHelp zcryptHelp()
{
    TProgramHelp help;
    help.Name = QStringLiteral("zcrypt");
    help.Usage = {QStringLiteral("encrypt IN OUT [--password TEXT]"), QStringLiteral("decrypt IN OUT [--password TEXT]")};
    help.Description = QStringLiteral(
        "Enciphers IN into the ZC1 container OUT, or deciphers the container IN into OUT,\n"
        "and prints the outcome (\"Crypted!\", \"Decrypted!\", \"Bad password.\", ...).");
    help.Options = {{QStringLiteral("--password TEXT"),
                     QStringLiteral("the container's password; without it the console's one is used\n"
                                    "(MARIVEL4_CONTAINER_PASSWORD, or the built-in default)")}};
    help.Epilogue = QStringLiteral("Exit status: 0 on success, 1 when the file could not be enciphered or\n"
                                   "deciphered, 2 for a wrong command line.");
    return help;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const TProgramHelp help = zcryptHelp();
    const QString passwordOption = QStringLiteral("--password");
    const TParsedArguments parsed = ParseArguments(app.arguments().mid(1), {{passwordOption, true}});
    switch (parsed.Result) {
    case TParsedArguments::Help:
        return ShowHelp(help);
    case TParsedArguments::Version:
        return ShowVersion(help.Name);
    case TParsedArguments::Error:
        return UsageError(help, parsed.ErrorText);
    case TParsedArguments::Run:
        break;
    }
    if (parsed.count(passwordOption) > 1)
        return UsageError(help, QStringLiteral("--password given twice"));
    const QStringList &positional = parsed.Positional;
    if (positional.size() != 3)
        return UsageError(help, positional.size() < 3 ? QStringLiteral("missing operand")
                                                       : QStringLiteral("extra operand '%1'").arg(positional.at(3)));
    const QString password = parsed.isSet(passwordOption) ? parsed.value(passwordOption) : ContainerPassword();

    const QString &command = positional.at(0);
    QString outcome;
    QLatin1String success;
    if (command == QLatin1String("encrypt")) {
        outcome = CryptFile(positional.at(1), positional.at(2), password);
        success = QLatin1String(ZCryptText::Crypted);
    } else if (command == QLatin1String("decrypt")) {
        outcome = DecryptFile(positional.at(1), positional.at(2), password);
        success = QLatin1String(ZCryptText::Decrypted);
    } else {
        return UsageError(help, QStringLiteral("unknown command '%1'").arg(command));
    }
    std::fprintf(stdout, "%s\n", outcome.toLocal8Bit().constData());
    return outcome == success ? 0 : 1;
}
