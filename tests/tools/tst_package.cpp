// What the package puts beside the programs: the desktop entry that docks match to the
// running console, a man page for every program, and the package's texts naming each tool.
#include "app/vsk45Admin.h"
#include "m4version.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

namespace {

QString source(const QString &path)
{
    return QStringLiteral(M4_SOURCE_DIR "/") + path;
}

QByteArray readSource(const QString &path)
{
    QFile f(source(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void desktopEntry()
    {
        const QString name = QStringLiteral(M4_PACKAGE_NAME);
        const QByteArray text = readSource("packaging/" + name + ".desktop");
        QVERIFY2(text.startsWith("[Desktop Entry]\n"), "no desktop entry named after the package");
        QMap<QString, QString> entry;
        for (const QByteArray &line : text.split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0 && !line.startsWith('#'))
                entry.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        QCOMPARE(entry.value("Name"), TfrmAdmin::Title());
        QCOMPARE(entry.value("Exec").section(QLatin1Char(' '), 0, 0), QStringLiteral("vesk45admin"));
        QCOMPARE(entry.value("Icon"), name);
        QVERIFY(QFileInfo::exists(source("packaging/" + name + ".svg")));
        // The console's application name, of which the window system makes the window's class.
        QCOMPARE(entry.value("StartupWMClass"), TfrmAdmin::Title());
    }

    void everyProgram_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = QStringLiteral(M4_PROGRAM_NAMES).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        QVERIFY(names.contains("vesk45admin") && names.size() >= 4);
        for (const QString &n : names)
            QTest::newRow(qPrintable(n)) << n;
    }
    void everyProgram()
    {
        QFETCH(QString, name);
        const QByteArray page = readSource("packaging/man/" + name + ".1");
        QVERIFY2(page.contains("\n.SH NAME\n" + name.toUtf8() + " \\- "), qPrintable("no man page for " + name));
        if (name == QLatin1String("vesk45admin"))
            return;   // the console is what the package is
        const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(name) + QStringLiteral("\\b"));
        for (const char *file : {"packaging/description.txt", "packaging/changelog.Debian.in"})
            QVERIFY2(QString::fromUtf8(readSource(file)).contains(word), qPrintable(QLatin1String(file) + " misses " + name));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
