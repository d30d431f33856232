#pragma once
// "Vehicle file events": the file queue of a period by vehicle, with extraction, cancel,
// re-send, delete and copy of a row.
#include "logs/vsk45PeriodEvents.h"
#include "queues/omxcCarFileList.h"

#include <QVector>
#include <functional>

class QAction;
class QMenu;
class TConsoleContext;

class TfrmCarFiles : public TfrmPeriodEvents {
    Q_OBJECT
public:
    explicit TfrmCarFiles(QWidget *parent = nullptr);

    enum Column {
        cxEventViewCarID,
        cxEventViewCar,
        cxEventViewDirection,
        cxEventViewType,
        cxEventViewCarType,
        cxEventViewStart,
        cxEventViewIsSent,
        cxEventViewSent,
        cxEventViewFileSize,
        cxEventViewWareHouse,
        cxEventViewTransaction,
        cxEventViewDescription,
        cxEventViewUser,
    };

    // Connection, current user and the data folder (created when missing).
    void setContext(TConsoleContext &context);
    QString dataDir() const { return m_dataDir; }

    // Opens an extracted file with the desktop's handler; tests put a stand-in here.
    void setFileOpener(std::function<bool(const QString &path)> opener) { m_openFile = std::move(opener); }
    // Asks for the vehicle to copy to (heading shown above the tree); 0 when cancelled.
    void setCarChooser(std::function<int(const QString &heading)> chooser) { m_chooseCar = std::move(chooser); }
    // Shows a configuration file read-only.
    void setConfigViewer(std::function<void(const QString &path)> viewer) { m_viewConfig = std::move(viewer); }

    void acRefreshExecute() override;
    // Writes the focused row's body to path; false (after telling why) when it could not.
    bool ExtractFileAs(const QString &path);

private:
    void pmCarFilesPopup();
    void acExtractAsZipExecute() { extractAndOpen(QStringLiteral("temp.zip")); }
    void acExtractAsTextExecute() { extractAndOpen(QStringLiteral("temp.txt")); }
    void acExtractAsConfigExecute();
    void acCancelFileExecute();
    void acRetransmitFileExecute();
    void acDeleteFileExecute();
    void acCopyToVehicleExecute();

    void extractAndOpen(const QString &name);
    // The focused record as the list row it was filled from (the columns the actions use).
    bool focusedRow(TCarFileListRow &row) const;
    // Runs a row action; when it matched no row, says so. Refreshes either way.
    void runRowAction(const std::function<int(const TCarFileListRow &)> &action);
    void fillRecord(int record, const TCarFileListRow &row);

    QMenu *pmCarFiles = nullptr;
    QAction *acExtractAsZip = nullptr;
    QAction *acExtractAsText = nullptr;
    QAction *acExtractAsConfig = nullptr;
    QAction *acCancelFile = nullptr;
    QAction *acRetransmitFile = nullptr;
    QAction *acDeleteFile = nullptr;
    QAction *acCopyToVehicle = nullptr;

    TConsoleContext *m_context = nullptr;
    QString m_dataDir;
    QVector<TCarFileKey> m_keys;   // by record
    std::function<bool(const QString &)> m_openFile;
    std::function<int(const QString &)> m_chooseCar;
    std::function<void(const QString &)> m_viewConfig;
};
