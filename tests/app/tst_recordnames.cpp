// Names from the database shown as what they are: plain text on one line, shortened to the
// room they have with the whole name in the tool tip, and no dialog past the screen.
#include "console/omxcConsoleContext.h"
#include "m4testdb.h"
#include "maint/vsk45Maintain.h"
#include "platform/plaintext.h"
#include "platform/prompt.h"
#include "queues/vsk45SendZone.h"
#include "queues/vsk45SleepCommand.h"
#include "users/vsk45SelectCars.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

namespace {

// Builds test names long enough to need shortening. Each emoji is two UTF-16 units, so 255 of them
// make 510.
QString repeated(const QString &piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Shared by the tool-tip and message-box tests. The 255 `Š` letters form one word with no place to
// wrap.
void addNames()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("Kamion Đakovo");
    QTest::newRow("markup") << QStringLiteral("<h1>Kamion</h1><img src=\"/tmp/x.png\"><b>7</b> &amp; <a href=\"x\">a</a>");
    QTest::newRow("255 emoji") << repeated(QStringLiteral("\U0001F69A"), 255);
    QTest::newRow("255 letters in one word") << repeated(QStringLiteral("Š"), 255);
    QTest::newRow("control characters") << QStringLiteral("Kamion\n7\tA\r\x01\x1b[31mB\x7f");
    QTest::newRow("right-to-left marks") << QStringLiteral("\u202eKamion 7\u200f \u05E9\u05DC\u05D5\u05DD\u202c");
}

// What a tool tip given as markup reads as.
QString toolTipText(const QString &toolTip)
{
    // Parses the tool tip as HTML and returns the visible text. Any markup in the name that was
    // not escaped would vanish and fail the comparison.
    QTextDocument doc;
    doc.setHtml(toolTip);
    return doc.toPlainText();
}

// `\n`, `\t`, `\x01`, ESC and `\x7f` count as controls. U+2028 and the direction marks fall in
// other categories.
bool hasControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The available geometry excludes panels and taskbars.
QRect screenArea(QWidget *w) { return w->screen()->availableGeometry(); }

} // namespace

class TestRecordNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Clears the global prompt that `dialogsShowTheName` points at its stack-local
    // `TScriptedPrompt`.
    void cleanup() { SetPrompt(nullptr); }

    void oneLineText_data();
    void oneLineText();
    void toolTipShowsTheTextLiterally_data() { addNames(); }
    void toolTipShowsTheTextLiterally();
    void labelsLeftToGuessShowPlainText();
    void windowWiderThanTheScreenIsFitted();
    void dialogsShowTheName_data();
    void dialogsShowTheName();
    void messageBoxStaysOnTheScreen_data() { addNames(); }
    void messageBoxStaysOnTheScreen();
};

void TestRecordNames::initTestCase()
{
    // Installed before any widget exists; `labelsLeftToGuessShowPlainText` depends on it.
    InstallPlainTextLabels();
    M4TestDB::conn();
}

void TestRecordNames::init()
{
    M4TestDB::reset();
}

void TestRecordNames::oneLineText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "Kamion Đakovo" << "Kamion Đakovo";
    // Each break or tab becomes one space on its own, so `\r\n` gives two spaces between b and c.
    QTest::newRow("line breaks and tabs") << "a\nb\r\nc\td\u2028e\u0085f" << "a b  c d e f";
    // Each other control becomes U+FFFD while the rest of the escape sequence, `[0m`, stays.
    QTest::newRow("other controls") << "a\x01"
                                       "b\x1b[0m\x7f"
                                    << "a\uFFFDb\uFFFD[0m\uFFFD";
    QTest::newRow("markup stays as typed") << "<b>x</b>" << "<b>x</b>";
    QTest::newRow("direction marks stay") << "\u202eab\u200f" << "\u202eab\u200f";
    QTest::newRow("emoji stay whole") << "\U0001F69A\U0001F69A" << "\U0001F69A\U0001F69A";
}

void TestRecordNames::oneLineText()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(OneLineText(text), line);
}

