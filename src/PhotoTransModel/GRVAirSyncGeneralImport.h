#pragma once

#include "ATHCopyFileToDeviceListener.h"
#include "GRVAbstractProgress.h"
#include "GRVATHSync.h"
#include "GRVLeftOutFile.h"
#include "GRVPhotoEntity.h"
#include "GRVRunNotices.h"
#include "GRVSyncPhotoData.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class GRVCreatePhotoSyncPlist;
class GRVOperationDialog;
class GRVSyncDevice;
class GRVSyncRunAnswer;
class QObject;

// Puts pictures from the host into an album of the device, deletes device photos, or renames
// a synced album, always through the device's photo sync: it builds the sync list, runs one
// session under the device's sync lock and, for an import, writes each picture's thumbnail
// file into the device's Airlock folder when the session asks for it.
//
// A sync replaces the synced photos that were changed on the device since they were synced
// ("damaged" photos). Before an import or a delete changes the device's library, the run asks
// the user in the page's in-window dialog; on consent it first copies those photos to the
// computer (into the device's current export folder) and goes on only when every one of them
// was copied; the run's result then says which and where (nothing opens by itself). Declined,
// not askable, or a failed copy: nothing on the device is changed. The sync puts the synced
// versions back, so those photos are copied once, not at every sync.
class GRVAirSyncGeneralImport : public GRVAbstractProgress, public ATHCopyFileToDeviceListener {
public:
    // initWithIPodKey:importFiles:attachment:WithDelegate: (album: an existing album record,
    // or a fresh one carrying the new album's title; delegate: the page, whose widget hosts
    // the run's dialog).
    GRVAirSyncGeneralImport(std::shared_ptr<GRVSyncDevice> device, const QStringList &importFiles,
                            std::shared_ptr<GRVPhotoEntity> album, QObject *delegate = nullptr);
    // initWithIPodKey:WithDeleteArray:
    GRVAirSyncGeneralImport(std::shared_ptr<GRVSyncDevice> device, const QList<std::shared_ptr<GRVPhotoEntity>> &deleteArray);
    // initWithRename:WithAlbumUUID:withIPodkey:
    GRVAirSyncGeneralImport(std::shared_ptr<GRVSyncDevice> device, const QString &rename, std::shared_ptr<GRVPhotoEntity> album);
    // The same runs on the pool's device with that key (GRVIPodSyncDevice::fromIPodKey); with
    // no such device the run has nothing to work on and does nothing.
    GRVAirSyncGeneralImport(const QString &iPodKey, const QStringList &importFiles, std::shared_ptr<GRVPhotoEntity> album,
                            QObject *delegate = nullptr);
    GRVAirSyncGeneralImport(const QString &iPodKey, const QList<std::shared_ptr<GRVPhotoEntity>> &deleteArray);
    GRVAirSyncGeneralImport(const QString &rename, std::shared_ptr<GRVPhotoEntity> album, const QString &iPodKey);
    ~GRVAirSyncGeneralImport() override;

    // Stops the run and its session (a question waiting for its answer ends as declined).
    void setThreadBreak(bool stop) override;
    // The page whose widget hosts the run's dialog (the delete form's questions too).
    void setDelegate(QObject *delegate) { delegate_ = delegate; }
    // The chosen files the page left out: the run's result log and its result name them, with
    // the pictures the run itself could not bring.
    void setLeftOut(const QList<GRVLeftOutFile> &files) { leftOut_ = files; }
    // Where damaged photos are copied; the device's current export folder unless set.
    void setRescueFolder(const QString &folder) { rescueFolder_ = folder; }
    // The damaged photos found by the last check, and the folder they were copied into.
    GRVPhotoList lostPhotoAry() const { return lostPhotoAry_; }
    QString rescuedFolder() const { return rescuedFolder_; }
    // What the user is told of them: how many were copied, where to and which (empty when none
    // was). The import's "Trans_Complete" carries it as RescueNote.
    QString rescueNote() const;

    // The dialog's answers to the damaged-photo question (GUI thread).
    void removePhoto();
    void cancelBtnOperation();
    GRVATHSync &session() { return *athSync_; }

    void doProgress() override;
    // The delete run on the caller's thread; bar gets 20, 40, 60, 80, 100 as it goes. True when
    // the device confirmed the sync.
    bool deletePhotoProgress(const std::function<void(int)> &bar = {});
    bool renameAlbum();

    // Session callbacks.
    void beginCopyFileToDevice(const GRVSyncPhotoData &track, int currentIdx, int totalCount) override;
    bool copyDataFromSrcPath(const QByteArray &data, const QString &desPath, const GRVSyncPhotoData &track,
                             const QString &assetID) override;
    void completedCopyTrack(const GRVSyncPhotoData &track) override;
    void failedCopyTrack(const GRVSyncPhotoData &track, const QString &reason) override;

