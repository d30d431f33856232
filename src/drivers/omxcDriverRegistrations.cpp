/*
 * Finds the keys registered on each vehicle by balancing log-ins against log-outs in the button
 * table, and fills one row per vehicle with up to two drivers. LoadCurrentRegistrations uses one
 * query object for a fixed sequence of reads: vehicle descriptions, a streamed pass over button
 * counted per vehicle and key in TRowCount, the drivers of the kept keys, then the photos of each
 * vehicle's first driver. LoadCurrentRegistrationsPerVehicle builds the same rows with several
 * statements per vehicle. Both count statements through openRead and stop at the first failed
 * read, leaving no rows and the error.
 */
#include "drivers/omxcDriverRegistrations.h"
#include "db/omxcDirQuery.h"
#include "mapstore/omxcStorage.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcRegistrations, "m4.drivers")

namespace {

// The number of drivers shown per vehicle; both loaders cut the registered keys to this many.
constexpr int kShownDrivers = 2;

QString readError(const TOMXDirQuery &q)
{
    return q.Connection && q.Connection->Connected() && !q.LastErrorText().isEmpty()
               ? q.LastErrorText()
               : QStringLiteral("Not connected to the database");
}

// Clears any rows already built, so a failure part-way through the per-vehicle loader leaves none.
void setFailed(const TOMXDirQuery &q, TCurrentRegistrations &result)
{
    result.Rows.clear();
    result.Ok = false;
    result.ErrorText = readError(q);
    qCWarning(lcRegistrations).noquote() << "current registrations not read:" << result.ErrorText;
}

// Counts and opens a read; false (with the error set on result) when it failed.
bool openRead(TOMXDirQuery &q, TCurrentRegistrations &result, int &count)
{
    // The statement is counted before it runs, so a failed one is included in the reported number.
    ++count;
    q.Open();
    if (q.Active)
        return true;
    setFailed(q, result);
    return false;
}

// An empty text means no time was seen for the key; it stays without a time instead of being
// converted.
std::optional<TDateTime> eventTime(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return SQLToDateTime(text);
}

TCurrentRegistration vehicleRow(const TRegistrationVehicle &v)
{
    TCurrentRegistration r;
    r.CarID = v.CarID;
    r.CarName = v.CarName;
    r.CarGroup = v.CarGroup;
    r.CarImageID = v.CarImageID;
    return r;
}

// The limit for both loaders is one day after now; rows stamped later are ignored.
QString limitText(TDateTime now)
{
    return DateTimeToSQL(now.addDays(1));
}

// A registered key of one vehicle, with its positive balance and the newest time text.
struct TKeyState {
    qint64 Button = 0;
    qint64 Balance = 0;
    QString LastTime;
};

// Hash key of the streamed counts: one entry per vehicle and key pair.
struct TRowKey {
    qint32 CarID;
    qint64 Button;
    bool operator==(const TRowKey &o) const { return CarID == o.CarID && Button == o.Button; }
};

size_t qHash(const TRowKey &k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.CarID, k.Button);
}

// The newest ButtonTime text of a vehicle's key; DATETIME texts of one column order
// like their times, fractional seconds included.
struct TRowCount {
    // Time texts are cut to 26 characters, enough for a DATETIME with six fractional digits
    // ("YYYY-MM-DD HH:MM:SS.ffffff").
    static constexpr unsigned long kTimeSize = 26;
    qint64 Balance = 0;
    unsigned long TimeLength = 0;
    char Time[kTimeSize];

    // Keeps the larger text. It compares the common prefix, and when that is equal the longer text
    // wins: with "10:05" stored, "10:05.5" replaces it and "10:04" does not. On the first call
    // TimeLength is 0, so nothing is compared and any text is stored.
    void noteTime(const char *text, unsigned long length)
    {
        length = std::min(length, kTimeSize);
        const int order = std::memcmp(text, Time, std::min(length, TimeLength));
        if (order > 0 || (order == 0 && length > TimeLength)) {
            std::memcpy(Time, text, length);
            TimeLength = length;
        }
    }
    QString time() const { return QString::fromLatin1(Time, qsizetype(TimeLength)); }
};

