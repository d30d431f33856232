#pragma once
// The vehicle events report: an unsent HTML e-mail ("temp.eml"), a MIME message whose
// one part is HTML in Windows-1250, quoted-printable, with every line ended by CR LF and
// at most 76 characters long; one table of the events with a heading for each vehicle.
// Values are HTML-escaped; the markup is written as it is.
// Rows are written as they come, so a report of any size never sits in memory.
#include "base/omxcDateTime.h"
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>

class QIODevice;
struct TCarEventRow;

struct TEventMailRow {
    int CarID = 0;
    QString CarName;
    QString EventType;
    TDateTime Start;
    std::optional<double> DurationDays;   // none: an empty cell; negative or NaN: "?"
    double DownloadedKB = 0;              // negative or NaN: "?"
    double UploadedKB = 0;
    int Result = 0;                       // result code 0..255, decides the cell's colour
    QString ResultText;
    QString Description;
    QString User;
};
TEventMailRow EventMailRow(const TCarEventRow &row);

struct TEventMailOptions {
    QString AdminEmail;
    QString PeriodText;                   // as the period field shows it
    TDateTime Now;                        // printed in the last line
    QLocale Locale;                       // dates, times and the decimal point
    QString Notice = QStringLiteral("Marivel 4 Administrator");
};

// Name of the report file in the data folder.
inline constexpr char EventMailFileName[] = "temp.eml";

// Writes the report to a device: begin(), row() for each event in load order, finish().
class TEventMailWriter {
public:
    TEventMailWriter(QIODevice &out, const TEventMailOptions &options);
    // Writes nothing and fails when the address is refused (MailAddressError).
    void begin();
    void row(const TEventMailRow &row);
    void finish();
    // A write to the device failed, or the address was refused.
    bool failed() const { return m_failed; }

private:
    // Quoted-printable markup of at most 75 characters.
    void markup(const char *text);
    void value(const QString &text);
    QString dateTimeText(TDateTime dt);
    void endLine();
    void flush();

    QIODevice &m_out;
    TEventMailOptions m_options;
    QString m_timeFormat;
    QChar m_point;
    int m_day = 0;
    QString m_dayText;
    QByteArray m_buffer;
    int m_column = 0;
    bool m_first = true;
    int m_carID = 0;
    bool m_failed = false;
};

// A source hands every row to the sink in load order; it returns false and sets error
// when it could not (a failed read).
using TEventMailSink = std::function<void(const TEventMailRow &)>;
using TEventMailSource = std::function<bool(const TEventMailSink &sink, QString *error)>;

struct TEventMailResult {
    bool Ok = true;
    QString ErrorText;
};
// Writes the report to path; the file is replaced only when the address is accepted and
// the source and every write succeeded, otherwise it is left as it was.
TEventMailResult WriteEventMailFile(const QString &path, const TEventMailOptions &options,
                                    const TEventMailSource &source);

// Why the address cannot go into the "To:" header (a line break or another control
// character, shown escaped); empty when it can.
QString MailAddressError(const QString &address);
// A value as it goes into the HTML part: HTML-escaped, Windows-1250 (characters the code
// page lacks as character references), quoted-printable; soft line breaks keep lines at
// most 76 characters when the value starts at column `column`, which is advanced.
QByteArray EncodeMailValue(const QString &text, int &column);
void AppendMailValue(QByteArray &out, const QString &text, int &column);

// The locale's short date, long time (without a time zone) and both, as the report
// and the grid show them: "?" for an invalid date-time, empty for the zero value.
QString MailLongTimeFormat(const QLocale &locale);
QString MailDateTimeText(TDateTime dt, const QLocale &locale);

// Opens a file with the desktop's handler for its kind; false when none could.
using TFileOpener = std::function<bool(const QString &path)>;
bool OpenWithDesktop(const QString &path);
