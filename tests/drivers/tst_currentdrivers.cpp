// The "Driver list" window: one record per vehicle of the store with its picture and up
// to two registered drivers, the banded layout, the count, Escape, and a read that fails.
#include "console/omxcConsoleContext.h"
#include "drivers/vsk45DriverList.h"
#include "m4testdb.h"
#include "vesktype.h"

#include <QBuffer>
#include <QLabel>
#include <QtTest>

namespace {

using W = TfrmDriverList;

// Builds a 90 by 100 JPEG of one solid colour at quality 100, used as a driver's photo.
QByteArray jpeg(QColor color)
{
    QImage image(90, 100, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 100);
    return bytes;
}

template <class T>
T *control(const QWidget *w, const char *name)
{
    // Looks a child up by object name; qFatal ends the run at once, so a renamed control fails
    // loudly instead of being dereferenced as null.
    T *found = w->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace

class TestCurrentDrivers : public QObject {
    Q_OBJECT
private slots:
    // One context over the shared test connection lives for the whole run, while each test gets a
    // fresh window and an emptied store.
    void initTestCase() { m_context = std::make_unique<TConsoleContext>(M4TestDB::conn()); }
    void init();
    void cleanup()
    {
        // The window is destroyed first, so it is gone before the store it showed is cleared.
        m_window.reset();
        m_context->store().ClearAll();
    }

    void recordsOfTheStoredVehicles();
    void bandedLayout();
    void countFollowsTheFilter();
    void escapeCloses();
    void failedReadIsShown();

private:
    TfrmDriverList *open();
    QStringList shown() const;
    std::unique_ptr<TConsoleContext> m_context;
    std::unique_ptr<TfrmDriverList> m_window;
};

void TestCurrentDrivers::init()
{
    // Each test starts from a reset database holding three cars, one work place and two drivers.
    M4TestDB::reset();
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName, CarDescription) VALUES (1, 'ZG 1-AB', 'Kamion'), "
                                  "(2, 'ST 2-CD', 'Kombi'), (3, 'RI 3-EF', 'Dodan poslije')"));
    M4TestDB::exec(QStringLiteral("INSERT INTO driverworkplace VALUES (1, 'Dostava')"));
    // The first driver's photo is the red JPEG, embedded through EscapeSQLBytes inside a
    // double-quoted literal.
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=1000010, DriverName='Ana', DriverDesc='Prva', "
                                  "Button=10, WorkPlaceID=1, DriverImage=\"%1\"")
                       .arg(EscapeSQLBytes(jpeg(Qt::red))));
    // The second driver's image column holds plain text rather than picture data, so it must show
    // no photo.
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=1000011, DriverName='Bruno', Button=11, "
                                  "DriverImage='nije slika'"));
    // The button records are stamped an hour before now, so each one carries a time cell.
    const QString now = DateTimeToSQL(TDateTime::now().addSeconds(-3600));
    // Each row ties a car to a Button value that matches a driver's Button column; car 2's value
    // 99 matches no driver, and car 3 has no stored vehicle.
    M4TestDB::exec(QStringLiteral("INSERT INTO button VALUES (1, '%1', 11, 'Y'), (1, '%1', 10, 'Y'), "
                                  "(2, '%1', 11, 'Y'), (2, '%1', 99, 'Y'), (3, '%1', 10, 'Y')")
                       .arg(now));
    // The vehicle list loaded 1 and 2; 3 came later.
    TOMXStorage &store = m_context->store();
    // Car 2 goes in before car 1, yet the window still lists the vehicles by name.
    store.AddObject(NewCarObject(2, "ST 2-CD", 0, "", 0, 0, 3, 5, 1));
    store.AddObject(NewCarObject(1, "ZG 1-AB", 4, "Kamioni", 0, 0, 3, 2, 1));
}

TfrmDriverList *TestCurrentDrivers::open()
{
    // Each call replaces the window, and the context is set before show so the window has its
    // store and connection when it appears.
    m_window = std::make_unique<TfrmDriverList>();
    m_window->setContext(*m_context);
    m_window->resize(1200, 600);
    m_window->show();
    return m_window.get();
}