void TestRecordNames::toolTipShowsTheTextLiterally()
{
    QFETCH(QString, name);
    // Names with controls are shown in their one-line form, so that form is what the tool tip must
    // read as.
    if (hasControl(name))
        name = OneLineText(name);
    QCOMPARE(toolTipText(PlainToolTip(name)), name);
    // An empty name gives an empty tool tip, not an empty markup string.
    QVERIFY(PlainToolTip(QString()).isEmpty());
}

void TestRecordNames::labelsLeftToGuessShowPlainText()
{
    QWidget window;
    // Text that looks like markup, with the format left to guess, must end up plain.
    auto *guessed = new QLabel(QStringLiteral("<b>Zona</b> <img src=\"x\">"), &window);
    auto *rich = new QLabel(&window);
    rich->setTextFormat(Qt::RichText);
    rich->setText(QStringLiteral("<b>bold</b>"));
    window.show();
    QCOMPARE(guessed->textFormat(), Qt::PlainText);
    QCOMPARE(rich->textFormat(), Qt::RichText);
    // Set after it is shown, still plain.
    guessed->setText(QStringLiteral("<h1>Drugi</h1>"));
    QCOMPARE(guessed->textFormat(), Qt::PlainText);
    // The size hint is wider than the literal tag `<h1>`, so the tags are laid out as text.
    QVERIFY(guessed->sizeHint().width() > QFontMetrics(guessed->font()).horizontalAdvance(QStringLiteral("<h1>")));
}

void TestRecordNames::windowWiderThanTheScreenIsFitted()
{
    QDialog dialog;
    // Made 900 px wider than the available area and moved 300 px in. After `show`, the whole frame
    // must be inside that area.
    dialog.resize(screenArea(&dialog).width() + 900, 200);
    dialog.move(screenArea(&dialog).topLeft() + QPoint(300, 100));
    dialog.show();
    QVERIFY(screenArea(&dialog).contains(dialog.frameGeometry()));
}

void TestRecordNames::dialogsShowTheName_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    // Each dialog is paired with the object name of the label that shows the vehicle.
    const QList<QPair<QString, QString>> dialogs = {
        {"Send sleep command", "lbVehicle"},
        {"Send zone to vehicle", "lbVehicle"},
        {"Copy file to vehicle", "lbVehicle"},
        {"Maintain", "lbVehicles"}};
    struct TNameRow {
        const char *tag;
        QString name;
    };
    const QList<TNameRow> names = {
        {"plain", QStringLiteral("Kamion Đakovo")},
        {"markup", QStringLiteral("<h1>Kamion</h1><img src=\"/tmp/x.png\"><b>7</b>")},
        {"255 emoji", repeated(QStringLiteral("\U0001F69A"), 255)},
        {"255 letters", repeated(QStringLiteral("Š"), 255)},
        {"control characters", QStringLiteral("Kamion\n7\tA\x01")},
        {"right-to-left marks", QStringLiteral("\u202eKamion 7\u200f \u05E9\u05DC\u05D5\u05DD")}};
    // Every dialog with every name gives 4 × 6 = 24 rows.
    for (const auto &d : dialogs)
        for (const TNameRow &n : names)
            QTest::addRow("%s, %s", qPrintable(d.first), n.tag) << d.first << d.second << n.name;
}

