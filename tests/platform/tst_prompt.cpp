// The dialog-based prompt: each box has a title of its own, not the program's, and the
// file dialogs show the size, type and date of a file in full.
#include "platform/prompt.h"

#include <QApplication>
#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QStyle>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {
// Runs check on the modal dialog the next step opens, then closes it.
void whenModal(const std::function<void(QWidget *)> &check)
{
    // The timer has no parent and deletes itself with deleteLater once it finds a modal.
    auto *timer = new QTimer;
    // The dialog's exec blocks the caller, so the check runs from this timer inside the dialog's
    // own event loop, polling every 20 ms.
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // The timer stops before check runs, because check may spin the event loop, as qWaitFor
        // does, and the timer must not fire into it again.
        timer->stop();
        timer->deleteLater();
        check(modal);
        // Ok for a message, No for a question.
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            (box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->button(QMessageBox::No))->click();
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    timer->start();
}
} // namespace

class TestPrompt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The display name is set so a box that showed the program's name as its title would match
        // no expected title.
        QApplication::setApplicationDisplayName(QStringLiteral("Marivel 4 Administrator"));
        SetPrompt(nullptr);
    }

    void boxTitles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        // An empty caption falls back to a title chosen by the icon or the kind of box. A caption
        // that is given becomes the title.
        QTest::newRow("error") << "message" << int(IPrompt::Error) << "" << "Greška";
        QTest::newRow("warning") << "message" << int(IPrompt::Warning) << "" << "Upozorenje";
        QTest::newRow("information") << "message" << int(IPrompt::Information) << "" << "Obavijest";
        QTest::newRow("question") << "message" << int(IPrompt::Question) << "" << "Pitanje";
        QTest::newRow("caption given") << "message" << int(IPrompt::Error) << "Backup" << "Backup";
        QTest::newRow("confirm") << "confirm" << 0 << "" << "Potvrda";
        QTest::newRow("confirm or cancel") << "confirmCancel" << 0 << "" << "Potvrda";
        QTest::newRow("input") << "input" << 0 << "" << "Unos";
        QTest::newRow("input with caption") << "input" << 0 << "Lozinka" << "Lozinka";
    }

    void boxTitles()
    {
        QFETCH(QString, kind);
        QFETCH(int, icon);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QString seen;
        bool markup = false;
        // The check is armed before the call, because the prompt does not return until the box is
        // closed.
        whenModal([&](QWidget *box) {
            seen = box->windowTitle();
            // Names from the database in a box are text, never markup.
            if (auto *message = qobject_cast<QMessageBox *>(box))
                markup = message->textFormat() != Qt::PlainText;
        });
        const QString text = QStringLiteral("Vozilo 5 ne postoji.");
        if (kind == QLatin1String("message")) {
            Prompt().message(nullptr, text, IPrompt::Icon(icon), caption);
        } else if (kind == QLatin1String("confirm")) {
            QVERIFY(!Prompt().confirm(nullptr, text, caption));
        } else if (kind == QLatin1String("confirmCancel")) {
            QCOMPARE(Prompt().confirmCancel(nullptr, text, caption), 0);
        } else {
            QString value;
            // The dialog is rejected, so input returns false.
            QVERIFY(!Prompt().input(nullptr, caption, QStringLiteral("Lozinka:"), value));
        }
        QCOMPARE(seen, title);
        QVERIFY(!markup);
    }

    void fileColumnsShowInFull_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }

    void fileColumnsShowInFull()
    {
        QFETCH(bool, save);
        QTemporaryDir dir;
        // A 123456-byte file with a long name gives the name and size columns real text to fit.
        QFile file(dir.filePath(QStringLiteral("marivel-mobile-firmware-4.5.0.12.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(123456, 'x'));
        file.close();
        QStringList clipped;
        int rows = 0;
        whenModal([&](QWidget *modal) {
            // The detail view is found by the object name the widget-based file dialog gives it,
            // and the test fails if there is no such view.
            auto *view = modal->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(view);
            const QModelIndex root = view->rootIndex();
            // The file model lists the folder asynchronously, so the test waits for rows to
            // appear.
            QTRY_VERIFY(view->model()->rowCount(root) > 0);
            rows = view->model()->rowCount(root);
            // Every column as wide as its text with the margins an item view draws beside
            // it, the name with its icon too.
            const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
            const int icon = view->iconSize().isValid() ? view->iconSize().width()
                                                        : view->style()->pixelMetric(QStyle::PM_SmallIconSize);
            auto clippedColumns = [view, root, margins, icon] {
                QStringList out;
                for (int column = 0; column < view->header()->count(); ++column) {
                    const QString text = view->model()->index(0, column, root).data().toString();
                    const int needed = view->fontMetrics().horizontalAdvance(text) + margins +
                                       (column == 0 ? icon + margins + view->indentation() : 0);
                    // Hidden columns are skipped, and each clipped column reports its text and
                    // actual width.
                    if (!view->header()->isSectionHidden(column) && view->columnWidth(column) < needed)
                        out << text + QStringLiteral(" in ") + QString::number(view->columnWidth(column));
                }
                return out;
            };
            (void)QTest::qWaitFor([&] { return clippedColumns().isEmpty(); }, 2000);
            clipped = clippedColumns();
        });
        const QString filter = QStringLiteral("Binary file (*.bin)");
        const QString chosen = save ? Prompt().saveFileName(nullptr, QStringLiteral("Save config"), dir.path(), filter)
                                    : Prompt().openFileName(nullptr, QStringLiteral("Select file"), dir.path(), filter);
        QVERIFY(chosen.isEmpty());
        // The filter lets exactly the one file through.
        QCOMPARE(rows, 1);
        // Joining the list keeps any clipped text and width visible when the test fails.
        QCOMPARE(clipped.join(QStringLiteral("; ")), QString());
    }
};

QTEST_MAIN(TestPrompt)
#include "tst_prompt.moc"
