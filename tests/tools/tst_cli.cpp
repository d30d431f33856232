// Every installed program answers --help and --version in the GNU form and refuses a wrong
// option with its usage, all without a window system.
#include "m4version.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

// Result of one run; exitCode stays -1 and both outputs stay empty unless the program ended
// normally.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void help_data() { programs(); }
    void help()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        const Outcome o = run(path, {"--help"});
        QCOMPARE(o.exitCode, 0);
        // Standard output must begin with "usage: ", the row's program name and a space.
        QVERIFY2(o.out.startsWith("usage: " + name.toUtf8() + ' '), o.out.constData());
        QVERIFY(o.out.contains("--version"));
        QVERIFY2(o.err.isEmpty(), o.err.constData());
    }

    void version_data() { programs(); }
    void version()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        const Outcome o = run(path, {"--version"});
        QCOMPARE(o.exitCode, 0);
        // The first line of standard output, or all of it when there is no newline, must be
        // exactly the name, the fixed label and the version text.
        QCOMPARE(o.out.left(o.out.indexOf('\n')), name.toUtf8() + " (Marivel 4 Administrator) " M4_VERSION_TEXT);
        QVERIFY2(o.err.isEmpty(), o.err.constData());
    }

    void wrongOption_data() { programs(); }
    void wrongOption()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        const Outcome o = run(path, {"--no-such-option"});
        QCOMPARE(o.exitCode, 2);
        QVERIFY2(o.out.isEmpty(), o.out.constData());
        QVERIFY2(o.err.contains("usage: " + name.toUtf8() + ' '), o.err.constData());
        QVERIFY2(o.err.contains("--no-such-option"), o.err.constData());
    }

    // The log-in arguments stay positional; only a third one is too many.
    void consoleOperands_data()
    {
        // Each row gives the arguments, the exit code, and the start of the expected error text
        // after the program name; an empty value requires empty standard error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("three operands") << QStringList{"1000001", "tajna", "more"} << 2 << QByteArray("extra operand 'more'");
        QTest::newRow("Qt option before --version") << QStringList{"-platform", "xcb", "--version"} << 0 << QByteArray();
        QTest::newRow("Qt option without its value") << QStringList{"-platform"} << 2
                                                      << QByteArray("option '-platform' requires an argument");
        QTest::newRow("help after the operands") << QStringList{"1000001", "tajna", "--help"} << 0 << QByteArray();
    }
    void consoleOperands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, err);
        // program() gives an empty path for a name that is not built, and that run then reports
        // exit code -1.
        const Outcome o = run(program("vesk45admin"), args);
        QCOMPARE(o.exitCode, exitCode);
        QVERIFY2(err.isEmpty() ? o.err.isEmpty() : o.err.startsWith("vesk45admin: " + err), o.err.constData());
    }

private:
    // M4_PROGRAMS holds "name=path" entries separated by '|', so "a=/x/a|b=/x/b" gives (a, /x/a)
    // and (b, /x/b); an entry without '=' gives the whole entry as both name and path.
    static QList<QPair<QString, QString>> compiledPrograms()
    {
        QList<QPair<QString, QString>> list;
        for (const QString &entry : QStringLiteral(M4_PROGRAMS).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            list.append({entry.left(eq), entry.mid(eq + 1)});
        }
        return list;
    }

    static QString program(const QString &name)
    {
        for (const auto &p : compiledPrograms())
            if (p.first == name)
                return p.second;
        return {};
    }

    void programs()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        const auto list = compiledPrograms();
        // Fewer than three built programs, or a path that is not an executable, fails the data
        // function.
        QVERIFY(list.size() >= 3);
        for (const auto &p : list) {
            QVERIFY2(QFileInfo(p.second).isExecutable(), qPrintable(p.second + " is not built"));
            QTest::newRow(qPrintable(p.first)) << p.first << p.second;
        }
    }

    static Outcome run(const QString &path, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No window system anywhere: a program that opens one before answering fails here.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");
        p.setProcessEnvironment(env);
        p.start(path, args);
        Outcome o;
        // A program still running after 60 seconds, or one that crashed, gives the default
        // Outcome.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return o;
        o.exitCode = p.exitCode();
        o.out = p.readAllStandardOutput();
        o.err = p.readAllStandardError();
        return o;
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