void TestRecordNames::dialogsShowTheName()
{
    QFETCH(QString, dialog);
    QFETCH(QString, label);
    QFETCH(QString, name);
    M4TestDB::exec(QStringLiteral("INSERT INTO cars (CarID, CarName) VALUES (100, '") + EscapeSQL(name)
                   + QStringLiteral("')"));
    TScriptedPrompt prompt;
    SetPrompt(&prompt);
    TConsoleContext context(M4TestDB::conn());
    // An administrator user, for the dialogs that check rights through the context.
    context.user().UserID = 3;
    context.user().IsAdmin = true;
    context.setDataDir(QDir::tempPath() + QStringLiteral("/m4recordnames"));

    std::unique_ptr<QDialog> window;
    if (dialog == QLatin1String("Send sleep command")) {
        auto w = std::make_unique<TfrmSleepCommand>();
        w->setConnection(context.connection());
        w->setCarID(100);
        w->setVehicleName(name);
        window = std::move(w);
    } else if (dialog == QLatin1String("Send zone to vehicle")) {
        auto w = std::make_unique<TfrmSendZone>();
        w->setCarID(100);
        w->setVehicleName(name);
        QVERIFY(w->setContext(context));
        window = std::move(w);
    } else if (dialog == QLatin1String("Copy file to vehicle")) {
        auto w = std::make_unique<TfrmSelectCars>();
        w->setHeading(name);
        w->setContext(context);
        window = std::move(w);
    } else {
        // The name as a test pass of the repairs meets the vehicle.
        M4TestDB::exec("INSERT INTO move (CarID, MoveTime, MoveX, MoveY, MoveSpeed) VALUES "
                       "(100, NOW() - INTERVAL 1 HOUR, 16.44, 43.51, 0)");
        auto w = std::make_unique<TfrmMaintain>();
        w->setContext(context);
        w->show();
        w->findChild<QRadioButton *>(QStringLiteral("rbGPSFix"))->setChecked(true);
        w->findChild<QPushButton *>(QStringLiteral("btnTest"))->click();
        // The test pass runs asynchronously. The wait allows up to 60 s for it to finish.
        QVERIFY(QTest::qWaitFor([&] { return !w->isRunning(); }, 60000));
        window = std::move(w);
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    auto *shown = window->findChild<TNameLabel *>(label);
    QVERIFY(shown);
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    QCOMPARE(shown->name(), name);
    const QString line = OneLineText(name);
    const QString text = shown->text();
    QVERIFY(!text.contains(QLatin1Char('\n')) && !hasControl(text));
    // A shortened name ends in U+2026, and what comes before it is a prefix of the one-line form.
    if (shown->isElided()) {
        QVERIFY2(text.endsWith(QChar(0x2026)), qPrintable(text));
        QVERIFY(line.startsWith(text.chopped(1)));
    } else {
        QCOMPARE(text, line);
    }
    // The tool tip carries the full one-line name whenever the label shows less than, or differs
    // from, the stored name.
    if (shown->isElided() || line != name)
        QCOMPARE(toolTipText(shown->toolTip()), line);
    // The name fits its room, and the window the screen with its buttons.
    QVERIFY(QFontMetrics(shown->font()).horizontalAdvance(text) <= shown->contentsRect().width());
    const QRect area = screenArea(window.get());
    QVERIFY2(window->frameGeometry().width() <= area.width(), qPrintable(QString::number(window->width())));
    QVERIFY(area.contains(window->frameGeometry()));
    // Every visible button, in window coordinates, must lie inside the window.
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        const QRect r(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        QVERIFY2(window->rect().contains(r), qPrintable(button->objectName()));
    }
}

void TestRecordNames::messageBoxStaysOnTheScreen()
{
    QFETCH(QString, name);
    QRect box, area;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    // `confirm` blocks in the message box's own event loop, so this zero-delay call runs while the
    // box is open. Rejecting it lets `confirm` return.
    QTimer::singleShot(0, [&] {
        auto *open = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // With no open message box, nothing is recorded, and the later check on `box.isValid()`
        // fails.
        if (!open)
            return;
        QTest::qWaitForWindowExposed(open);
        box = open->frameGeometry();
        area = screenArea(open);
        auto *label = open->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        text = label ? label->text() : QString();
        format = label ? label->textFormat() : Qt::AutoText;
        open->reject();
    });
    Prompt().confirm(nullptr, NamedQuestion(QStringLiteral("Obrisati vozilo, jeste li sigurni?"), name));
    QVERIFY(box.isValid());
    QCOMPARE(format, Qt::PlainText);
    // The question and the name are joined by a line break, with the name in its one-line form.
    QCOMPARE(text, QStringLiteral("Obrisati vozilo, jeste li sigurni?\n") + OneLineText(name));
    QVERIFY2(area.contains(box), qPrintable(QString::number(box.width()) + QLatin1Char('x') + QString::number(box.height())));
}

QTEST_MAIN(TestRecordNames)
#include "tst_recordnames.moc"
