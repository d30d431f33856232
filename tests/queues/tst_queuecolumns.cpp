// The image-and-text columns of the file and command events windows: each value read from
// the queue shows its text with its own image, an unknown value neither.
#include "m4testdb.h"
#include "console/omxcConsoleContext.h"
#include "platform/gridview.h"
#include "queues/vsk45CarCommands.h"
#include "queues/vsk45CarFiles.h"
#include "queues/vsk45QueueImages.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using Files = TfrmCarFiles;
using Commands = TfrmCarCommands;

class TestQueueColumns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void valueShowsTextAndImage_data();
    void valueShowsTextAndImage();
    void imagesAreDrawnAndDistinct();

private:
    // m_dir is declared first, so it is destroyed last, after the windows and the context that use
    // it; m_context likewise outlives both windows.
    QTemporaryDir m_dir;
    std::unique_ptr<TConsoleContext> m_context;
    std::unique_ptr<Files> m_files;
    std::unique_ptr<Commands> m_commands;
};

namespace {

// Record of the row whose column `keyColumn` shows `key`.
int recordOf(const TGridModel *m, int keyColumn, const QString &key)
{
    for (int r = 0; r < m->recordCount(); ++r)
        if (m->displayText(r, keyColumn) == key)
            return r;
    return -1;
}

QImage rendered(const QIcon &icon)
{
    // Rendering each icon to a 16x16 ARGB32 image turns it into pixels, so equal images mean the
    // icons look the same.
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

void TestQueueColumns::initTestCase()
{
    // Runs once for the class, so both windows are built and refreshed a single time and shared by
    // every data row.
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (100, 'Alfa')"));
    // One file for each type, one for each carrier value and one with a NULL carrier.
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO carfiles (CarID, FileStart, FileSendRec, IsFileSent, WareHouseID, FileSize, FileBody, "
        "FileDescription, UserID, CarrierType) VALUES "
        "(100, now(), 'S', 'N', 32768, 1, 'a', 'fw', 0, 'G'), "
        "(100, now(), 'S', 'N', 16384, 1, 'a', 'route', 0, 'G'), "
        "(100, now(), 'S', 'Y', 33024, 1, 'a', 'cfg', 0, 'C'), "
        "(100, now(), 'S', 'N', 33280, 1, 'a', 'boot', 0, 'N'), "
        "(100, now(), 'S', 'N', 33536, 1, 'a', 'zone', 0, 'G'), "
        "(100, now(), 'R', 'Y', 1234, 1, 'a', 'received', 0, 'G'), "
        "(100, now(), 'S', 'N', 33024, 1, 'a', 'no bearer', 0, NULL)"));
    // Command bodies differ, so each row can be found by its body. 216 appears twice with
    // different carriers, and command 5 is the unknown value.
    M4TestDB::exec(QStringLiteral(
        "INSERT INTO carcommands (CarID, CommandStart, CommandID, CommandBody, CarrierType, UserID) VALUES "
        "(100, now(), 210, x'D2', 'C', 0), (100, now(), 216, x'0A', 'G', 0), "
        "(100, now(), 216, x'01', 'N', 0), (100, now(), 5, x'05', NULL, 0)"));
    m_context = std::make_unique<TConsoleContext>(M4TestDB::conn());
    m_context->setDataDir(m_dir.filePath(QStringLiteral("Marivel4")));
    m_files = std::make_unique<Files>();
    m_files->setContext(*m_context);
    m_files->acRefreshExecute();
    m_commands = std::make_unique<Commands>();
    // The commands window is given only the connection, not a context.
    m_commands->setConnection(M4TestDB::conn());
    m_commands->acRefreshExecute();
}

void TestQueueColumns::valueShowsTextAndImage_data()
{
    QTest::addColumn<bool>("files");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QIcon>("image");

    // Adds a files-window row; the command helper below differs only in its first column.
    auto file = [](const char *tag, const char *row, int column, const char *text, const QIcon &image) {
        QTest::newRow(tag) << true << QString::fromUtf8(row) << column << QString::fromUtf8(text) << image;
    };
    file("direction send", "fw", Files::cxEventViewDirection, "Send", CarFileDirectionImage(0));
    file("direction received", "received", Files::cxEventViewDirection, "Rec", CarFileDirectionImage(1));
    file("type user file", "received", Files::cxEventViewType, "User file", CarFileTypeImage(0));
    file("type route", "route", Files::cxEventViewType, "Garmin route", CarFileTypeImage(1));
    file("type firmware", "fw", Files::cxEventViewType, "Firmware", CarFileTypeImage(2));
    file("type configuration", "cfg", Files::cxEventViewType, "Configuration", CarFileTypeImage(3));
    file("type boot loader", "boot", Files::cxEventViewType, "Boot loader", CarFileTypeImage(4));
    file("type zone", "zone", Files::cxEventViewType, "User zone", CarFileTypeImage(5));
    // Carrier letters N, C and G show as None, CSD and GPRS.
    file("file by none", "boot", Files::cxEventViewCarType, "None", CarrierTypeImage(QStringLiteral("N")));
    file("file by CSD", "cfg", Files::cxEventViewCarType, "CSD", CarrierTypeImage(QStringLiteral("C")));
    file("file by GPRS", "fw", Files::cxEventViewCarType, "GPRS", CarrierTypeImage(QStringLiteral("G")));
    // A NULL carrier shows neither text nor image.
    file("file by nothing", "no bearer", Files::cxEventViewCarType, "", QIcon());

    auto command = [](const char *tag, const char *row, int column, const char *text, const QIcon &image) {
        QTest::newRow(tag) << false << QString::fromUtf8(row) << column << QString::fromUtf8(text) << image;
    };
    // A command row is keyed by its body shown as hex plus 'h ', so x'D2' reads as D2h.
    command("command set output", "D2h ", Commands::cxEventViewType, "Set output", CarCommandImage(210));
    command("command sleep", "0Ah ", Commands::cxEventViewType, "Sleep command", CarCommandImage(216));
    command("command unknown", "05h ", Commands::cxEventViewType, "", QIcon());
    command("command by none", "01h ", Commands::cxEventViewCarType, "None", CarrierTypeImage(QStringLiteral("N")));
    command("command by CSD", "D2h ", Commands::cxEventViewCarType, "CSD", CarrierTypeImage(QStringLiteral("C")));
    command("command by GPRS", "0Ah ", Commands::cxEventViewCarType, "GPRS", CarrierTypeImage(QStringLiteral("G")));
    command("command by nothing", "05h ", Commands::cxEventViewCarType, "", QIcon());
}

void TestQueueColumns::valueShowsTextAndImage()
{
    QFETCH(bool, files);
    QFETCH(QString, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QIcon, image);

    // The static_cast gives both branches of the conditional one pointer type.
    QDialog *w = files ? static_cast<QDialog *>(m_files.get()) : m_commands.get();
    const TGridModel *m = w->findChild<TGridView *>(QStringLiteral("cxEventView"))->model();
    // Both windows must list every fixture row: 7 files and 4 commands.
    QCOMPARE(m->recordCount(), files ? 7 : 4);
    // Files are found by description, commands by the displayed body.
    const int record = recordOf(m, files ? int(Files::cxEventViewDescription) : int(Commands::cxEventViewBody), row);
    QVERIFY(record >= 0);
    const QModelIndex cell = m->indexOfRecord(record, column);
    QCOMPARE(cell.data(Qt::DisplayRole).toString(), text);
    const QIcon shown = cell.data(Qt::DecorationRole).value<QIcon>();
    // Null-ness is compared first, since an expected empty QIcon has no pixels to compare.
    QCOMPARE(shown.isNull(), image.isNull());
    if (!image.isNull())
        QCOMPARE(rendered(shown), rendered(image));
}

// Every image has something drawn, and no two values of a column look alike.
void TestQueueColumns::imagesAreDrawnAndDistinct()
{
    // Each inner list holds the full set of values for one column.
    const QList<QList<QIcon>> columns = {
        {CarFileDirectionImage(0), CarFileDirectionImage(1)},
        {CarFileTypeImage(0), CarFileTypeImage(1), CarFileTypeImage(2), CarFileTypeImage(3), CarFileTypeImage(4),
         CarFileTypeImage(5)},
        {CarrierTypeImage(QStringLiteral("N")), CarrierTypeImage(QStringLiteral("C")),
         CarrierTypeImage(QStringLiteral("G"))},
        {CarCommandImage(210), CarCommandImage(216)},
    };
    for (const QList<QIcon> &images : columns) {
        QList<QImage> seen;
        for (const QIcon &icon : images) {
            const QImage image = rendered(icon);
            // Counts the non-transparent pixels out of 256; more than 20 must be drawn.
            int painted = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    painted += qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(painted > 20, "an image with (almost) nothing drawn");
            // QImage equality compares pixels, so no two values of one column may render alike.
            QVERIFY2(!seen.contains(image), "two values of a column with the same image");
            seen.append(image);
        }
    }
}

QTEST_MAIN(TestQueueColumns)
#include "tst_queuecolumns.moc"
