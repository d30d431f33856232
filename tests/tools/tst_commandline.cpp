// The shared command-line parser: operands, option values, "--", the standard options and
// the errors, with the console's Qt options and a tool's own.
#include "base/omxcCommandLine.h"

#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<bool>("console");          // Qt's options, otherwise the tool option --password
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("positional");
        QTest::addColumn<QStringList>("options");   // name=value
        QTest::addColumn<QString>("error");
        // The result column holds ints and is compared with int(parsed.Result).
        const int run = TParsedArguments::Run, help = TParsedArguments::Help, version = TParsedArguments::Version,
                  error = TParsedArguments::Error;
        const QStringList none;

        QTest::newRow("user and password") << true << QStringList{"1000001", "tajna"} << run
                                           << QStringList{"1000001", "tajna"} << none << "";
        // Qt options are recorded with one dash as "name=value": a value option takes the next
        // argument ("-platform offscreen" gives "-platform=offscreen"), "--style=fusion" becomes
        // "-style=fusion", and a flag gets an empty value ("-reverse=").
        QTest::newRow("Qt option takes the next argument") << true << QStringList{"-platform", "offscreen", "5"} << run
                                                            << QStringList{"5"} << QStringList{"-platform=offscreen"} << "";
        QTest::newRow("Qt option with two dashes and =") << true << QStringList{"5", "--style=fusion"} << run
                                                          << QStringList{"5"} << QStringList{"-style=fusion"} << "";
        QTest::newRow("Qt flag") << true << QStringList{"-reverse", "5"} << run << QStringList{"5"}
                                 << QStringList{"-reverse="} << "";
        // -qmljsdebugger takes a value only after '=', so the following "5" stays an operand.
        QTest::newRow("Qt option with = only leaves the next argument") << true << QStringList{"-qmljsdebugger", "5"}
                                                                        << run << QStringList{"5"}
                                                                        << QStringList{"-qmljsdebugger="} << "";
        // Each error row expects the exact message shown; positional arguments and options are not
        // compared there.
        QTest::newRow("flag given a value") << true << QStringList{"-reverse=1"} << error << none << none
                                            << "option '-reverse' doesn't allow an argument";
        QTest::newRow("value missing") << true << QStringList{"5", "-platform"} << error << none << none
                                       << "option '-platform' requires an argument";
        QTest::newRow("unknown option") << true << QStringList{"5", "--bogus=1"} << error << none << none
                                        << "unrecognized option '--bogus=1'";
        // After "--", every argument is an operand, even one that starts with a dash or reads
        // "--help".
        QTest::newRow("password with a dash after --") << true << QStringList{"--", "5", "-secret"} << run
                                                       << QStringList{"5", "-secret"} << none << "";
        QTest::newRow("--help after -- is an operand") << true << QStringList{"--", "--help"} << run
                                                       << QStringList{"--help"} << none << "";
        // With console false, the one option defined is --password, which takes a value.
        QTest::newRow("lone dash is an operand") << false << QStringList{"-"} << run << QStringList{"-"} << none << "";
        // Help stops the parsing, so a later unknown option raises no error, while an unknown
        // option before it is reported first.
        QTest::newRow("help") << true << QStringList{"-h"} << help << none << none << "";
        QTest::newRow("help ends the parsing") << true << QStringList{"--help", "--bogus"} << help << none << none << "";
        QTest::newRow("an earlier error wins") << true << QStringList{"--bogus", "--help"} << error << none << none
                                               << "unrecognized option '--bogus'";
        QTest::newRow("version after operands") << false << QStringList{"a", "b", "--version"} << version
                                                << QStringList{"a", "b"} << none << "";
        // A value option takes the next argument even when that argument looks like an option, and
        // "--password=" gives an empty value instead of taking the next argument.
        QTest::newRow("value that looks like an option") << false << QStringList{"--password", "--help", "a"} << run
                                                         << QStringList{"a"} << QStringList{"--password=--help"} << "";
        QTest::newRow("empty value after =") << false << QStringList{"--password=", "a"} << run << QStringList{"a"}
                                             << QStringList{"--password="} << "";
        // Every occurrence is kept in order; lastValueWins checks the lookups over such a list.
        QTest::newRow("repeated option kept in order") << false << QStringList{"--password", "x", "--password=y"}
                                                       << run << none << QStringList{"--password=x", "--password=y"}
                                                       << "";
        QTest::newRow("tool option needs its two dashes") << false << QStringList{"-password", "x"} << error << none
                                                          << none << "unrecognized option '-password'";
    }
    void parse()
    {
        QFETCH(bool, console);
        QFETCH(QStringList, args);
        QFETCH(int, result);
        QFETCH(QStringList, positional);
        QFETCH(QStringList, options);
        QFETCH(QString, error);
        const TParsedArguments parsed =
            ParseArguments(args, console ? QtGuiOptions() : QList<TOptionDef>{{"--password", true}});
        QCOMPARE(int(parsed.Result), result);
        QCOMPARE(parsed.ErrorText, error);
        // On an error, only the result and the message are checked.
        if (result == TParsedArguments::Error)
            return;
        QCOMPARE(parsed.Positional, positional);
        QStringList got;
        // Options are flattened to "name=value" strings in order of appearance to match the row.
        for (const auto &o : parsed.Options)
            got.append(o.first + '=' + o.second);
        QCOMPARE(got, options);
    }

    void lastValueWins()
    {
        // count() counts every occurrence, value() gives the last one, and isSet() is false for an
        // option never given.
        const TParsedArguments parsed = ParseArguments({"--password", "x", "--password=y"}, {{"--password", true}});
        QCOMPARE(parsed.count("--password"), 2);
        QCOMPARE(parsed.value("--password"), QString("y"));
        QVERIFY(!parsed.isSet("--other"));
    }

    void helpText()
    {
        TProgramHelp help;
        help.Name = "zcrypt";
        help.Usage = {"encrypt IN OUT", "decrypt IN OUT"};
        help.Options = {{"--password TEXT", "the password\nover two lines"}};
        // UsageText gives only the usage lines: the first follows "usage: ", and each further one
        // is indented seven spaces so the program name lines up.
        QCOMPARE(UsageText(help), QString("usage: zcrypt encrypt IN OUT\n"
                                          "       zcrypt decrypt IN OUT\n"));
        // HelpText adds an Options section whose descriptions start in one column, two spaces
        // after the longest option text: "--password TEXT" has 15 characters, so after the
        // two-space indent the descriptions start at column 19. A description's further lines are
        // indented to that column, and --version is indented to line up after "-h, ".
        QCOMPARE(HelpText(help), QString("usage: zcrypt encrypt IN OUT\n"
                                         "       zcrypt decrypt IN OUT\n"
                                         "\n"
                                         "Options:\n"
                                         "  --password TEXT  the password\n"
                                         "                   over two lines\n"
                                         "  -h, --help       show this help and exit\n"
                                         "      --version    show the version and exit\n"));
    }
};

// No application object is created; the parser works on plain string lists.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