// The driver kept for a key; when several drivers hold it, the one with the lowest DriverID.
struct TDriverOfKey {
    int DriverID = 0;
    QString DriverName;
    QString DriverDesc;
    QString WorkPlaceName;
};

} // namespace

// Copies each car object of the store in the store's order; an empty group name becomes the fixed
// ungrouped text.
QList<TRegistrationVehicle> RegistrationVehicles(const TOMXStorage &store)
{
    QList<TRegistrationVehicle> vehicles;
    const QList<TOMXDBObject *> &cars = store.Objects(okCar);
    vehicles.reserve(cars.size());
    for (const TOMXDBObject *o : cars) {
        TRegistrationVehicle v;
        v.CarID = o->ID;
        v.CarName = o->Name;
        v.CarGroup = o->GroupName.isEmpty() ? QStringLiteral("Negrupirano") : o->GroupName;
        v.CarImageID = CarDataImageID(o->Data);
        vehicles.append(v);
    }
    return vehicles;
}

TCurrentRegistrations LoadCurrentRegistrations(TZConnection *connection, const QList<TRegistrationVehicle> &vehicles,
                                               TDateTime now, int *statements)
{
    TCurrentRegistrations result;
    int count = 0;
    // done writes the statement count on every exit path, the early failures included.
    auto done = [&]() -> TCurrentRegistrations {
        if (statements)
            *statements = count;
        return result;
    };

    // With no vehicles no statement runs, and the result is empty and Ok.
    if (vehicles.isEmpty())
        return done();
    QSet<int> wanted;
    wanted.reserve(vehicles.size());
    for (const TRegistrationVehicle &v : vehicles)
        wanted.insert(v.CarID);

    TOMXDirQuery q(connection);
    // Descriptions.
    QHash<int, QString> descriptions;
    q.SQL = QStringLiteral("SELECT CarID, CarDescription FROM cars");
    if (!openRead(q, result, count))
        return done();
    for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
        // Only the first description of a wanted CarID is kept, even if the table returns that
        // CarID twice.
        const int id = StrToIntDef(q.FieldByIndex(0), 0);
        if (wanted.contains(id) && !descriptions.contains(id))
            descriptions.insert(id, q.FieldByIndex(1));
    }

    // Every row up to the limit, streamed and counted here per vehicle and key: one pass
    // over the table, where grouping on the server would sort all of its rows first.
    QHash<TRowKey, TRowCount> counts;
    // The hash starts with room for about four keys per vehicle and grows past that.
    counts.reserve(vehicles.size() * 4);
    // The server evaluates ButtonLogin="Y" and returns 1 or 0, so the callback only checks the
    // first character.
    q.SQL = QStringLiteral("SELECT CarID, Button, ButtonLogin=\"Y\", ButtonTime FROM button WHERE ButtonTime<=\"%1\"")
                .arg(limitText(now));
    ++count;
    // The callback gets each row's raw field pointers and lengths. CarID and Button are parsed
    // with 0 as the default, and a NULL time is skipped.
    const bool read = q.OpenStreamed([&counts](const char *const *f, const unsigned long *len) {
        TRowCount &c = counts[TRowKey{qint32(RawToInt64Def(f[0], len[0], 0)), RawToInt64Def(f[1], len[1], 0)}];
        // Any other value, NULL included, counts as a log-out, as in the per-vehicle query's
        // if(ButtonLogin="Y",1,-1).
        c.Balance += (f[2] && f[2][0] == '1') ? 1 : -1;
        if (f[3])
            c.noteTime(f[3], len[3]);
    });
    if (!read) {
        setFailed(q, result);
        return done();
    }
    QHash<int, QList<TKeyState>> registered;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Keys without a surplus of log-ins, and vehicles not in the list, are dropped only now,
        // after the whole table has been counted.
        if (it->Balance <= 0 || !wanted.contains(it.key().CarID))
            continue;
        registered[it.key().CarID].append({it.key().Button, it->Balance, it->time()});
    }
    QSet<qint64> shownKeys;
    for (auto it = registered.begin(); it != registered.end(); ++it) {
        QList<TKeyState> &keys = it.value();
        // Keys are sorted as signed 64-bit numbers and then cut to two; for example, keys 12, 3
        // and 7 keep 3 and 7.
        std::sort(keys.begin(), keys.end(), [](const TKeyState &a, const TKeyState &b) { return a.Button < b.Button; });
        if (keys.size() > kShownDrivers)
            keys.resize(kShownDrivers);
        for (const TKeyState &k : keys)
            shownKeys.insert(k.Button);
    }

    // The drivers of the shown keys.
    QHash<qint64, TDriverOfKey> drivers;
    // The drivers query has no filter; its rows are matched to the kept keys here, and rows with a
    // NULL key are skipped.
    if (!shownKeys.isEmpty()) {
        q.SQL = QStringLiteral("SELECT B.Button, B.DriverID, B.DriverName, B.DriverDesc, C.WorkPlaceName FROM drivers "
                               "AS B LEFT JOIN driverworkplace AS C ON B.WorkPlaceID=C.WorkPlaceID");
        if (!openRead(q, result, count))
            return done();
        for (int i = 0; i < q.RecordCount; ++i, q.Next()) {
            if (q.FieldIsNull(0))
                continue;
            const qint64 key = StrToInt64Def(q.FieldByIndex(0), 0);
            if (!shownKeys.contains(key))
                continue;
            const int id = StrToIntDef(q.FieldByIndex(1), 0);
            auto found = drivers.find(key);
            // An equal or lower ID that is already stored keeps its place, so the lowest DriverID
            // wins: IDs 9 then 4 end with 4.
            if (found != drivers.end() && found->DriverID <= id)
                continue;
            drivers.insert(key, {id, q.FieldByIndex(2), q.FieldByIndex(3), q.FieldByIndex(4)});
        }
    }

    // Photos of the first drivers only.
    QSet<int> photoIDs;
    // Every list in registered holds at least one key, because an entry is only created by
    // appending one.
    for (const QList<TKeyState> &keys : std::as_const(registered)) {
        const auto d = drivers.constFind(keys.first().Button);
        if (d != drivers.cend())
            photoIDs.insert(d->DriverID);
    }
    QHash<int, QByteArray> photos;
    if (!photoIDs.isEmpty()) {
        QStringList ids;
        ids.reserve(photoIDs.size());
        for (int id : std::as_const(photoIDs))
            ids << QString::number(id);
        // Sorting the IDs makes the statement text the same for the same set of drivers.
        ids.sort();
        q.SQL = QStringLiteral("SELECT DriverID, DriverImage FROM drivers WHERE DriverID IN (%1)")
                    .arg(ids.join(QLatin1Char(',')));
        if (!openRead(q, result, count))
            return done();
        for (int i = 0; i < q.RecordCount; ++i, q.Next())
            photos.insert(StrToIntDef(q.FieldByIndex(0), 0), q.FieldBytesByIndex(1));
    }

    // Rows follow the order of vehicles, not the order of the reads; a vehicle without registered
    // keys gets no drivers.
    result.Rows.reserve(vehicles.size());
    for (const TRegistrationVehicle &v : vehicles) {
        TCurrentRegistration r = vehicleRow(v);
        r.CarDescription = descriptions.value(v.CarID);
        const auto keys = registered.constFind(v.CarID);
        if (keys != registered.cend()) {
            for (int i = 0; i < keys->size(); ++i) {
                const TKeyState &k = keys->at(i);
                TRegisteredDriver d;
                d.Button = k.Button;
                d.Time = eventTime(k.LastTime);
                const auto driver = drivers.constFind(k.Button);
                if (driver != drivers.cend()) {
                    d.DriverName = driver->DriverName;
                    d.DriverDesc = driver->DriverDesc;
                    d.WorkPlaceName = driver->WorkPlaceName;
                    // Only the first driver gets a photo, and only that driver's ID was read in
                    // the photo query.
                    if (i == 0)
                        d.DriverImage = photos.value(driver->DriverID);
                }
                r.Drivers.append(d);
            }
        }
        result.Rows.append(r);
    }
    return done();
}

