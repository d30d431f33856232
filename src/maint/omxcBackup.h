#pragma once
// Database backups: the dump program's output streamed through bzip2 into numbered
// "backupNNNNNNN.bkp" files of a store folder, their listing and deletion, and the
// store folder setting in "veskbackup.ini".
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class TZConnection;

inline constexpr int BackupLastNumber = 9999998;

struct TBackupFile {
    QString FileName;          // "backup0000003.bkp"
    QString Path;              // full path
    QDateTime Modified;
    qint64 Size = 0;           // bytes
};

struct TBackupJob {
    QString StorePath;
    QString DumpProgram;       // full path of mariadb-dump / mysqldump
    QString Host = QStringLiteral("localhost");
    int Port = 3306;
    QString Socket;            // used instead of host and port when set
    QString User;
    QString Password;
    QString Database;
    bool Compressed = false;   // the compressed client protocol
    int LastNumber = BackupLastNumber;
};

struct TBackupProgress {
    enum Phase { Dumping, Zipping };
    Phase phase = Dumping;
    qint64 DumpBytes = 0;      // dump text read so far
    qint64 WrittenBytes = 0;   // compressed bytes written so far
};
// Called on the thread that runs the backup.
using TBackupProgressFn = std::function<void(const TBackupProgress &)>;

struct TBackupResult {
    bool Ok = false;
    bool Cancelled = false;
    QString Path;              // the written ".bkp" file
    QString Error;             // why not, with the dump program's own messages
    qint64 DumpBytes = 0;
    qint64 FileBytes = 0;
};

// "<dataDir>/veskbackup.ini".
QString BackupSettingsFile(const QString &dataDir);
// [Backup] StorePath of "veskbackup.ini" (default "<dataDir>/backup"); nothing is written.
QString ConfiguredBackupStorePath(const QString &dataDir);
// The same, written back and
// created with all missing parents. error tells what could not be written or created.
QString BackupStorePath(const QString &dataDir, QString *error = nullptr);
// Stores a chosen folder and creates it; false (with error) when either fails.
bool SetBackupStorePath(const QString &dataDir, const QString &storePath, QString *error = nullptr);
// [Backup] DumpProgram of "veskbackup.ini" when set, else mariadb-dump or mysqldump in
// "<appDir>/backup", else on PATH; empty when there is none.
QString BackupDumpProgram(const QString &dataDir, const QString &appDir);
// Connection values of an open connection, the store folder and the dump program.
TBackupJob BackupJobFor(const TZConnection &connection, const QString &storePath, const QString &dumpProgram);

// "backup0000042.bkp".
QString BackupFileName(int number);
// The first number from 0 whose file does not exist in storePath; -1 when every number
// up to lastNumber is taken.
int NextBackupNumber(const QString &storePath, int lastNumber = BackupLastNumber);

// The dump program's arguments, the option file with the password first.
QStringList BackupDumpArguments(const TBackupJob &job, const QString &optionFile);
// The option file's text: "[client]" and, for a non-empty password, its quoted line.
QByteArray BackupOptionFileText(const QString &password);

// Dumps job's database into the next free number of its store folder. Blocks until
// done; cancel is polled while the dump runs. Only a complete dump is kept: on any
// failure or cancel neither the ".bkp" nor its ".tmp" remains. Runs beside each other
// (other programs too) take different numbers; a ".tmp" is removed only when no run
// holds it, and no ".bkp" is ever replaced.
TBackupResult RunBackup(const TBackupJob &job, const TBackupProgressFn &progress, const std::atomic_bool &cancel);

// The ".bkp" files of dir, newest first. ok is false when dir cannot be read.
QList<TBackupFile> ListBackups(const QString &dir, bool *ok = nullptr);
// Deletes fileName (a plain ".bkp" file name) in dir.
bool DeleteBackup(const QString &dir, const QString &fileName, QString *error = nullptr);