QStringList TestCurrentDrivers::shown() const
{
    const TGridModel *m = control<TGridView>(m_window.get(), "cxCarsView")->model();
    QStringList rows;
    // Each row in display order becomes pipe-joined cells from CarID to DriverDesc2; photos show
    // as "photo" or "-" and times as "time" or "-", since the stamps follow the clock.
    for (int r : m->displayOrder()) {
        QStringList cells;
        for (int c = W::cxCarsViewCarID; c <= W::cxCarsViewDriverDesc2; ++c) {
            if (c == W::cxCarsViewDriverImage1)
                cells << (m->picture(r, c).isNull() ? "-" : "photo");
            else if (c == W::cxCarsViewDriverTime1 || c == W::cxCarsViewDriverTime2)
                cells << (m->value(r, c).isNull() ? "-" : "time");
            else
                cells << m->displayText(r, c);
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

void TestCurrentDrivers::recordsOfTheStoredVehicles()
{
    TfrmDriverList *w = open();
    QCOMPARE(w->windowTitle(), QStringLiteral("Driver list"));
    QVERIFY(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    // By vehicle name; a photo that is no picture shows nothing; the key of no driver
    // shows without a name; vehicle 3 is not in the store.
    QCOMPARE(shown(), QStringList({"2|ST 2-CD|Negrupirano|Kombi|-|Bruno|time||||time||",
                                   "1|ZG 1-AB|Kamioni|Kamion|photo|Ana|time|Dostava|Prva|Bruno|time||"}));
    const TGridModel *m = control<TGridView>(w, "cxCarsView")->model();
    // The vehicle's picture is its type's, 160 x 100.
    const int zg = m->displayOrder().last();
    QCOMPARE(m->picture(zg, W::cxCarsViewImage).size(), QSize(VeskImageWidth, VeskImageHeight));
    // The count label and the name-column footer both show the two stored vehicles, and the status
    // label stays hidden after a successful read.
    QCOMPARE(control<QLabel>(w, "dxsCarCount")->text(), QStringLiteral("2"));
    QCOMPARE(m->footerTextForColumn(W::cxCarsViewCarName), QStringLiteral("2"));
    QVERIFY(control<QLabel>(w, "lbStatus")->isHidden());
}

void TestCurrentDrivers::bandedLayout()
{
    TfrmDriverList *w = open();
    auto *g = control<TGridView>(w, "cxCarsView");
    // Cell geometry depends on the real viewport width, so the test waits until the window is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(g->isBanded());
    const int lh = g->lineHeight();
    // Each record is five text lines tall; the vehicle picture and the driver photo fill all five,
    // the description three.
    QCOMPARE(g->rowHeight(), 5 * lh);
    const QRect row(0, 0, g->viewport()->width(), g->rowHeight());
    QCOMPARE(g->cellRect(row, W::cxCarsViewImage, 0), QRect(0, 0, VeskImageWidth, 5 * lh));
    // The vehicle picture takes the leftmost 160 pixels and the name starts right after it.
    QCOMPARE(g->cellRect(row, W::cxCarsViewCarName, 0).topLeft(), QPoint(VeskImageWidth, 0));
    QCOMPARE(g->cellRect(row, W::cxCarsViewCarDesc, 0).height(), 3 * lh);
    const QRect photo = g->cellRect(row, W::cxCarsViewDriverImage1, 0);
    QCOMPARE(photo.size(), QSize(90, 5 * lh));
    // The first driver's name starts right after its photo, the second driver's block lies further
    // right, and the last description reaches the viewport's right edge.
    QCOMPARE(g->cellRect(row, W::cxCarsViewDriverName1, 0).left(), photo.right() + 1);
    QVERIFY(g->cellRect(row, W::cxCarsViewDriverName2, 0).left() > g->cellRect(row, W::cxCarsViewDriverName1, 0).right());
    QCOMPARE(g->cellRect(row, W::cxCarsViewDriverDesc2, 0).right(), g->viewport()->width() - 1);
    // CarID has no cell, so the column is hidden although its value stays in the model.
    QVERIFY(g->cellRect(row, W::cxCarsViewCarID, 0).isNull());
    const TGridModel *m = g->model();
    // The captions of the per-driver columns carry no slot number.
    QCOMPARE(m->column(W::cxCarsViewDriverTime1).caption, QStringLiteral("Driver time"));
    QCOMPARE(m->column(W::cxCarsViewWorkPlace2).caption, QStringLiteral("Driver work place"));
    QCOMPARE(m->column(W::cxCarsViewDriverImage1).caption, QStringLiteral("Driver image"));
}

void TestCurrentDrivers::countFollowsTheFilter()
{
    TfrmDriverList *w = open();
    auto *g = control<TGridView>(w, "cxCarsView");
    // Filtering on the first driver's name leaves only car 1 and the count label follows; clearing
    // the filter brings both back.
    g->setFilterText(QStringLiteral("Ana"));
    QCOMPARE(control<QLabel>(w, "dxsCarCount")->text(), QStringLiteral("1"));
    g->clearFilter();
    QCOMPARE(control<QLabel>(w, "dxsCarCount")->text(), QStringLiteral("2"));
}

void TestCurrentDrivers::escapeCloses()
{
    TfrmDriverList *w = open();
    // The key reaches the grid only once the window is active and the tree view has focus.
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *g = control<TGridView>(w, "cxCarsView");
    g->treeView()->setFocus();
    QTest::keyClick(g->treeView(), Qt::Key_Escape);
    // QTRY_VERIFY polls, so a close that happens after the key event returns still passes.
    QTRY_VERIFY(!w->isVisible());
}

void TestCurrentDrivers::failedReadIsShown()
{
    TfrmDriverList *w = nullptr;
    {
        // The window is opened while the button table is away, so its first read fails; the scope
        // ends before the checks, giving the table back to later tests.
        TTableAway away(QStringLiteral("button"));
        w = open();
    }
    auto *status = control<QLabel>(w, "lbStatus");
    QVERIFY(!status->isHidden());
    // The status label shows the server's message naming the missing table.
    QVERIFY2(status->text().contains(QStringLiteral("button' doesn't exist")), qPrintable(status->text()));
    QVERIFY(!w->refreshError().isEmpty());
    // A failed read leaves the grid with no records.
    QCOMPARE(control<TGridView>(w, "cxCarsView")->model()->recordCount(), 0);
}

QTEST_MAIN(TestCurrentDrivers)
#include "tst_currentdrivers.moc"
