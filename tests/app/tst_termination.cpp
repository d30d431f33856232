// A termination request ends the program: the orderly way while its event loop answers,
// and by the watchdog when the loop is stuck or the orderly close does not finish.
#include "app/omxcTermination.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The child: "free" answers the request and quits; "busy" never returns to its event loop;
// "slowclose" answers but never finishes closing, "stuckclose" the same with a long close time.
int runChild(int argc, char **argv, const char *mode)
{
    QCoreApplication app(argc, argv);
    const bool stuck = std::strcmp(mode, "stuckclose") == 0;
    TTerminationWatcher watcher(nullptr, std::chrono::milliseconds(1000),
                                std::chrono::milliseconds(stuck ? 600000 : 1500));
    QObject::connect(&watcher, &TTerminationWatcher::terminationRequested, &app, [mode](int sig) {
        std::printf("requested %d\n", sig);
        std::fflush(stdout);
        if (std::strstr(mode, "close"))
            for (;;)
                QThread::msleep(50);
        QCoreApplication::exit(3);
    });
    QTimer::singleShot(0, &app, [mode] {
        std::printf("ready\n");
        std::fflush(stdout);
        if (std::strcmp(mode, "busy") == 0)
            for (;;)
                QThread::yieldCurrentThread();
    });
    return app.exec();
}

} // namespace

class TestTermination : public QObject {
    Q_OBJECT
private slots:
    void requestEndsTheProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("orderly");
        QTest::addColumn<bool>("answered");
        QTest::newRow("free loop, SIGTERM") << "free" << int(SIGTERM) << true << true;
        QTest::newRow("free loop, SIGINT") << "free" << int(SIGINT) << true << true;
        QTest::newRow("busy loop, SIGTERM") << "busy" << int(SIGTERM) << false << false;
        QTest::newRow("close never ends, SIGTERM") << "slowclose" << int(SIGTERM) << false << true;
    }

    void requestEndsTheProgram()
    {
        QFETCH(QString, mode);
        QFETCH(int, signalNumber);
        QFETCH(bool, orderly);
        QFETCH(bool, answered);
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains("ready")
                                     || child.state() == QProcess::NotRunning, 10000);
        QCOMPARE(child.state(), QProcess::Running);
        ::kill(pid_t(child.processId()), signalNumber);
        QVERIFY2(child.waitForFinished(20000), "the program did not end");
        out += child.readAllStandardOutput();
        QCOMPARE(out.contains("requested " + QByteArray::number(signalNumber)), answered);
        if (orderly) {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 3);
        } else {
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);    // ended by the signal itself
        }
    }

    void secondRequestEndsAtOnce()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("stuckclose")});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains("ready"), 10000);
        ::kill(pid_t(child.processId()), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains("requested"), 10000);
        // The close would be given ten minutes; the second request does not wait for them.
        ::kill(pid_t(child.processId()), SIGTERM);
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, argv[2]);
    QCoreApplication app(argc, argv);
    TestTermination test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_termination.moc"
