// An exception escaping an event handler is shown as an error, and the program goes on.
#include "platform/application.h"
#include "platform/prompt.h"
#include "db/omxcDirQuery.h"

#include <QPushButton>
#include <QTest>

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void escapingErrorsAreShown_data()
    {
        // Kind 0 throws EDatabaseError and kind 1 a std::runtime_error, so the handler is checked
        // against both the database error type and a standard exception.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("database") << 0 << "Lost connection to server during query";
        QTest::newRow("standard") << 1 << "bad_alloc-like";
    }

    void escapingErrorsAreShown()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        TScriptedPrompt prompt;
        // SetPrompt routes prompts to the scripted one, which records them instead of showing a
        // dialog; it is set back to nullptr before this local prompt is destroyed.
        SetPrompt(&prompt);
        QPushButton button("Write");
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&] {
            ++clicks;
            if (kind == 0)
                throw EDatabaseError(text, 2013);
            throw std::runtime_error(text.toStdString());
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        // The prompt shows only the exception's text, with the error icon; the database code 2013
        // does not appear in it.
        QCOMPARE(prompt.texts(), QStringList{text});
        QCOMPARE(prompt.shown.first().icon, int(IPrompt::Error));
        // Still alive and handling events.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        SetPrompt(nullptr);
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_application.moc"