// For each vehicle it runs one read for the description and one grouped read of the keys with a
// positive balance in key order. Then, for each of the first two keys, it reads the key's newest
// row joined to its driver and work place. With N vehicles that is 2N statements plus one per
// shown key.
TCurrentRegistrations LoadCurrentRegistrationsPerVehicle(TZConnection *connection,
                                                         const QList<TRegistrationVehicle> &vehicles, TDateTime now,
                                                         int *statements)
{
    TCurrentRegistrations result;
    int count = 0;
    auto done = [&]() -> TCurrentRegistrations {
        if (statements)
            *statements = count;
        return result;
    };
    const QString limit = limitText(now);
    TOMXDirQuery q(connection);
    // A second query object is needed because the key rows are walked while q runs the per-key
    // reads.
    TOMXDirQuery keys(connection);
    result.Rows.reserve(vehicles.size());
    for (const TRegistrationVehicle &v : vehicles) {
        TCurrentRegistration r = vehicleRow(v);
        const QString id = QString::number(v.CarID);
        q.SQL = QStringLiteral("SELECT SQL_SMALL_RESULT HIGH_PRIORITY A.CarDescription FROM cars AS A WHERE A.CarID=\"%1\" ")
                    .arg(id);
        if (!openRead(q, result, count))
            return done();
        r.CarDescription = q.FieldByName(QStringLiteral("CarDescription"));
        keys.SQL = QStringLiteral("SELECT Button, sum(if(ButtonLogin=\"Y\",1,-1)) as Login from button where "
                                  "CarID=\"%1\" and ButtonTime<=\"%2\" group by Button having Login>0 order by Button")
                       .arg(id, limit);
        if (!openRead(keys, result, count))
            return done();
        for (int k = 0; k < keys.RecordCount && k < kShownDrivers; ++k, keys.Next()) {
            TRegisteredDriver d;
            d.Button = StrToInt64Def(keys.FieldByName(QStringLiteral("Button")), 0);
            // The ordering by B.DriverID picks the lowest driver ID among the drivers holding the
            // key in the newest row.
            q.SQL = QStringLiteral("SELECT SQL_SMALL_RESULT HIGH_PRIORITY A.ButtonTime, B.DriverName, B.DriverDesc, "
                                   "B.DriverImage, C.WorkPlaceName FROM button AS A LEFT JOIN drivers AS B ON "
                                   "A.Button=B.Button LEFT JOIN driverworkplace AS C ON B.WorkPlaceID=C.WorkPlaceID "
                                   "WHERE A.CarID=\"%1\" AND A.ButtonTime<=\"%2\" AND A.Button=\"%3\" "
                                   "ORDER BY A.ButtonTime DESC, B.DriverID LIMIT 1")
                        .arg(id, limit, keys.FieldByName(QStringLiteral("Button")));
            if (!openRead(q, result, count))
                return done();
            if (q.RecordCount > 0) {
                d.Time = eventTime(q.FieldByName(QStringLiteral("ButtonTime")));
                d.DriverName = q.FieldByName(QStringLiteral("DriverName"));
                d.DriverDesc = q.FieldByName(QStringLiteral("DriverDesc"));
                d.WorkPlaceName = q.FieldByName(QStringLiteral("WorkPlaceName"));
                // As in the streamed loader, only the first shown key's driver gets a photo.
                if (k == 0)
                    d.DriverImage = q.FieldBytesByName(QStringLiteral("DriverImage"));
            }
            r.Drivers.append(d);
        }
        result.Rows.append(r);
    }
    return done();
}
