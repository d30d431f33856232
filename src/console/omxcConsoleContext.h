#pragma once
// What the console holds for the whole run, made once at start and handed to the main
// window, its panels and every window it opens: the connection, the connection
// settings with the site's ID base, the current user, the map object store, the
// console's server connection number and the folders.
#include "login/omxcUser.h"
#include "mapstore/omxcStorage.h"
#include "settings/DBSettings.h"

#include <QObject>
#include <QString>
#include <memory>

class TZConnection;

class TConsoleContext : public QObject {
    Q_OBJECT
public:
    // Over a connection the caller owns (tests hand over theirs), or with one of its
    // own. Nothing on disk is read or written here.
    explicit TConsoleContext(TZConnection *connection = nullptr, QObject *parent = nullptr);
    ~TConsoleContext() override;

    TZConnection *connection() const { return m_connection; }

    // Start-up only: makes the data folder, reads "veskdb.ini" into the settings,
    // applies them to the connection and presets the last user from "veskuser.ini".
    void loadFromDataFolder();

    const TDBSettings &dbSettings() const { return m_settings; }
    void setDBSettings(const TDBSettings &settings) { m_settings = settings; }
    // "DBIndex" x 1000000: the start of this site's ID range.
    int idBase() const { return m_settings.IDBase; }

    TOMXUser &user() { return m_user; }
    const TOMXUser &user() const { return m_user; }
    TOMXStorage &store() { return m_store; }

    // The console's server connection number (its channel row, its own row in the
    // logged-users list). Changes when the connection is made again.
    int connectionID() const { return m_connectionID; }
    void setConnectionID(int id);

    QString dataDir() const { return m_dataDir; }
    void setDataDir(const QString &dir) { m_dataDir = dir; }
    QString appDir() const { return m_appDir; }
    void setAppDir(const QString &dir) { m_appDir = dir; }
    // The report address of the console settings ("AdminEmail").
    QString adminEmail() const { return m_adminEmail; }
    void setAdminEmail(const QString &email) { m_adminEmail = email; }

signals:
    void connectionIDChanged(int id);

private:
    std::unique_ptr<TZConnection> m_ownConnection;
    TZConnection *m_connection = nullptr;
    TDBSettings m_settings;
    TOMXUser m_user;
    TOMXStorage m_store;
    int m_connectionID = 0;
    QString m_dataDir;
    QString m_appDir;
    QString m_adminEmail;
};
