/*
 * Builds the dialog for entering one driver event by hand: a date and time field with Clear, Now
 * and Today buttons, vehicle and driver choices, and a Login/Logout pair of radio buttons. The
 * opener sets the connection, user, car ID and key, then calls Activate. Activate reloads both
 * choice lists for that user, preselects the given car and key when they are listed, and shows any
 * load failures in a red status label. OK checks the inputs and writes one row through
 * InsertDriverEvent. A database error keeps the dialog open; success closes it with accept.
 */
#include "drivers/vsk45EditDriverEvent.h"
#include "db/omxcDirQuery.h"
#include "drivers/omxcDriverEvents.h"
#include "login/omxcUser.h"
#include "platform/imagecombo.h"
#include "platform/prompt.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Gives the control both its object name and its accessible name, and returns the same pointer, so
// a widget can be created, named and assigned in one expression.
template <class T>
T *named(T *control, const char *name, const QString &accessibleName)
{
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(accessibleName);
    return control;
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = named(new QPushButton(caption, parent), name, caption);
    // These buttons are not auto-default, so Enter pressed in a field goes to OK, which is made
    // the default button below.
    b->setAutoDefault(false);
    return b;
}

// The lowest date the field takes stands for "no date".
const QDateTime kNoDate(QDate(1900, 1, 1), QTime(0, 0));

} // namespace

TfrmEditDriverEvent::TfrmEditDriverEvent(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditDriverEvent"));
    setWindowTitle(QStringLiteral("Add driver's event"));

    edtDate = named(new QDateTimeEdit(this), "edtDate", QStringLiteral("Event datum"));
    edtDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    edtDate->setCalendarPopup(true);
    // With kNoDate as the minimum and a blank special value text, the field shows empty whenever
    // it holds its minimum. Clear relies on this to mean "no date".
    edtDate->setMinimumDateTime(kNoDate);
    edtDate->setSpecialValueText(QStringLiteral(" "));
    auto *lbDate = new QLabel(QStringLiteral("Event datum"), this);
    lbDate->setBuddy(edtDate);
    btnClear = button("btnClear", QStringLiteral("Clear"), this);
    btnNow = button("btnNow", QStringLiteral("Now"), this);
    btnToday = button("btnToday", QStringLiteral("Today"), this);

    edtVehicle = named(new TImageComboBox(this), "edtVehicle", QStringLiteral("Vehicle"));
    edtVehicle->setMinimumContentsLength(24);
    auto *lbVehicle = new QLabel(QStringLiteral("Vehicle"), this);
    lbVehicle->setBuddy(edtVehicle);
    edtDriver = named(new TImageComboBox(this), "edtDriver", QStringLiteral("Driver"));
    edtDriver->setMinimumContentsLength(24);
    auto *lbDriver = new QLabel(QStringLiteral("Driver"), this);
    lbDriver->setBuddy(edtDriver);

    rgLogin = named(new QGroupBox(QStringLiteral(" Login/Logout "), this), "rgLogin", QStringLiteral("Login/Logout"));
    rbLogin = named(new QRadioButton(QStringLiteral("Login"), rgLogin), "rbLogin", QStringLiteral("Login"));
    rbLogout = named(new QRadioButton(QStringLiteral("Logout"), rgLogin), "rbLogout", QStringLiteral("Logout"));
    rbLogin->setChecked(true);
    auto *columns = new QHBoxLayout(rgLogin);
    columns->addWidget(rbLogin, 1);
    columns->addWidget(rbLogout, 1);

    lbStatus = named(new QLabel(this), "lbStatus", QStringLiteral("Status"));
    lbStatus->setWordWrap(true);
    QPalette pal = lbStatus->palette();
    pal.setColor(QPalette::WindowText, Qt::darkRed);
    lbStatus->setPalette(pal);
    lbStatus->hide();

    btnOk = button("btnOk", QStringLiteral("Ok"), this);
    btnOk->setDefault(true);
    btnCancel = button("btnCancel", QStringLiteral("Cancel"), this);

    for (QPushButton *b : {btnClear, btnNow, btnToday})
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The width is the text width of a sample in the display format, plus a 60-pixel margin.
    edtDate->setMinimumWidth(edtDate->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 60);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(edtDate, 1);
    dateRow->addWidget(btnClear);
    dateRow->addWidget(btnNow);
    dateRow->addWidget(btnToday);
    auto *grid = new QGridLayout;
    grid->addWidget(lbDate, 0, 0);
    grid->addLayout(dateRow, 0, 1);
    grid->addWidget(lbVehicle, 1, 0);
    grid->addWidget(edtVehicle, 1, 1);
    grid->addWidget(lbDriver, 2, 0);
    grid->addWidget(edtDriver, 2, 1);
    grid->addWidget(rgLogin, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lbStatus);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(btnClear, &QPushButton::clicked, this, &TfrmEditDriverEvent::btnClearClick);
    connect(btnNow, &QPushButton::clicked, this, &TfrmEditDriverEvent::btnNowClick);
    connect(btnToday, &QPushButton::clicked, this, &TfrmEditDriverEvent::btnTodayClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmEditDriverEvent::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Starts the field at the current time, so a new event needs no typing.
    btnNowClick();
}

void TfrmEditDriverEvent::btnClearClick()
{
    edtDate->setDateTime(kNoDate);
}

void TfrmEditDriverEvent::btnNowClick()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Rebuilds the time from hour, minute and second so that milliseconds are dropped. For
    // example, 14:05:09.731 becomes 14:05:09, which matches the precision of the display format.
    edtDate->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())));
}

