/*
 * Shows a borderless strip that slides open to 84 pixels, takes one log-in attempt or a cancel,
 * then slides closed and ends the dialog with LoginResult. The caller sets the connection, user
 * record, application name and last user before execute(). showEvent fills the user choice and
 * queues FormActivate, which starts tmScroll opening. TryLogin or btnCancelClick sets m_attempted
 * and turns tmScroll to closing, and the last tick calls done(). With one or two arguments,
 * execute() skips the window and makes the attempt directly.
 */
#include "login/vsk45Login.h"
#include "base/vsk45Images.h"
#include "db/omxcDirQuery.h"
#include "login/omxcLogin.h"
#include "login/omxcUser.h"
#include "login/vsk45PassInput.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

// LoginResult starts as lrCancelled, so a dialog closed without an attempt reports a cancel.
TfrmLogin::TfrmLogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), LoginResult(lrCancelled)
{
    setObjectName(QStringLiteral("frmLogin"));
    m_arguments = QCoreApplication::arguments().mid(1);

    lbApplicationShadow = new QLabel(this);
    lbApplicationShadow->setObjectName(QStringLiteral("lbApplicationShadow"));
    lbApplicationShadow->setAccessibleName(QStringLiteral("Application"));
    lbApplication = new QLabel(this);
    lbApplication->setObjectName(QStringLiteral("lbApplication"));
    lbApplication->setAccessibleName(QStringLiteral("Application"));
    QFont appFont = lbApplication->font();
    appFont.setBold(true);
    appFont.setPointSizeF(appFont.pointSizeF() * 1.15);
    for (QLabel *l : {lbApplicationShadow, lbApplication}) {
        l->setFont(appFont);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QPalette pal = lbApplication->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    lbApplication->setPalette(pal);
    pal.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
    lbApplicationShadow->setPalette(pal);
    // The shadow label sits one pixel right of and below the white one to form a drop shadow; both
    // ignore the mouse, so clicks reach the dialog.
    lbApplicationShadow->setGeometry(150, 3, 178, 20);
    lbApplication->setGeometry(149, 2, 178, 20);

    lbUserName = new QLabel(QStringLiteral("User name"), this);
    lbUserName->setObjectName(QStringLiteral("lbUserName"));
    lbUserName->setAccessibleName(lbUserName->text());
    lbPassword = new QLabel(QStringLiteral("Password"), this);
    lbPassword->setObjectName(QStringLiteral("lbPassword"));
    lbPassword->setAccessibleName(lbPassword->text());
    pal = lbUserName->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    lbUserName->setPalette(pal);
    lbPassword->setPalette(pal);
    lbUserName->setGeometry(10, 27, 80, 22);
    lbPassword->setGeometry(10, 55, 80, 22);

    edtUserName = new QComboBox(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->setAccessibleName(lbUserName->text());
    edtUserName->setGeometry(92, 26, 200, 24);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setAccessibleName(lbPassword->text());
    SetPasswordMask(edtPassword);
    edtPassword->setGeometry(92, 54, 200, 24);
    lbUserName->setBuddy(edtUserName);
    lbPassword->setBuddy(edtPassword);

    btnCancel = new QToolButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setIcon(CancelButtonImage());
    btnCancel->setToolTip(QStringLiteral("Cancel"));
    btnCancel->setAccessibleName(QStringLiteral("Cancel"));
    btnCancel->setAutoRaise(true);
    btnCancel->setGeometry(300, 26, 26, 24);
    // The buttons take no focus, so Return keeps going to the user name or password field.
    btnCancel->setFocusPolicy(Qt::NoFocus);
    btnLogin = new QToolButton(this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setIcon(LoginButtonImage());
    btnLogin->setToolTip(QStringLiteral("Login"));
    btnLogin->setAccessibleName(QStringLiteral("Login"));
    btnLogin->setAutoRaise(true);
    btnLogin->setGeometry(300, 54, 26, 24);
    btnLogin->setFocusPolicy(Qt::NoFocus);

    tmScroll = new QTimer(this);
    tmScroll->setObjectName(QStringLiteral("tmScroll"));
    tmScroll->setInterval(5);
    connect(tmScroll, &QTimer::timeout, this, &TfrmLogin::tmScrollTimer);
    connect(btnLogin, &QToolButton::clicked, this, &TfrmLogin::TryLogin);
    connect(btnCancel, &QToolButton::clicked, this, &TfrmLogin::btnCancelClick);
    connect(edtPassword, &QLineEdit::returnPressed, this, &TfrmLogin::TryLogin);

    resize(FullWidth, FullHeight);
}

int TfrmLogin::execute()
{
    if (commandLineMode()) {
        // Never shown: the attempt runs at once and there is nothing to slide.
        FormShow();
        edtUserName->setCurrentIndex(-1);
        // An unreadable ID gives 0. The attempt uses this number even when the list has no such
        // user, in which case the choice shows nothing.
        const int chosen = StrToIntDef(m_arguments.value(0), 0);
        const int index = edtUserName->findData(chosen);
        edtUserName->setCurrentIndex(index);
        edtPassword->setText(m_arguments.value(1));
        m_attempted = true;
        TOMXUser local;
        QString error;
        // local takes the record when no user was set, so ::TryLogin always has a target.
        LoginResult = ::TryLogin(m_connection, chosen, edtPassword->text(), m_applicationName,
                                 m_user ? *m_user : local, &error);
        if (!error.isEmpty())
            m_readError = error;
        m_height = 0;
        return LoginResult;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // Centres the full-size window; FormActivate later shifts it 5 pixels left and 60 down.
        move(avail.center() - QPoint(FullWidth / 2, FullHeight / 2));
    }
    exec();
    return LoginResult;
}

void TfrmLogin::FormShow()
{
    edtUserName->clear();
    const TLoginUsers users = LoadLoginUsers(m_connection);
    for (const TLoginUserRow &row : users.Rows)
        edtUserName->addItem(row.UserName, row.UserID);
    // Without a list there is nothing to choose; the choice tells why.
    m_readError = users.ErrorText;
    // m_readError is overwritten here, so an earlier failed read is forgotten once the list loads.
    const QString problem = users.Ok ? QString() : QStringLiteral("Greška: ") + users.ErrorText;
    edtUserName->setPlaceholderText(problem);
    edtUserName->setToolTip(problem);
    edtPassword->clear();
    // With no last user, the first entry is chosen and the name has focus. Otherwise the last user
    // is chosen (or none, when findData finds no such ID) and the password has focus.
    if (m_lastUserID == 0) {
        edtUserName->setCurrentIndex(edtUserName->count() > 0 ? 0 : -1);
        edtUserName->setFocus();
    } else {
        edtUserName->setCurrentIndex(edtUserName->findData(m_lastUserID));
        edtPassword->setFocus();
    }
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs once; a later show after hiding keeps the list and any typed text.
    if (m_activated)
        return;
    FormShow();
    // Queued so that FormActivate runs after the show has finished, when moving and activating the
    // window take effect.
    QTimer::singleShot(0, this, &TfrmLogin::FormActivate);
}

void TfrmLogin::FormActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    if (m_attempted)
        return;
    move(pos() + QPoint(-5, 60));
    lbApplication->setText(m_applicationName);
    lbApplicationShadow->setText(m_applicationName);
    setWindowTitle(QStringLiteral("Marivel 4 ") + m_applicationName);
    activateWindow();
    // The strip shrinks to one line and then grows by ScrollStep on each tick.
    setSlideHeight(0);
    m_direction = +1;
    tmScroll->start();
}

void TfrmLogin::setSlideHeight(int height)
{
    // Clamped to 0..84, so a step past either end stops at that end.
    m_height = qBound(0, height, int(FullHeight));
    // A window cannot be 0 pixels high; one line stands for the closed strip.
    resize(FullWidth, qMax(1, m_height));
}

void TfrmLogin::tmScrollTimer()
{
    if (m_direction > 0) {
        // Opening from 0 takes 7 ticks of 12 pixels (0, 12, ..., 84); closing from 84 also takes 7
        // ticks and then ends the dialog.
        setSlideHeight(m_height + ScrollStep);
        if (m_height >= FullHeight)
            tmScroll->stop();
    } else if (m_direction < 0) {
        setSlideHeight(m_height - ScrollStep);
        if (m_height <= 0) {
            tmScroll->stop();
            slideClosed();
        }
    } else {
        tmScroll->stop();
    }
}

void TfrmLogin::slideClosed()
{
    // done() ends exec() in execute(), which returns LoginResult itself.
    done(LoginResult);
}

void TfrmLogin::TryLogin()
{
    // Return on the password field and a click can both arrive; only the first one counts.
    if (m_attempted)
        return;
    m_attempted = true;
    const int chosen = edtUserName->currentIndex() >= 0 ? edtUserName->currentData().toInt() : 0;
    TOMXUser local;
    QString error;
    LoginResult = ::TryLogin(m_connection, chosen, edtPassword->text(), m_applicationName, m_user ? *m_user : local,
                             &error);
    if (!error.isEmpty())
        m_readError = error;
    // Input is locked while the strip closes, since the result is already fixed.
    edtUserName->setEnabled(false);
    edtPassword->setEnabled(false);
    m_direction = -1;
    tmScroll->start();
}

void TfrmLogin::btnCancelClick()
{
    if (m_attempted)
        return;
    m_attempted = true;
    LoginResult = lrCancelled;
    m_direction = -1;
    tmScroll->start();
}

void TfrmLogin::reject()
{
    // Escape and closing the window come here. While the window is shown, they slide the strip
    // closed as a cancel instead of closing at once.
    if (!isVisible()) {
        QDialog::reject();
        return;
    }
    btnCancelClick();
}

void TfrmLogin::keyPressEvent(QKeyEvent *event)
{
    // Return is accepted here, so it does not reach QDialog's own handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() == edtUserName)
            edtPassword->setFocus();
        else if (focusWidget() == edtPassword)
            TryLogin();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmLogin::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    // Any click on the strip itself, outside the fields, makes an attempt.
    TryLogin();
}

void TfrmLogin::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The gradient spans FullHeight rather than the current height, so the colours stay in place
    // while the strip slides.
    QLinearGradient g(0, 0, 0, FullHeight);
    g.setColorAt(0, QColor(0x2b, 0x7a, 0xb0));
    g.setColorAt(1, QColor(0x12, 0x32, 0x4f));
    p.fillRect(rect(), g);
    p.setPen(QColor(0xf3, 0x9c, 0x12));
    p.drawLine(0, 0, width(), 0);
    p.setPen(QColor(0x0b, 0x1d, 0x2e));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
