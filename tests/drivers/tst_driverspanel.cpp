// The Drivers tab's list: rows from the database, keys as shown, the banded layout, the
// count label under filters and refreshes, focus and double click.
#include "drivers/vsk45DriversPanel.h"
#include "m4testdb.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {
QByteArray jpegPhoto()
{
    QImage photo(90, 100, QImage::Format_RGB32);
    photo.fill(QColor(40, 120, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 100);
    return jpeg;
}

void addDriver(int id, const QString &name, int group, const QString &button, const QString &aux = QString(),
               const QString &desc = QString(), const QByteArray &photo = QByteArray())
{
    M4TestDB::exec(QStringLiteral("INSERT INTO drivers SET DriverID=%1, DriverName=\"%2\", DriverGroupID=%3, "
                                  "Button=%4, AUXCode=\"%5\", DriverDesc=\"%6\", DriverImage=\"%7\"")
                       .arg(id)
                       .arg(EscapeSQL(name))
                       .arg(group)
                       .arg(button, EscapeSQL(aux), EscapeSQL(desc), EscapeSQLBytes(photo)));
}
} // namespace

class TestDriversPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { M4TestDB::conn(); }
    void init()
    {
        M4TestDB::reset();
        M4TestDB::exec(QStringLiteral("INSERT INTO dbgroups (DBGroupID, DBType, DBGroupName) VALUES "
                                      "(20, 'D', 'Vozači A'), (21, 'C', 'Kamioni')"));
        m_panel = std::make_unique<TDriversPanel>();
        m_panel->SetConnection(M4TestDB::conn());
        m_panel->resize(800, 500);
    }
    void cleanup() { m_panel.reset(); }

    void keyAsShown_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << "0" << "0x00";
        QTest::newRow("one digit padded") << "15" << "0x0F";
        QTest::newRow("upper case") << "6699" << "0x1A2B";
        QTest::newRow("three digits") << "256" << "0x100";
        QTest::newRow("largest positive") << "9223372036854775807" << "0x7FFFFFFFFFFFFFFF";
        QTest::newRow("top bit set") << "-1" << "0xFFFFFFFFFFFFFFFF";
        QTest::newRow("only the top bit") << "-9223372036854775808" << "0x8000000000000000";
        QTest::newRow("NULL") << "NULL" << "0x00";
    }
    void keyAsShown()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        addDriver(1000010, QStringLiteral("Marko"), 0, stored);
        m_panel->acRefreshDriversExecute();
        const TGridModel *m = m_panel->cxDriversView->model();
        QCOMPARE(m->recordCount(), 1);
        QCOMPARE(m->displayText(0, m_panel->cxDriversViewButton), shown);
    }

    void refreshFillsTheRows()
    {
        addDriver(1000012, QStringLiteral("Zvonko"), 21, "-1", QString(), QString(), "nije slika");
        addDriver(1000010, QStringLiteral("Marko"), 20, "6699", QStringLiteral("A1"), QStringLiteral("prvi\nred"),
                  jpegPhoto());
        addDriver(1000011, QStringLiteral("Ana"), 0, "0");
        m_panel->acRefreshDriversExecute();
        const TDriversPanel &p = *m_panel;
        const TGridModel *m = p.cxDriversView->model();
        QStringList rows;
        for (int record : m->displayOrder()) {
            QStringList cells;
            for (int c : {p.cxDriversViewID, p.cxDriversViewName, p.cxDriversViewGroup, p.cxDriversViewAUXCode,
                          p.cxDriversViewButton, p.cxDriversViewDesc})
                cells << m->displayText(record, c);
            cells << (m->picture(record, p.cxDriversViewImage).isNull() ? "-" : "photo");
            rows << cells.join(QLatin1Char('|'));
        }
        // By name; a group of another kind is no driver group; a picture that does not
        // decode shows nothing.
        QCOMPARE(rows, QStringList({"1000011|Ana|||0x00||-", "1000010|Marko|Vozači A|A1|0x1A2B|prvi\nred|photo",
                                    "1000012|Zvonko|||0xFFFFFFFFFFFFFFFF||-"}));
        QCOMPARE(m->footerTextForColumn(p.cxDriversViewName), QStringLiteral("3"));
        QCOMPARE(p.lbDriverCount->text(), QStringLiteral("3"));

        M4TestDB::exec(QStringLiteral("DELETE FROM drivers WHERE DriverID=1000011"));
        m_panel->acRefreshDriversExecute();
        QCOMPARE(m->recordCount(), 2);
        QCOMPARE(p.lbDriverCount->text(), QStringLiteral("2"));
        QCOMPARE(m->footerTextForColumn(p.cxDriversViewName), QStringLiteral("2"));
    }

    void bandedLayout()
    {
        const TDriversPanel &p = *m_panel;
        TGridView *g = p.cxDriversView;
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        QVERIFY(g->isBanded());
        const int lh = g->lineHeight();
        QCOMPARE(g->rowHeight(), 4 * lh);
        const QRect row(0, 0, g->viewport()->width(), g->rowHeight());
        // The photo spans the record: 140 wide, four lines high.
        QCOMPARE(g->cellRect(row, p.cxDriversViewImage, 0), QRect(0, 0, TDriversPanel::PhotoWidth, 4 * lh));
        // Name, group, AUX code and key under each other in the second band.
        int top = 0;
        for (int c : {p.cxDriversViewName, p.cxDriversViewGroup, p.cxDriversViewAUXCode, p.cxDriversViewButton}) {
            const QRect r = g->cellRect(row, c, 0);
            QCOMPARE(r.left(), TDriversPanel::PhotoWidth);
            QCOMPARE(r.top(), top);
            QCOMPARE(r.height(), lh);
            top += lh;
        }
        // The description fills the third band's four lines to the right edge.
        const QRect desc = g->cellRect(row, p.cxDriversViewDesc, 0);
        QCOMPARE(desc.top(), 0);
        QCOMPARE(desc.height(), 4 * lh);
        QCOMPARE(desc.right(), g->viewport()->width() - 1);
        QVERIFY(desc.left() > TDriversPanel::PhotoWidth);
        QVERIFY(g->cellRect(row, p.cxDriversViewID, 0).isNull());
        const TGridColumn &photo = g->model()->column(p.cxDriversViewImage);
        QVERIFY(!photo.sortable && !photo.filterable);
        QVERIFY(g->model()->column(p.cxDriversViewName).bold && g->model()->column(p.cxDriversViewAUXCode).bold);
        QVERIFY(g->model()->column(p.cxDriversViewDesc).memo);
    }

    void countFollowsTheFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("column");   // -1: any shown column
        QTest::addColumn<QString>("count");
        QTest::newRow("none") << "" << -1 << "3";
        QTest::newRow("name part") << "ark" << -1 << "1";
        QTest::newRow("group") << "vozači" << -1 << "2";
        QTest::newRow("key as shown") << "0x1A" << -1 << "1";
        QTest::newRow("description") << "kamion" << -1 << "1";
        QTest::newRow("no match") << "nitko" << -1 << "0";
        QTest::newRow("name column only") << "vozači" << 0 << "0";
    }
    void countFollowsTheFilter()
    {
        QFETCH(QString, filter);
        QFETCH(int, column);
        QFETCH(QString, count);
        addDriver(1000010, QStringLiteral("Marko"), 20, "6699", QStringLiteral("A1"));
        addDriver(1000011, QStringLiteral("Ana"), 20, "12");
        addDriver(1000012, QStringLiteral("Zvonko"), 0, "13", QString(), QStringLiteral("Vozi kamion"));
        m_panel->acRefreshDriversExecute();
        QCOMPARE(m_panel->lbDriverCount->text(), QStringLiteral("3"));
        TGridView *g = m_panel->cxDriversView;
        g->setFilterText(filter, column == 0 ? m_panel->cxDriversViewName : -1);
        QCOMPARE(m_panel->lbDriverCount->text(), count);
        QCOMPARE(g->model()->footerTextForColumn(m_panel->cxDriversViewName), count);
        // A refresh keeps the filter, and the label follows the new rows.
        addDriver(1000013, QStringLiteral("Marija"), 20, "14");
        m_panel->acRefreshDriversExecute();
        QCOMPARE(m_panel->lbDriverCount->text(), QString::number(g->visibleRecordCount()));
        g->clearFilter();
        QCOMPARE(m_panel->lbDriverCount->text(), QStringLiteral("4"));
    }

    void focusAndDoubleClick()
    {
        addDriver(1000010, QStringLiteral("Marko"), 20, "6699");
        addDriver(1000011, QStringLiteral("Ana"), 0, "12");
        addDriver(1000012, QStringLiteral("Zvonko"), 0, "13");
        QMenu menu;
        m_panel->SetContextMenu(&menu);
        QCOMPARE(m_panel->cxDriversView->contextMenu(), &menu);
        QSignalSpy focus(m_panel.get(), &TDriversPanel::focusedRecordChanged);
        QSignalSpy dbl(m_panel.get(), &TDriversPanel::recordDoubleClicked);
        m_panel->acRefreshDriversExecute();
        QVERIFY(!focus.isEmpty());
        QCOMPARE(focus.last().at(0).toBool(), false);
        QCOMPARE(m_panel->FocusedDriverID(), 0);

        QVERIFY(m_panel->FocusDriver(1000012));
        QCOMPARE(focus.last().at(0).toBool(), true);
        QCOMPARE(m_panel->FocusedDriverID(), 1000012);
        // A refresh keeps the focused driver.
        addDriver(1000013, QStringLiteral("Bruno"), 0, "14");
        m_panel->acRefreshDriversExecute();
        QCOMPARE(m_panel->FocusedDriverID(), 1000012);
        QCOMPARE(focus.last().at(0).toBool(), true);
        // A filter that hides the focused driver leaves no driver focused.
        m_panel->cxDriversView->setFilterText(QStringLiteral("Ana"));
        QVERIFY(!m_panel->HasFocusedRecord());
        QCOMPARE(focus.last().at(0).toBool(), false);
        QVERIFY(!m_panel->FocusDriver(1000012));
        m_panel->cxDriversView->clearFilter();

        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        QTreeView *tv = m_panel->cxDriversView->treeView();
        tv->setFocus();
        QTest::keyClicks(tv, "ma");
        QCOMPARE(m_panel->FocusedDriverID(), 1000010);
        const TGridModel *m = m_panel->cxDriversView->model();
        const QRect name = tv->visualRect(m->indexOfRecord(m->recordOf(tv->currentIndex()), m_panel->cxDriversViewName));
        QVERIFY(name.isValid());
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, name.center());
        QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, name.center());
        QCOMPARE(dbl.count(), 1);
    }

private:
    std::unique_ptr<TDriversPanel> m_panel;
};

QTEST_MAIN(TestDriversPanel)
#include "tst_driverspanel.moc"