void TfrmEditDriverEvent::btnTodayClick()
{
    edtDate->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
}

bool TfrmEditDriverEvent::dateEmpty() const
{
    // The field cannot go below kNoDate, so this is true exactly when the field shows its blank
    // special value.
    return edtDate->dateTime() <= kNoDate;
}

void TfrmEditDriverEvent::Activate()
{
    QStringList errors;
    const TOMXUser noUser;
    // Without a user, an empty default TOMXUser is passed to the loaders. It lives until Activate
    // returns, which covers both loads.
    const TOMXUser &user = m_user ? *m_user : noUser;
    const QIcon carIcon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    const QIcon driverIcon = style()->standardIcon(QStyle::SP_DirHomeIcon);

    // Each list is cleared first, so calling Activate again does not duplicate entries.
    edtVehicle->clearItems();
    const TEventChoice vehicles = LoadEventVehicles(m_connection, user);
    if (!vehicles.Ok)
        errors << QStringLiteral("Vozila nisu učitana: ") + vehicles.ErrorText;
    for (const TEventChoiceItem &v : vehicles.Rows)
        edtVehicle->addValue(StrToIntDef(v.Value, 0), v.Text, carIcon);
    if (edtVehicle->count() > 0)
        edtVehicle->setValue(edtVehicle->indexOfValue(m_carID) >= 0 ? QVariant(m_carID) : edtVehicle->itemData(0));

    edtDriver->clearItems();
    const TEventChoice drivers = LoadEventDrivers(m_connection, user);
    if (!drivers.Ok)
        errors << QStringLiteral("Vozači nisu učitani: ") + drivers.ErrorText;
    for (const TEventChoiceItem &d : drivers.Rows)
        edtDriver->addValue(d.Value, d.Text, driverIcon);
    if (edtDriver->count() > 0)
        edtDriver->setValue(edtDriver->indexOfValue(m_button) >= 0 ? QVariant(m_button) : edtDriver->itemData(0));
    // Failures from both loads appear together, one per line. An empty list hides the label.
    showStatus(errors);
}

void TfrmEditDriverEvent::showStatus(const QStringList &lines)
{
    lbStatus->setText(lines.join(QLatin1Char('\n')));
    lbStatus->setVisible(!lines.isEmpty());
}

void TfrmEditDriverEvent::btnOkClick()
{
    // Nothing is written without a time, a vehicle and a driver.
    if (dateEmpty()) {
        Prompt().message(this, QStringLiteral("Unesite vrijeme događaja"), IPrompt::Error);
        return;
    }
    if (!edtVehicle->valueShown()) {
        Prompt().message(this, QStringLiteral("Odaberite vozilo"), IPrompt::Error);
        return;
    }
    if (!edtDriver->valueShown()) {
        Prompt().message(this, QStringLiteral("Odaberite vozača"), IPrompt::Error);
        return;
    }
    try {
        // The vehicle goes in as an int and the driver as its key text. The Login radio button
        // decides the direction, so Logout is simply the unchecked case.
        InsertDriverEvent(m_connection, edtVehicle->value().toInt(), TDateTime::fromQDateTime(edtDate->dateTime()),
                          edtDriver->value().toString(), rbLogin->isChecked());
    } catch (const EDatabaseError &e) {
        Prompt().message(this, e.message(), IPrompt::Error);
        return;
    }
    // Only a successful insert reaches accept, so the opener can treat an accepted dialog as one
    // row written.
    accept();
}
