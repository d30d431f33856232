// zcrypt: writes and opens ZC1 containers, e.g. the enciphered "veskdb.ini".
//   zcrypt encrypt IN OUT [--password TEXT]
//   zcrypt decrypt IN OUT [--password TEXT]
// Without --password the console's container password is used.
#include "settings/ZCrypt.h"
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: zcrypt encrypt IN OUT [--password TEXT]\n"
               "       zcrypt decrypt IN OUT [--password TEXT]\n"
               "Without --password the container password of the console is used\n"
               "(MARIVEL4_CONTAINER_PASSWORD, or the built-in default).\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    QStringList positional;
    QString password;
    bool passwordGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--password")) {
            if (passwordGiven || i + 1 >= args.size())
                return usage();
            password = args.at(++i);
            passwordGiven = true;
        } else if (a.startsWith(QLatin1String("--password="))) {
            if (passwordGiven)
                return usage();
            password = a.mid(int(qstrlen("--password=")));
            passwordGiven = true;
        } else if (a.startsWith(QLatin1String("--")) || (a.startsWith(QLatin1Char('-')) && a.size() > 1)) {
            return usage();
        } else {
            positional.append(a);
        }
    }
    if (positional.size() != 3)
        return usage();
    if (!passwordGiven)
        password = ContainerPassword();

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
        return usage();
    }
    std::fprintf(stdout, "%s\n", outcome.toLocal8Bit().constData());
    return outcome == success ? 0 : 1;
}