    // Steps, for tests.
    QList<GRVSyncPhotoData> prepareAllTrack();
    QList<GRVSyncPhotoData> createImportImageInfo(const QStringList &paths);
    std::optional<QString> createImportPlistFile(const QList<GRVSyncPhotoData> &records);
    // What the sync changed of the synced photos nobody chose, by name, once it ran (what could
    // not be checked says so); empty when nothing.
    QString unchosenChanges() const { return unchosenNote_; }
    std::optional<QString> photoPlistPath() const { return photoPlistPath_; }
    QString failureReason() const { return failureReason_; }
    // What an import whose result its user never saw (the page went with its device) tells the
    // device's next page (GRVRunNotices): how many of its pictures the device's library holds
    // by then. Any thread.
    GRVRunNotice noticeForNextPage() const;
    // True when the run ended before the device's library was touched because of the damaged
    // photos (the user declined, nobody could be asked, or the copy to the computer failed)
    // or, for a delete, because there is no host token.
    bool heldBackForDamagedPhotos() const { return heldBack_; }

private:
    enum class Answer { None, Consent, Declined };
    struct Question;
    // Checks for damaged photos, asks, and copies them to the computer; true when the run may
    // change the device's library.
    bool settleDamagedPhotos();
    void makeQuestion();
    Answer askAboutDamagedPhotos();
    bool rescueLostPhotos();
    void stopWithError(const QString &reason);
    // Why the photo sync cannot start for want of the host token (failureReason set), if so.
    std::optional<QString> missingHostToken();
    void syncPart();
    // The import's work once the sync lock is held: the list, the pictures, the checks.
    void syncUnderLock();
    // Every picture told not imported, for the run's failure, when it stopped before its list.
    // A picture the run was stopped before: counted as left out, in the stop's words.
    void recordStopped(const QString &name);
    void recordNothingImported();
    QList<GRVSyncPhotoData> createImportImageInfo(GRVCreatePhotoSyncPlist &builder, const QStringList &paths);
    std::optional<QString> createImportPlistFile(GRVCreatePhotoSyncPlist &builder, const QList<GRVSyncPhotoData> &records);
    // Takes the device's sync lock; false, with the device's own reason, when it was not taken.
    bool takeSyncLock();
    // After a cut: whether the run still holds the sync lock, taking it again when the device let
    // it go with the cut connection; false, and the session stops, when it cannot.
    bool keepSyncLock();
    // Whether the list names every synced photo of the copy it was made from but the chosen
    // ones (keys to delete); stops the run with the names when not.
    bool listKeepsSyncedPhotos(GRVCreatePhotoSyncPlist &builder, const QVariantMap &dictionary, const QSet<qint64> &chosen);
    // The synced photos the device holds now, from a fresh whole copy; nothing, with why, else.
    std::optional<QHash<QString, GRVSyncPhotoData>> syncedPhotosNow(QString *why);
    // After the sync: the synced photos now against those before, but for the chosen ones and
    // plus the added ones; what else changed goes into unchosenNote_. The added ones the
    // device's library lists.
    QSet<QString> checkSyncedPhotos(const QSet<qint64> &chosen, const QList<GRVSyncPhotoData> &added);
    // Whether a picture whose write failed is on the device after all (see copyDataFromSrcPath).
    bool cameAfterAll(const QString &desPath);
    // Airlock files an earlier run left (GRVAirlockRecord), and this run's once its sync ended.
    void tidyAirlock();
    void clearAirlock();
    void checkImportedTracks(const QList<GRVSyncPhotoData> &records, bool confirmed, const QSet<QString> &arrived);
    void postTransferSuccessNotification();
    std::optional<QVariantMap> findTargetAlbum(QVariantList &updates, int *index) const;

    std::shared_ptr<GRVSyncDevice> device_;
    std::unique_ptr<GRVATHSync> athSync_;
    QStringList importFiles_;
    QList<GRVLeftOutFile> leftOut_;
    std::shared_ptr<GRVPhotoEntity> importPe_;
    QList<std::shared_ptr<GRVPhotoEntity>> delArray_;
    QString rename_;
    bool isDelete_ = false;
    bool heldBack_ = false;
    std::optional<QString> photoPlistPath_;
    QStringList succeedTracks_;
    QHash<QString, QString> notDeliveredWhy_;   // by UUID: the pictures no thumbnail file was made of
    mutable std::mutex sentMutex_;
    QSet<QString> sentUuids_;   // of the pictures the sync list names, once it is made
    bool airlockReady_ = false;
    QStringList airlockWritten_;   // Airlock paths this run wrote (or tried to)
    bool lockLost_ = false;   // the sync lock went with a cut and was not taken again
    // The synced photos of the copy the list was made from, by comparable UUID.
    std::optional<QHash<QString, GRVSyncPhotoData>> syncedBefore_;
    bool checkedAfter_ = false;   // the device's library was read again after the sync
    QString unchosenNote_;
    QString failureReason_;

    QPointer<QObject> delegate_;
    // Shared with the dialog's calls on the GUI thread, which may come after this run is gone.
    std::shared_ptr<Question> question_;
    GRVPhotoList lostPhotoAry_;
    QString rescueFolder_;
    QString rescuedFolder_;
    // The sync list's UUID of the album an import goes into.
    QString importAlbumUUID_;
};
