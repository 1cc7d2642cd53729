#pragma once
#include "DeviceFileAnswer.h"
#include "GRVAbstractProgress.h"
#include "GRVPhotoEntity.h"
#include "GRVTransferItem.h"

#include <QList>
#include <QMap>
#include <QString>

class GRVProgressCounter;

// Album name -> the photos of that album.
using GRVExportTracks = QMap<QString, QList<GRVTransferItem>>;
using GRVPhotoTracks = QMap<QString, GRVPhotoList>;

// Copies chosen device photos and videos to a folder on the computer.
// - Categorised form: a dated export folder with one subfolder per album, run on the run's queue
//   (startProgress), ends with "Trans_Complete".
// - Flat form: straight into the chosen folder, run by CarmerdoProgress() on the caller's thread.
// - Lost form: the rescue copy of damaged photos (dated folder and album subfolders), run by
//   doBackUpDoProgress() on the caller's thread; it posts no start, message or completion.
// Every item ends as exactly one success or failure in the result log; a failed copy leaves no
// file behind. Album titles and file names from the device become host names only when they are
// a single safe path component: nothing outside the destination folder is written.
class GRVPhotoFileExport : public GRVAbstractProgress
{
public:
    struct Lost {};

    GRVPhotoFileExport(const QString &iPodKey, const GRVExportTracks &tracks, const QString &exportFolder,
                       std::shared_ptr<GRVTransferFiles> files = {});
    GRVPhotoFileExport(const QString &iPodKey, const QList<GRVTransferItem> &photos, const QString &exportFolder,
                       bool sendcomplete = true, std::shared_ptr<GRVTransferFiles> files = {});
    GRVPhotoFileExport(Lost, const QString &iPodKey, const GRVExportTracks &tracks, const QString &exportFolder,
                       std::shared_ptr<GRVTransferFiles> files = {});
    // The same from the photo records of the model.
    GRVPhotoFileExport(const QString &iPodKey, const GRVPhotoTracks &tracks, const QString &exportFolder,
                       std::shared_ptr<GRVTransferFiles> files = {});
    GRVPhotoFileExport(const QString &iPodKey, const GRVPhotoList &photos, const QString &exportFolder,
                       bool sendcomplete = true, std::shared_ptr<GRVTransferFiles> files = {});
    GRVPhotoFileExport(Lost, const QString &iPodKey, const GRVPhotoTracks &tracks, const QString &exportFolder,
                       std::shared_ptr<GRVTransferFiles> files = {});
    ~GRVPhotoFileExport() override;

    static GRVTransferItem itemOf(const GRVPhotoEntity &photo);
    static QList<GRVTransferItem> itemsOf(const GRVPhotoList &photos);
    static GRVExportTracks tracksOf(const GRVPhotoTracks &tracks);

    bool beforeProgress() override { return true; }
    void doProgress() override;
    void CarmerdoProgress();
    void doBackUpDoProgress();

    void exportPhoto(const GRVTransferItem &photo, const QString &photoExportPath);

    // The folder name an album title gets: the title when it is a safe path component, else a
    // substitute made from it ("../x" -> ".._x", "/" -> "_", "" -> "Album").
    static QString albumFolderName(const QString &albumTitle);
    // The export folder of the last categorised or lost run (empty before one ran).
    QString exportFolderPath() const { return m_exportFolderPath; }

protected:
    // The run bodies are shared with the converter, which changes the item step and the texts.
    virtual void exportItem(const GRVTransferItem &item, const QString &folder) { exportPhoto(item, folder); }
    virtual QString runType() const { return QStringLiteral("export"); }
    virtual QString openingMessage() const;
    virtual QString logName() const { return QStringLiteral("AllFileExport"); }
    virtual QString flatLogName() const { return QStringLiteral("PhotoFileExport"); }

    void initialProgressCounter();
    // The album loop of the categorised and lost runs; returns the export folder (empty when none).
    QString exportAlbums();

    // Outcome of one file, in the result log and the run's counters.
    void recordSuccess(const QString &name, bool countsAsItem);
    void recordFailure(const QString &name, const QString &messageID, const QString &detail, bool countsAsItem);
    // A safe local name for a device file name, or a failure entry and nothing.
    std::optional<QString> localNameFor(const GRVTransferItem &item);
    // Copies one device file; on failure a failure entry names the reason.
    bool copyToHost(const QString &name, const QString &devicePath, const QString &localPath, bool countsAsItem);
    static QString devicePathOf(const QString &folder, const QString &name);
    // Whether the device has the file. A question it did not answer is asked once more while
    // the device answers (neither silent nor gone): no answer is never "not there".
    DeviceFileAnswer askWhetherThere(const QString &devicePath);
    // The failure entry of an item whose file the device did not say is there: not there, or the
    // device went, or it did not answer.
    void recordNotThere(const QString &name, DeviceFileAnswer answer);
    QVariantMap completeInfo(const QString &exportPath, bool flat) const;
    // True once the device stopped answering or was unplugged: the run copies nothing more.
    // The first time, the user is told why the run ends early and how far it got.
    bool deviceStoppedAnswering();
    // A run stopped while its device had left says so, as one whose copy failed does.
    void noticeIfStoppedByUnplug();
    void reportDeviceGone(bool left);

    GRVExportTracks m_exportDic;
    QList<GRVTransferItem> m_exportArray;
    QString m_exportPath;
    QString m_exportFolderPath;
    GRVProgressCounter *m_progressCounter = nullptr;
    bool m_rescue = false;   // the lost form
    bool m_deviceStoppedAnswering = false;
    int m_renderingCount = 0;   // the smaller renderings copied beside their originals
    int m_failuresSeen = 0;
};
