/*
 * Carries out three changes to a device's photo library: importing files, deleting synced photos
 * and renaming an album. Each takes the device's sync lock, builds a sync list from a copy of the
 * library made under that lock, checks that the list keeps the synced photos nobody chose, sends
 * it through athSync_ and compares the library afterwards with the snapshot in syncedBefore_. An
 * import runs through doProgress; deletePhotoProgress and renameAlbum are separate calls that
 * return whether the device confirmed. failureReason_ and lockLost_ carry a failure from the step
 * where it happened to the final result.
 */
#include "GRVAirSyncGeneralImport.h"

#include "Dispatch.h"
#include "GRVAirlockRecord.h"
#include "GRVCreatePhotoSyncPlist.h"
#include "GRVIPod.h"
#include "GRVIPodSyncDevice.h"
#include "GRVInformation.h"
#include "GRVInformationManager.h"
#include "GRVLibraryCopy.h"
#include "GRVOperationDialog.h"
#include "GRVPhotoEntity.h"
#include "GRVPhotoFileExport.h"
#include "GRVPhotoManager.h"
#include "GRVProgressCounter.h"
#include "GRVResultSingleton.h"
#include "GRVSyncDevice.h"
#include "GRVSyncRunAnswer.h"
#include "GRVTransResultState.h"
#include "MyHelper.h"
#include "NotificationCenter.h"
#include "PhotoTransModelLog.h"
#include "PhotoTransNotifications.h"
#include "StringTable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QVersionNumber>

namespace {

const QString kLibraryName = QStringLiteral("My Pictures");
const QString kSuccessMessage = QStringLiteral("MSG_PlaylistResult_Success");
const QString kFailedMessage = QStringLiteral("GRVTransResult_SuccessAndSkip_Content3");

QString localized(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

// A UUID as text, whichever way it is written (with or without dashes, either case).
QString comparableUuid(QString uuid)
{
    // "0a1b-22" and "0A1B22" both become "0A1B22", so the two spellings compare equal.
    return uuid.remove(QLatin1Char('-')).toUpper();
}

// How many of the UUIDs the device's photo library lists now: from the model its page loaded
// when it holds one for this very connection, else from a private read of the library.
std::optional<int> countInLibrary(const std::shared_ptr<GRVIPod> &ipod, const QSet<QString> &uuids)
{
    if (!ipod)
        return std::nullopt;
    GRVPhotoListPtr library;
    const auto model = GRVInformationManager::shareInstance().information(ipod->uniqueKey());
    if (model && model->isFor(ipod))
        library = model->photolibraryArray();
    if (!library)
        library = GRVInformation::readPhotoLibraryApart(GRVInformation::photoSourceOf(ipod), QStringLiteral("import-check"));
    // No value means the count is unknown, which callers tell apart from 0, the count for a
    // library that lists none of the pictures.
    if (!library)
        return std::nullopt;
    int count = 0;
    // The condition of ?: is the whole && expression, so a null entry adds 0 and is not
    // dereferenced.
    for (const GRVPhotoEntityPtr &photo : *library)
        count += photo && uuids.contains(comparableUuid(photo->photoUUIDString())) ? 1 : 0;
    return count;
}

} // namespace

// The damaged-photo question: the answer, the dialog that asks it and the delegate that gets
// the user's answer. The dialog is made, used and hidden on the GUI thread.
struct GRVAirSyncGeneralImport::Question
{
    // Guards answer and askable, which the asking run reads while the GUI thread writes them;
    // changed wakes that run.
    std::mutex mutex;
    std::condition_variable changed;
    Answer answer = Answer::None;
    // Turns false when the GUI thread could make no dialog. The wait then ends with Answer::None
    // instead of lasting until a Stop.
    bool askable = true;
    NotificationCenter *center = nullptr;
    // The page whose run asks: "backView" is meant for it alone.
    QPointer<QObject> page;
    // Made for the first question and used again for a later one of the same run.
    std::shared_ptr<GRVOperationDialog> operation;
    // Lives on the GUI thread, where the dialog calls it, wherever the run was made; it is
    // deleted there too.
    struct DeleteLater {
        void operator()(QObject *object) const { object->deleteLater(); }
    };
    std::unique_ptr<GRVSyncRunAnswer, DeleteLater> receiver;

    // The dialog's delegate call, on the GUI thread.
    void give(Answer value)
    {
        // The panel is hidden and BackView posted before the mutex is taken, so an observer of the
        // notification does not run while the asking thread is locked out.
        if (operation)
            operation->loadViewType(GRVPanelCode::ConfirmationOut);
        if (value == Answer::Declined && center)
            center->postNotification(GRVTransferNotification::BackView, QVariant::fromValue<QObject *>(page.data()));
        std::lock_guard lock(mutex);
        answer = value;
        changed.notify_all();
    }
};

// The base is built first and copies device before device_ takes it over by move. athSync_ is
// built from device_, so the class has to declare device_ ahead of athSync_.
GRVAirSyncGeneralImport::GRVAirSyncGeneralImport(std::shared_ptr<GRVSyncDevice> device, const QStringList &importFiles,
                                                 std::shared_ptr<GRVPhotoEntity> album, QObject *delegate)
    : GRVAbstractProgress(device ? device->uniqueKey() : QString(), device), device_(std::move(device)),
      athSync_(std::make_unique<GRVATHSync>(device_, GRVATHSync::Import, true)), importFiles_(importFiles),
      importPe_(std::move(album)), delegate_(delegate)
{
    athSync_->setListener(this);
    makeQuestion();
    GRVProgressCounter::singleton().reInit();
    qCInfo(lcPhotoModel).noquote() << "des ipod key" << iPodKey();
}

// importFiles_ stays empty in such a run, so doProgress would skip the sync and go straight to the
// completion notice; the deletion itself is done by deletePhotoProgress.
GRVAirSyncGeneralImport::GRVAirSyncGeneralImport(std::shared_ptr<GRVSyncDevice> device,
                                                 const QList<std::shared_ptr<GRVPhotoEntity>> &deleteArray)
    : GRVAbstractProgress(device ? device->uniqueKey() : QString(), device), device_(std::move(device)),
      athSync_(std::make_unique<GRVATHSync>(device_, GRVATHSync::Delete, true)), delArray_(deleteArray), isDelete_(true)
{
    athSync_->setListener(this);
    makeQuestion();
    GRVProgressCounter::singleton().reInit();
}

// importPe_ is the album under its present title, which findTargetAlbum needs to find its entry;
// rename_ is the title that renameAlbum puts in its place.
GRVAirSyncGeneralImport::GRVAirSyncGeneralImport(std::shared_ptr<GRVSyncDevice> device, const QString &rename,
                                                 std::shared_ptr<GRVPhotoEntity> album)
    : GRVAbstractProgress(device ? device->uniqueKey() : QString(), device), device_(std::move(device)),
      athSync_(std::make_unique<GRVATHSync>(device_, GRVATHSync::Import, true)), importPe_(std::move(album)),
      rename_(rename)
{
    athSync_->setListener(this);
    makeQuestion();
    GRVProgressCounter::singleton().reInit();
    qCInfo(lcPhotoModel).noquote() << "des ipod key" << iPodKey() << "(Album Rename)";
}

GRVAirSyncGeneralImport::GRVAirSyncGeneralImport(const QString &iPodKey, const QStringList &importFiles,
                                                 std::shared_ptr<GRVPhotoEntity> album, QObject *delegate)
    : GRVAirSyncGeneralImport(GRVIPodSyncDevice::fromIPodKey(iPodKey), importFiles, std::move(album), delegate)
{
}

GRVAirSyncGeneralImport::GRVAirSyncGeneralImport(const QString &iPodKey,
                                                 const QList<std::shared_ptr<GRVPhotoEntity>> &deleteArray)
    : GRVAirSyncGeneralImport(GRVIPodSyncDevice::fromIPodKey(iPodKey), deleteArray)
{
}

// Here the new title comes first and the device key last. Both are QString, so the compiler does
// not notice when they are swapped.
GRVAirSyncGeneralImport::GRVAirSyncGeneralImport(const QString &rename, std::shared_ptr<GRVPhotoEntity> album,
                                                 const QString &iPodKey)
    : GRVAirSyncGeneralImport(GRVIPodSyncDevice::fromIPodKey(iPodKey), rename, std::move(album))
{
}

GRVAirSyncGeneralImport::~GRVAirSyncGeneralImport()
{
    // Has to come before the wait below: a question or a wait for the sync lock could otherwise
    // hold the queue, and with it this destructor, for a long time.
    setThreadBreak(true);   // a question still waiting ends now
    // The wait is needed here although the base waits too: the body uses members of this class,
    // which are gone once the base destructor runs.
    waitForQueue();
}

void GRVAirSyncGeneralImport::setThreadBreak(bool stop)
{
    GRVAbstractProgress::setThreadBreak(stop);
    athSync_->setThreadBreak(stop);
    if (stop) {
        // The flag was set above, before this wake-up, so the woken wait in askAboutDamagedPhotos
        // finds it set and ends.
        question_->changed.notify_all();
        // A wait for another program's sync lock ends at once.
        if (device_)
            device_->cancelLockWait();
    }
}

void GRVAirSyncGeneralImport::doProgress()
{
    qCInfo(lcPhotoModel) << "GRVAirSyncGeneralImport DoProgress enter";
    // The result log is this run's, from the files the page left out on.
    transResult().reInit();
    for (const GRVLeftOutFile &file : std::as_const(leftOut_)) {
        qCInfo(lcPhotoModel).noquote() << "left out" << file.name << ":" << file.reason;
        // Recorded before the checks below, so a run that ends early has these files in its log as
        // well.
        transResult().addMediaIgnoreCount();
        transResult().recordMediaReult(file.name, GRVTransResultStateIgnore, QString(), file.reason);
    }
    postMessage(localized("ImportSync_id_1"));
    if (!importFiles_.isEmpty() && device_) {
        if (const std::optional<QString> missing = missingHostToken()) {
            stopWithError(QStringLiteral("Nothing was imported: %1.").arg(*missing));
            return;
        }
        // Returning here skips the Complete notification. Either settleDamagedPhotos has posted an
        // error, or the question was declined, or the run was stopped or its page closed while
        // asking.
        if (!settleDamagedPhotos()) {
            heldBack_ = true;
            return;   // nothing on the device was changed
        }
    }
    syncPart();
}

std::optional<QString> GRVAirSyncGeneralImport::missingHostToken()
{
    // No device takes a sync without the host token: found out before anything is asked,
    // copied or changed.
    QString error;
    if (GRVATHSync::loadHostGrappa(&error))
        return std::nullopt;
    // Kept in failureReason_ as well as returned, because deletePhotoProgress looks only at
    // whether a value came back and drops the text.
    failureReason_ = error;
    return error;
}

// ---- damaged photos ------------------------------------------------------------------------

bool GRVAirSyncGeneralImport::settleDamagedPhotos()
{
    // A private copy of the database: the model's own copy may be in use by the pages.
    const QString folder = QDir(device_->sessionFolder()).filePath(QStringLiteral("damaged-check"));
    GRVPhotoManager manager(device_->photoSource(folder));
    // A database that could not be read must not pass for one without damage, because an empty
    // list further down means that the sync may go ahead.
    if (!manager.result().ok()) {
        stopWithError(QStringLiteral("The photos a sync would replace could not be checked: %1").arg(manager.result().message));
        return false;
    }
    lostPhotoAry_ = manager.damageToTheFile();
    // The result is asked for again after the search: an empty list counts as "nothing to replace"
    // only when the search itself went well.
    if (!manager.result().ok()) {
        stopWithError(QStringLiteral("The photos a sync would replace could not be checked: %1").arg(manager.result().message));
        return false;
    }
    if (lostPhotoAry_.empty())
        return true;
    qCInfo(lcPhotoModel) << lostPhotoAry_.size() << "synced photos would be replaced; asking first";
    // Consent does not lead straight to the sync: the photos are saved first, and a failed rescue
    // holds the run back just as a refusal does.
    switch (askAboutDamagedPhotos()) {
    case Answer::Consent:
        return rescueLostPhotos();
    case Answer::None:
        // None means that no dialog could be made. A Stop or a closed page during the question
        // comes back as Declined and posts no error.
        stopWithError(QStringLiteral("%1 synced photos would be replaced, and there was no dialog to ask whether to save "
                                     "them first; nothing on the device was changed.")
                          .arg(lostPhotoAry_.size()));
        return false;
    case Answer::Declined:
        qCInfo(lcPhotoModel) << "the user kept the device's library as it is";
        return false;
    }
    return false;
}

void GRVAirSyncGeneralImport::makeQuestion()
{
    question_ = std::make_shared<Question>();
    // The Question owns the receiver and the receiver holds this callback. A shared pointer in the
    // callback would close a circle, and neither would ever be freed.
    const std::weak_ptr<Question> weak = question_;
    question_->receiver.reset(new GRVSyncRunAnswer([weak](bool consent) {
        if (const auto q = weak.lock())
            q->give(consent ? Answer::Consent : Answer::Declined);
    }));
    // A run made on a worker (the photo page's delete) still gets its answer.
    if (QCoreApplication *app = QCoreApplication::instance())
        question_->receiver->moveToThread(app->thread());
}

GRVAirSyncGeneralImport::Answer GRVAirSyncGeneralImport::askAboutDamagedPhotos()
{
    // This pointer and the copies in the lambdas keep the Question alive when a call queued for
    // the GUI thread runs after the run itself is gone.
    const std::shared_ptr<Question> q = question_;
    {
        std::lock_guard lock(q->mutex);
        // Cleared for each question, so that the answer to an earlier one is not taken for this
        // one.
        q->answer = Answer::None;
        q->askable = true;
        q->center = &notificationCenter();
        q->page = delegate_;
    }
    // The dialog lives on the GUI thread; this run waits for the answer without holding it.
    Dispatch::toMain([q, page = delegate_] {
        if (!q->operation)
            q->operation = GRVOperationDialog::make(page.data(), q->receiver.get());
        if (!q->operation) {
            std::lock_guard lock(q->mutex);
            q->askable = false;
            q->changed.notify_all();
            return;
        }
        q->operation->loadViewType(GRVPanelCode::ConfirmationIn);
        q->operation->showCleanBeforeStatus2(localized("Confirm_Text_1"), localized("Button_Text_Cancel"),
                                             localized("Confirm_Window_Ok"));
    });
    std::unique_lock lock(q->mutex);
    const bool onMain = Dispatch::isMainThread();
    // Four things end the wait: an answer, no dialog to ask with, a Stop, and the closing of the
    // page.
    while (q->answer == Answer::None && q->askable && !threadBreak() && !isCloseView()) {
        if (onMain) {
            // The delete form may run on the GUI thread: keep the dialog answering.
            lock.unlock();
            // The mutex is released while events are handled: a click reaches give() on this same
            // thread, and give() locks the mutex itself.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            lock.lock();
        } else {
            // The time limit is what notices a closed page: setIsCloseView only sets a flag and
            // wakes nobody, so the loop has to look again, here after at most about 100 ms.
            q->changed.wait_for(lock, std::chrono::milliseconds(100));
        }
    }
    if (!q->askable)
        return Answer::None;
    if (q->answer == Answer::None) {
        // Stopped or the page closed while asking: the panel goes, the answer is no.
        q->answer = Answer::Declined;
        // Unlike a refusal through give(), this way out hides the panel without posting BackView.
        Dispatch::toMain([q] {
            if (q->operation)
                q->operation->loadViewType(GRVPanelCode::ConfirmationOut);
        });
    }
    return q->answer;
}

// Gives consent without a click in the dialog. give() also hides the panel, so this belongs on the
// GUI thread.
void GRVAirSyncGeneralImport::removePhoto()
{
    question_->give(Answer::Consent);
}

// Declines the question in the same way; give() then also posts BackView for the page that asked.
void GRVAirSyncGeneralImport::cancelBtnOperation()
{
    question_->give(Answer::Declined);
}

bool GRVAirSyncGeneralImport::rescueLostPhotos()
{
    // The folder is chosen in this order: rescueFolder_ when set, then the export path of the
    // device's loaded model, then Pictures in the home folder.
    QString folder = rescueFolder_;
    if (folder.isEmpty()) {
        if (const auto info = GRVInformationManager::shareInstance().information(iPodKey()))
            folder = info->currentExportPath();
    }
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/Pictures");
    // Its own result log and notification centre: the rescue is a step of this run, not a
    // transfer of its own.
    GRVResultSingleton log;
    NotificationCenter quiet;
    GRVPhotoFileExport rescue(GRVPhotoFileExport::Lost{}, iPodKey(),
                              GRVPhotoTracks{{QStringLiteral("Photo Library"), lostPhotoAry_}}, folder, device_);
    // Only the address of log is handed over, and the same goes for quiet. Both are declared
    // before rescue and so are destroyed after it.
    rescue.setTransResult(&log);
    rescue.setNotificationCenter(&quiet);
    rescue.doBackUpDoProgress();
    const qsizetype saved = rescue.successCount();
    // Nothing less than all of them will do. With 9 of 10 saved the run stops, because the sync
    // would replace the tenth while no copy of it exists. A Stop during the rescue ends the run
    // here too.
    if (std::size_t(saved) != lostPhotoAry_.size() || log.mediaFaildCount() > 0 || threadBreak()) {
        stopWithError(QStringLiteral("Only %1 of the %2 synced photos this sync would replace could be saved to %3 "
                                     "first; nothing on the device was changed.")
                          .arg(saved)
                          .arg(lostPhotoAry_.size())
                          .arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    rescuedFolder_ = rescue.exportFolderPath();
    qCInfo(lcPhotoModel).noquote() << "saved" << saved << "synced photos to" << rescuedFolder_ << "before the sync";
    // The run's result says where they went; the file manager opens only when the user asks.
    return true;
}

QString GRVAirSyncGeneralImport::rescueNote() const
{
    // rescuedFolder_ is filled only after a complete rescue, so a run that replaced nothing or
    // saved too little has no note.
    if (rescuedFolder_.isEmpty() || lostPhotoAry_.empty())
        return {};
    constexpr std::size_t kNamed = 10;
    QStringList names;
    for (std::size_t i = 0; i < lostPhotoAry_.size() && i < kNamed; ++i)
        names << (lostPhotoAry_[i] ? lostPhotoAry_[i]->photoName() : QString());
    QString list = names.join(QStringLiteral(", "));
    // With 12 photos the first ten are named and the "more" text gets the number 2; with exactly
    // ten the list stays as it is.
    if (lostPhotoAry_.size() > kNamed)
        list = localized("Sync_Rescued_More_Txt").arg(list).arg(lostPhotoAry_.size() - kNamed);
    // Path and list go in with one call of arg. In two calls, a marker such as %3 inside the
    // folder's name would be filled with the list as well.
    return localized("Sync_Rescued_Txt").arg(lostPhotoAry_.size()).arg(QDir::toNativeSeparators(rescuedFolder_), list);
}

// Keeps, logs and posts the reason but ends nothing by itself: each caller has to return. The kept
// reason is used again for the files' log entries and for the completion notification.
void GRVAirSyncGeneralImport::stopWithError(const QString &reason)
{
    failureReason_ = reason;
    qCWarning(lcPhotoModel).noquote() << reason;
    post(GRVTransferNotification::Error, reason);
}

void GRVAirSyncGeneralImport::syncPart()
{
    if (!importFiles_.isEmpty() && device_ && !isCloseView()) {
        // The lock first: the library is copied, the pictures numbered and the list made, sent and
        // checked under it, so that no other program's sync comes between our copy and our list.
        m_totalItemCount = int(importFiles_.size());
        // A run stopped before it got this far leaves the device alone and still records each
        // file, so none is missing from the result.
        if (threadBreak()) {
            for (const QString &path : std::as_const(importFiles_))
                recordStopped(QFileInfo(path).fileName());
        } else if (!takeSyncLock()) {
            // When the device refused the lock, takeSyncLock has left the reason in
            // failureReason_, and each file is recorded with it.
            recordNothingImported();
        } else {
            // Gives the lock back on every way out of this block, an exception included, and
            // before Complete is posted below, so an observer that starts the next run at once
            // does not meet this run's lock.
            const auto unlock = qScopeGuard([this] { endSync(); });
            syncUnderLock();
        }
    }
    if (threadBreak())
        athSync_->stopAirSync();
    // Posted after a failed or stopped sync too; the counts, the left-out notes and the failure
    // reason in it tell how the run went.
    postTransferSuccessNotification();
    qCInfo(lcPhotoModel) << "AirSyncFileImport DoProgress Complete";
}

void GRVAirSyncGeneralImport::syncUnderLock()
{
    // Empty when the preparation failed. The files are then recorded already, and
    // checkImportedTracks at the end has nothing to go through, so no file is counted twice.
    const QList<GRVSyncPhotoData> records = prepareAllTrack();
    {
        // Noted before anything is sent, so that a run cut off at any later moment can still be
        // settled by counting these pictures. noticeForNextPage reads the set under the same
        // mutex.
        std::lock_guard lock(sentMutex_);
        for (const GRVSyncPhotoData &r : records)
            sentUuids_.insert(comparableUuid(r.photoUUID));
    }
    bool confirmed = false;
    bool synced = false;
    // The lock is looked at again here and once more after startSync, because it can go with the
    // connection while the list is made or the device is slow to answer.
    if (!threadBreak() && !records.isEmpty() && keepSyncLock()) {
        tidyAirlock();
        try {
            postMessage(localized("ImportSync_id_1"));
            const std::optional<QVariantMap> ready = athSync_->startSync();
            postMessage(localized("ImportSync_id_2"));
            if (ready && keepSyncLock()) {
                // Set before the list is sent and not after a success: from here on the library
                // may have changed, so it is compared afterwards even when the sync fails.
                synced = true;
                if (athSync_->sendMetaDataSync(*ready, photoPlistPath_) != 0) {
                    postMessage(localized("MSG_COM_Detect_Data"));
                    postCounterProgress();
                    // A missing manifest is passed on as an empty one, which leaves the decision
                    // to addTracks.
                    const QVariantMap manifest = athSync_->waitAssetManifestDictionary().value_or(QVariantMap{});
                    qCInfo(lcPhotoModel) << "prepareTrack creat Track count is" << records.size() << "(AirSyncFileImport)";
                    athSync_->startMessageQueue();
                    (void)athSync_->startReadMessageQueue();
                    athSync_->stopReadMessageQueue();
                    // The end of the sync is waited for only when addTracks succeeded and the lock
                    // still holds. Otherwise syncFinished gives the state as it is now, and a lost
                    // lock rules out a confirmation.
                    if (athSync_->addTracks(records, manifest) && !lockLost_)
                        confirmed = athSync_->waitSyncFinished();
                    else
                        confirmed = athSync_->syncFinished() && !lockLost_;
                }
            }
            // A reason found earlier is kept; the last error of athSync_ fills in only where none
            // was set.
            if (!confirmed && failureReason_.isEmpty())
                failureReason_ = athSync_->lastError();
        } catch (const std::exception &e) {
            qCCritical(lcPhotoModel) << "description:" << e.what();
            m_successCount = 0;
            // With the flag set, checkImportedTracks records a picture that did not arrive as
            // stopped, and stopAirSync is called just below.
            setThreadBreak(true);
            failureReason_ = QString::fromUtf8(e.what());
        }
        if (threadBreak() || lockLost_)
            athSync_->stopAirSync();
        clearAirlock();
    }
    QSet<QString> arrived;
    if (synced)
        arrived = checkSyncedPhotos({}, records);
    checkImportedTracks(records, confirmed, arrived);
    qCInfo(lcPhotoModel) << "saveChanges end (AirSyncFileImport)";
}

bool GRVAirSyncGeneralImport::takeSyncLock()
{
    // A Stop given from here on ends the wait for the lock (setThreadBreak); one given before, this run.
    if (threadBreak())
        return false;
    // allowLockWait lifts an earlier cancelLockWait. The flag is therefore read once more after
    // it: a Stop that came between the first check and this call would have had its cancel lifted.
    device_->allowLockWait();
    if (threadBreak())
        return false;
    if (device_->startSync())
        return true;
    // The lock's own reason: another holder only when the device said so.
    const QString why = device_->syncLockError();
    failureReason_ = why.isEmpty() ? QStringLiteral("the device's sync lock was not taken") : why;
    return false;
}

// True while the lock holds or could be taken again. After the first final loss lockLost_ makes
// each later call return false at once, without asking the device.
bool GRVAirSyncGeneralImport::keepSyncLock()
{
    if (lockLost_)
        return false;
    if (!device_->syncLockLost())
        return true;
    // The lock went with a connection a slow answer cut: nothing more goes to the device
    // without it. Taken again, the run goes on; another holder has it now, the run stops.
    endSync();
    // An unplugged or silent device is told as what it is; one that answers is asked again.
    const bool gone = device_->hasLeft();
    // Asked only of a device that has not left, so that an unplugged one is reported as
    // disconnected and not as silent.
    const bool silent = !gone && device_->hasStoppedAnswering();
    if (!gone && !silent) {
        qCWarning(lcPhotoModel) << "the device's sync lock went with a cut connection; taking it again";
        if (device_->startSync())
            return true;
    }
    lockLost_ = true;
    const QString why = device_->syncLockError();
    failureReason_ = gone ? QStringLiteral("the device was disconnected")
        : silent          ? QStringLiteral("the device stopped answering")
                          : QStringLiteral("the device's sync lock was lost and not taken again%1")
                       .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    qCWarning(lcPhotoModel).noquote() << failureReason_;
    // Only athSync_ is stopped, not the run itself. threadBreak() stays as it was, so a loss of
    // the lock is told as a failure with its reason and not as a Stop by the user.
    athSync_->setThreadBreak(true);
    return false;
}

QList<GRVSyncPhotoData> GRVAirSyncGeneralImport::prepareAllTrack()
{
    // Nothing is recorded for a closed page, and postTransferSuccessNotification tells it nothing
    // either.
    if (isCloseView())
        return {};
    qCInfo(lcPhotoModel) << "prepareTrack in GRVAirSyncGeneralImport entered";
    postMessage(localized("MSG_COM_Detect_Data"));
    m_totalItemCount = int(importFiles_.size());
    m_currItemIndex = 0;
    // One copy of the library numbers the pictures and makes the list, and only a whole one.
    GRVCreatePhotoSyncPlist builder(device_);
    if (const std::optional<QString> why = builder.notWhole()) {
        stopWithError(QStringLiteral("Nothing was imported: %1.").arg(*why));
        recordNothingImported();
        return {};
    }
    // The snapshot that checkSyncedPhotos compares with later. It comes from the same copy as the
    // list, so both describe the library at one moment.
    syncedBefore_ = builder.syncedPhotos();
    const QList<GRVSyncPhotoData> records = createImportImageInfo(builder, importFiles_);
    photoPlistPath_ = createImportPlistFile(builder, records);
    if (!photoPlistPath_) {
        // listKeepsSyncedPhotos may have refused the list with a reason of its own; a second,
        // general error would replace that one.
        if (failureReason_.isEmpty())
            stopWithError(QStringLiteral("Nothing was imported: the sync list could not be made."));
        recordNothingImported();
        return {};
    }
    qCInfo(lcPhotoModel) << "prepareTrack in GRVAirSyncGeneralImport existed";
    m_totalItemCount = int(records.size());
    return records;
}

// Counts the file as ignored and leaves m_faildCount alone, although the entry itself carries the
// failed state. The general message serves as its reason.
void GRVAirSyncGeneralImport::recordStopped(const QString &name)
{
    transResult().addMediaIgnoreCount();
    transResult().recordMediaReult(name, GRVTransResultStateFailed, kFailedMessage, StringTable::localizedString(kFailedMessage));
}

// Records each chosen file as failed with the text in failureReason_, so that reason has to be set
// before the call. The log's count and the run's own m_faildCount go up together.
void GRVAirSyncGeneralImport::recordNothingImported()
{
    for (const QString &path : std::as_const(importFiles_)) {
        transResult().addMediaFaildCount();
        ++m_faildCount;
        transResult().recordMediaReult(QFileInfo(path).fileName(), GRVTransResultStateFailed, kFailedMessage, failureReason_);
    }
}

// For a call without a builder at hand: makes one, and returns an empty list when its copy of the
// library is not whole. The run itself shares one builder between the numbering and the list.
QList<GRVSyncPhotoData> GRVAirSyncGeneralImport::createImportImageInfo(const QStringList &paths)
{
    GRVCreatePhotoSyncPlist builder(device_);
    if (builder.notWhole())
        return {};
    return createImportImageInfo(builder, paths);
}

QList<GRVSyncPhotoData> GRVAirSyncGeneralImport::createImportImageInfo(GRVCreatePhotoSyncPlist &builder, const QStringList &paths)
{
    QList<GRVSyncPhotoData> records;
    QByteArray uuid = builder.getMaxZ_PKUUID();
    const qint64 now = qint64(MyHelper::getTimeStampFromDate(QDateTime::currentDateTime()));
    const qint64 n = paths.size();
    for (qint64 i = 0; i < n; ++i) {
        // Incremented before use, so the UUID the builder returned is not given out again; each
        // picture gets the one after the picture before it.
        uuid = GRVCreatePhotoSyncPlist::incrementUUIDBytes(uuid);
        GRVSyncPhotoData r;
        r.photoUUID = GRVCreatePhotoSyncPlist::uuidBytesToText(uuid);
        r.photoName = paths[i];
        r.photoFileSize = MyHelper::fileSizeAtPath(paths[i]);
        // Keeps the order of the chosen files and puts all of them before the present. With 1000
        // as the present after the time zone is taken off, three pictures get 987, 988 and 989.
        r.photoDate = now - device_->timeZoneOffsetFromUTC() - n + i - 10;
        records.append(r);
    }
    return records;
}

// Finds the list entry of importPe_ and returns a copy of it. index is written only on a match, so
// a caller's -1 stays when there is none.
std::optional<QVariantMap> GRVAirSyncGeneralImport::findTargetAlbum(QVariantList &updates, int *index) const
{
    if (!importPe_)
        return std::nullopt;
    // A version such as 7.1.2 is below 8 and has its UUID converted before the comparison; 8 and
    // later compare the text as it is.
    const bool textUUIDs = QVersionNumber::fromString(device_->productVersion()) >= QVersionNumber(8);
    const QString uuid = textUUIDs ? importPe_->albumUUIDString()
                                   : MyHelper::createPhotoUUID(importPe_->albumUUIDString()).value_or(QString());
    for (int i = 0; i < updates.size(); ++i) {
        const QVariantMap e = updates[i].toMap();
        // Title and UUID both have to match, so a second album with the same title is not taken
        // for this one. The title is compared exactly, the UUID without regard to case.
        if (e.value(QStringLiteral("itemType")) == QLatin1String("Album")
            && e.value(QStringLiteral("albumName")).toString() == importPe_->albumTitle()
            && e.value(QStringLiteral("uuid")).toString().compare(uuid, Qt::CaseInsensitive) == 0) {
            *index = i;
            return e;
        }
    }
    return std::nullopt;
}

std::optional<QString> GRVAirSyncGeneralImport::createImportPlistFile(const QList<GRVSyncPhotoData> &records)
{
    GRVCreatePhotoSyncPlist builder(device_);
    if (builder.notWhole())
        return builder.savePlistToPath(std::nullopt);
    return createImportPlistFile(builder, records);
}

// Extends the list of what the library already holds: the new UUIDs go into the library album and
// the target album, and each picture gets an Asset entry. Every way out without a usable list
// calls savePlistToPath with no dictionary and returns its result.
std::optional<QString> GRVAirSyncGeneralImport::createImportPlistFile(GRVCreatePhotoSyncPlist &builder,
                                                                      const QList<GRVSyncPhotoData> &records)
{
    std::optional<QVariantMap> dictionary = builder.getPlistDictionary();
    if (!dictionary)
        return builder.savePlistToPath(std::nullopt);
    QVariantList updates = dictionary->value(QStringLiteral("updates")).toList();
    QStringList newUUIDs;
    for (const GRVSyncPhotoData &r : records)
        newUUIDs << r.photoUUID;

    // An album found in the list is changed in place through targetIndex; one that is not there is
    // made anew as newTarget. Without importPe_ neither is set.
    int targetIndex = -1;
    std::optional<QVariantMap> newTarget;
    if (importPe_ && !findTargetAlbum(updates, &targetIndex))
        newTarget = builder.createNullAlbumInfo(importPe_->albumTitle(), newUUIDs);
    int libraryIndex = -1;
    for (int i = 0; i < updates.size(); ++i) {
        // Name and UUID have to match together. Without such an entry libraryIndex stays -1, and
        // the loop below adds no picture to a library album.
        const QVariantMap e = updates[i].toMap();
        if (e.value(QStringLiteral("albumName")) == kLibraryName
            && e.value(QStringLiteral("uuid")) == GRVCreatePhotoSyncPlist::PhotoLibraryAlbumUUID)
            libraryIndex = i;
    }

    const QStringList knownDates = builder.dateArray();
    QSet<QString> dates(knownDates.begin(), knownDates.end());
    qint64 lastMoved = 0;
    const auto addTo = [](QVariantMap &album, const QString &uuid) {
        QVariantList list = album.value(QStringLiteral("assetUUIDs")).toList();
        list.append(uuid);
        album.insert(QStringLiteral("assetUUIDs"), list);
    };
    // toMap returns a copy. The additions are made to these copies and put back into updates after
    // the loop; without that step they would be lost.
    QVariantMap libraryEntry = libraryIndex >= 0 ? updates[libraryIndex].toMap() : QVariantMap{};
    QVariantMap targetEntry = targetIndex >= 0 ? updates[targetIndex].toMap() : newTarget.value_or(QVariantMap{});
    QVariantList assets;
    for (const GRVSyncPhotoData &r : records) {
        qint64 date = r.photoDate;
        if (dates.contains(QString::number(date))) {
            // A date the library already has is moved to the present, each one later than the last.
            const qint64 now = qint64(MyHelper::getTimeStampFromDate(QDateTime::currentDateTime())) + 1
                               - device_->timeZoneOffsetFromUTC();
            // Two clashing dates with 500 as the present: the first becomes 500, and the second
            // becomes the greater of 500 and 501, so 501.
            date = std::max(now, lastMoved + 1);
            lastMoved = date;
        }
        // New dates join the known ones, so two pictures of this same import that share a date are
        // told apart too.
        dates.insert(QString::number(date));
        assets.append(QVariantMap{{QStringLiteral("caption"), QString()},
                                  {QStringLiteral("isVideo"), false},
                                  {QStringLiteral("itemType"), QStringLiteral("Asset")},
                                  {QStringLiteral("latitude"), std::numeric_limits<double>::infinity()},
                                  {QStringLiteral("longitude"), std::numeric_limits<double>::infinity()},
                                  {QStringLiteral("modificationDate"), qlonglong(date)},
                                  {QStringLiteral("uuid"), r.photoUUID}});
        if (libraryIndex >= 0)
            addTo(libraryEntry, r.photoUUID);
        if (importPe_)
            addTo(targetEntry, r.photoUUID);
    }
    if (libraryIndex >= 0)
        updates[libraryIndex] = libraryEntry;
    // A new album has no place in updates yet, so it is appended further down instead.
    if (targetIndex >= 0)
        updates[targetIndex] = targetEntry;
    // Stays empty without a target album. The completion notification hands it to the pages as
    // AlbumUUID.
    importAlbumUUID_ = targetEntry.value(QStringLiteral("uuid")).toString();
    updates += assets;
    if (newTarget)
        updates.append(targetEntry);
    dictionary->insert(QStringLiteral("updates"), updates);
    // The finished list is checked, not the one the builder returned, so a mistake in any of the
    // changes above stops the run before the list is saved for sending.
    if (!listKeepsSyncedPhotos(builder, *dictionary, {}))
        return builder.savePlistToPath(std::nullopt);
    return builder.savePlistToPath(dictionary);
}

// Compares the finished list with the synced photos in the builder's copy. chosen holds the
// photoZpk values of the photos a deletion wants gone; an import and a rename pass an empty set,
// so not a single one may be missing. On false the reason has already been posted.
bool GRVAirSyncGeneralImport::listKeepsSyncedPhotos(GRVCreatePhotoSyncPlist &builder, const QVariantMap &dictionary,
                                                    const QSet<qint64> &chosen)
{
    // The device removes every synced photo the list leaves out: only the chosen ones may be.
    const std::optional<QStringList> unlisted = builder.unlistedSyncedPhotos(dictionary, chosen);
    // No value means the library could not be read. That must not be mistaken for an empty list,
    // which means that nothing is missing.
    if (!unlisted) {
        stopWithError(QStringLiteral("Nothing was changed on the device: its photo library could not be read."));
        return false;
    }
    if (unlisted->isEmpty())
        return true;
    stopWithError(QStringLiteral("Nothing was changed on the device: the sync list would have removed %1 synced "
                                 "photos nobody chose (%2).")
                      .arg(unlisted->size())
                      .arg(unlisted->join(QStringLiteral(", "))));
    return false;
}

// Reads the library from a new builder at each call, so two calls can show two different states.
// why must not be null; it is written only when no value is returned.
std::optional<QHash<QString, GRVSyncPhotoData>> GRVAirSyncGeneralImport::syncedPhotosNow(QString *why)
{
    GRVCreatePhotoSyncPlist after(device_);
    if (const std::optional<QString> notWhole = after.notWhole()) {
        *why = *notWhole;
        return std::nullopt;
    }
    std::optional<QHash<QString, GRVSyncPhotoData>> now = after.syncedPhotos();
    if (!now)
        *why = QStringLiteral("the device's photo library could not be read");
    return now;
}

// Compares the library after a sync with syncedBefore_ and returns which of the added pictures it
// now lists. checkedAfter_ tells whether the look succeeded, and unchosenNote_ gets what went or
// came without being asked for. Without a snapshot from before the sync nothing is compared and
// both stay as they were.
QSet<QString> GRVAirSyncGeneralImport::checkSyncedPhotos(const QSet<qint64> &chosen, const QList<GRVSyncPhotoData> &added)
{
    QSet<QString> arrived;
    if (!syncedBefore_)
        return arrived;
    // Clearing checkedAfter_ makes checkImportedTracks fall back on the device's confirmation; the
    // note takes the place of a result for the user.
    const auto notChecked = [this](const QString &why) {
        unchosenNote_ = QStringLiteral("What the sync changed could not be checked: %1.").arg(why);
        checkedAfter_ = false;
        qCWarning(lcPhotoModel).noquote() << unchosenNote_;
        return QSet<QString>{};
    };
    QString why;
    const std::optional<QHash<QString, GRVSyncPhotoData>> now = syncedPhotosNow(&why);
    if (!now)
        return notChecked(why);
    checkedAfter_ = true;
    // Lists what ought to be there and is not: the added pictures, and the earlier synced photos
    // except the chosen ones.
    const auto missing = [&](const QHash<QString, GRVSyncPhotoData> &library) {
        QStringList keys;
        for (const GRVSyncPhotoData &r : added)
            if (!library.contains(GRVCreatePhotoSyncPlist::comparableUUID(r.photoUUID)))
                keys << GRVCreatePhotoSyncPlist::comparableUUID(r.photoUUID);
        for (auto it = syncedBefore_->cbegin(); it != syncedBefore_->cend(); ++it)
            if (!chosen.contains(it->photoZpk) && !library.contains(it.key()))
                keys << it.key();
        return keys;
    };
    // A photo is told missing only when a second look, on a fresh copy, shows it missing too.
    QHash<QString, GRVSyncPhotoData> seen = *now;
    if (const QStringList first = missing(seen); !first.isEmpty()) {
        const std::optional<QHash<QString, GRVSyncPhotoData>> second = syncedPhotosNow(&why);
        if (!second)
            return notChecked(why);
        // The second look can only add to the first. A photo counts as present when either of the
        // two showed it.
        for (const QString &key : first)
            if (second->contains(key))
                seen.insert(key, second->value(key));
    }
    // Looked up in the comparable form but returned as the record spells it, because
    // checkImportedTracks searches the set by photoUUID.
    for (const GRVSyncPhotoData &r : added)
        if (seen.contains(GRVCreatePhotoSyncPlist::comparableUUID(r.photoUUID)))
            arrived.insert(r.photoUUID);
    // What nobody chose must be as it was: the synced photos before, but for the chosen ones.
    QStringList gone;
    // With A, B and C before, B chosen, and A and D there now, C counts as gone and D as appeared,
    // unless D is one of the added pictures.
    for (auto it = syncedBefore_->cbegin(); it != syncedBefore_->cend(); ++it)
        if (!chosen.contains(it->photoZpk) && !seen.contains(it.key()))
            gone << (it->photoName.isEmpty() ? it->photoUUID : it->photoName);
    QStringList appeared;
    QSet<QString> expected;
    for (const GRVSyncPhotoData &r : added)
        expected.insert(GRVCreatePhotoSyncPlist::comparableUUID(r.photoUUID));
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (!syncedBefore_->contains(it.key()) && !expected.contains(it.key()))
            appeared << (it->photoName.isEmpty() ? it->photoUUID : it->photoName);
    // QHash has no fixed order; sorting makes the same result read the same each time.
    gone.sort();
    appeared.sort();
    QStringList notes;
    if (!gone.isEmpty())
        notes << QStringLiteral("The sync also removed %1 synced photos nobody chose: %2.")
                     .arg(gone.size())
                     .arg(gone.join(QStringLiteral(", ")));
    if (!appeared.isEmpty())
        notes << QStringLiteral("The device's library now also lists %1 synced photos this run did not bring: %2.")
                     .arg(appeared.size())
                     .arg(appeared.join(QStringLiteral(", ")));
    unchosenNote_ = notes.join(QLatin1Char(' '));
    if (!unchosenNote_.isEmpty())
        qCWarning(lcPhotoModel).noquote() << unchosenNote_;
    return arrived;
}

void GRVAirSyncGeneralImport::beginCopyFileToDevice(const GRVSyncPhotoData &track, int currentIdx, int totalCount)
{
    m_currItemIndex = currentIdx;
    postMessage(QStringLiteral("Copying %1 ...").arg(QFileInfo(track.photoName).fileName()));
    // Sends the same two numbers as postCounterProgress but with a message key as the object,
    // which that method leaves empty.
    post(GRVTransferNotification::CounterProgress, QStringLiteral("MSG_COM_Total_Progress"),
         {{GRVTransferNotification::CurItemIndex, currentIdx}, {GRVTransferNotification::TotalItemCount, totalCount}});
}

// Writes one picture to the device and returns true once it is there, by the device's answer or by
// a look afterwards. A failed write leaves its reason in notDeliveredWhy_, a lost lock in
// failureReason_.
bool GRVAirSyncGeneralImport::copyDataFromSrcPath(const QByteArray &data, const QString &desPath,
                                                  const GRVSyncPhotoData &track, const QString &assetID)
{
    if (!device_ || data.isEmpty())
        return false;
    // No upload goes without the lock.
    if (!keepSyncLock())
        return false;
    qCInfo(lcPhotoModel).noquote() << "Transfering" << track.photoName << "(AirSyncFileImport)";
    // The part before the last slash: "a/b/c" gives "a/b".
    const QString folder = desPath.left(desPath.lastIndexOf(QLatin1Char('/')));
    if (!airlockReady_) {
        // An unknown answer counts as "not there", so making the folder is tried. Success is
        // remembered for the following pictures; a failure is only logged, and the write below is
        // tried all the same.
        airlockReady_ = GRVLibraryCopy::whetherThere(*device_, folder).value_or(false) || device_->makeDirectory(folder);
        if (!airlockReady_)
            qCWarning(lcPhotoModel).noquote() << "making" << folder << "failed";
    }
    // Noted before it is written: whatever becomes of the write, the file is ours to remove.
    GRVAirlockRecord(device_->uniqueKey()).note(desPath);
    // The list of this run's files for clearAirlock, beside the record that a later sync reads.
    airlockWritten_ << desPath;
    QString error;
    const bool written = device_->writeDataToDevice(data, desPath, &error);
    // The write may have cut the connection the lock lives on.
    if (!keepSyncLock())
        return false;
    // A write whose answer did not come may still have been carried out: the device says.
    if (!written && !cameAfterAll(desPath)) {
        qCWarning(lcPhotoModel).noquote() << "writing" << desPath << "failed:" << error;
        // A write without an answer was not refused: the device was gone, silent or busy.
        failedCopyTrack(track, !device_->lastWriteUnanswered() ? QStringLiteral("the device did not take the picture: %1").arg(error)
                               : device_->hasLeft()            ? QStringLiteral("the device was disconnected")
                               : device_->hasStoppedAnswering() ? QStringLiteral("the device stopped answering")
                               : QStringLiteral("the device was busy: it did not answer when the picture was sent"));
        return false;
    }
    if (!written)
        qCInfo(lcPhotoModel).noquote() << desPath << "is on the device although its write got no answer:" << error;
    Q_UNUSED(assetID);
    // Reached only when the file is on the device. Both clearAirlock and checkImportedTracks read
    // this list as "written".
    succeedTracks_.append(track.photoUUID);
    return true;
}

bool GRVAirSyncGeneralImport::cameAfterAll(const QString &desPath)
{
    // A busy device carries a change out a while after the limit cut it: it is looked at for a
    // while, as long as the device answers and the picture is not there yet. A write the device
    // refused with an answer is not waited for.
    constexpr int kLooks = 20;
    constexpr std::chrono::milliseconds kPause{250};
    const bool unknown = device_->lastWriteUnanswered();
    for (int look = 0;; ++look) {
        const std::optional<bool> there = GRVLibraryCopy::whetherThere(*device_, desPath);
        // A refused write gets a single look. An unanswered one gets up to 21 looks with 20 pauses
        // of 250 ms between them, about 5 seconds besides the looks themselves. A device that
        // cannot say whether the file is there ends the wait, and the file counts as missing.
        if (!there || *there || !unknown || look >= kLooks || threadBreak())
            return there.value_or(false);
        QThread::msleep(static_cast<unsigned long>(kPause.count()));
    }
}

void GRVAirSyncGeneralImport::tidyAirlock()
{
    if (const int removed = GRVAirlockRecord::tidy(*device_))
        qCInfo(lcPhotoModel) << "removed" << removed << "pictures an earlier run left in" << GRVAirlockRecord::kFolder;
}

void GRVAirSyncGeneralImport::clearAirlock()
{
    // Once the sync ended the device took in what it takes: what is still there of this run goes.
    // A file that is not there is forgotten only when its write was answered; one whose answer
    // did not come may still appear, and waits in the record for the next sync.
    GRVAirlockRecord record(device_->uniqueKey());
    for (const QString &path : std::as_const(airlockWritten_)) {
        // Without an answer from the device the file stays in the record, because it may well be
        // there.
        const std::optional<bool> there = GRVLibraryCopy::whetherThere(*device_, path);
        if (!there)
            continue;
        // The file's name is compared with the UUIDs of the written pictures: "a/b/0A1B" is looked
        // up as "0A1B", in either case.
        const bool answered = succeedTracks_.contains(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), Qt::CaseInsensitive);
        // A file that is there is forgotten only when its removal worked; otherwise the entry
        // stays for tidyAirlock in a later run.
        if (*there ? device_->removeFile(path) : answered)
            record.forget(path);
    }
    airlockWritten_.clear();
}

// Counts nothing: a delivered file is not yet a photo in the library. Successes are counted in
// checkImportedTracks, after the sync.
void GRVAirSyncGeneralImport::completedCopyTrack(const GRVSyncPhotoData &track)
{
    qCDebug(lcPhotoModel).noquote() << "delivered" << track.photoUUID << "(AirSyncFileImport)";
}

// Kept by UUID until checkImportedTracks makes the result entry; a later reason for the same
// picture replaces the earlier one.
void GRVAirSyncGeneralImport::failedCopyTrack(const GRVSyncPhotoData &track, const QString &reason)
{
    notDeliveredWhy_.insert(track.photoUUID, reason);
}

// Gives each record exactly one outcome, success, stopped or failed, and counts it. It has to run
// after checkSyncedPhotos, which sets checkedAfter_ and fills unchosenNote_.
void GRVAirSyncGeneralImport::checkImportedTracks(const QList<GRVSyncPhotoData> &records, bool confirmed,
                                                  const QSet<QString> &arrived)
{
    for (const GRVSyncPhotoData &r : records) {
        const QString name = QFileInfo(r.photoName).fileName();
        const bool written = succeedTracks_.contains(r.photoUUID);
        // Imported is what the device's library lists afterwards, whatever became of the sync's
        // last word; where the library could not be read after the sync, a picture the device
        // confirmed is told as sent and not yet checked, never as failed.
        const bool listed = checkedAfter_ && arrived.contains(r.photoUUID);
        if (listed || (written && confirmed && !checkedAfter_)) {
            transResult().addMediaSuccessCount();
            ++m_successCount;
            if (listed)
                transResult().recordMediaResult(name, GRVTransResultStateSuccess, kSuccessMessage);
            else
                transResult().recordMediaReult(name, GRVTransResultStateSuccess, kSuccessMessage,
                                               QStringLiteral("sent, and confirmed by the device; its library could not be "
                                                              "checked afterwards"));
        } else if (threadBreak() && !lockLost_) {
            // Comes after the success branch, so a Stop does not hide a picture that did arrive. A
            // lost lock goes to the failed branch, where its reason is told.
            recordStopped(name);
        } else {
            transResult().addMediaFaildCount();
            ++m_faildCount;
            // The reason comes from the furthest step the picture reached: confirmed but not
            // listed, written but not confirmed, a write that failed with its own reason, and last
            // the reason of the whole run.
            const QString reason = written && confirmed
                ? (checkedAfter_ ? QStringLiteral("the device's library does not list it after the sync") : unchosenNote_)
                : written ? QStringLiteral("the device did not confirm the sync: %1").arg(failureReason_)
                : notDeliveredWhy_.contains(r.photoUUID) ? notDeliveredWhy_.value(r.photoUUID)
                : failureReason_.isEmpty()               ? QStringLiteral("the device did not take the picture")
                                                         : failureReason_;
            transResult().recordMediaReult(name, GRVTransResultStateFailed, kFailedMessage, reason);
        }
    }
}

GRVRunNotice GRVAirSyncGeneralImport::noticeForNextPage() const
{
    QSet<QString> sent;
    {
        // Copied under the mutex, since the run may be filling the set at this moment.
        std::lock_guard lock(sentMutex_);
        sent = sentUuids_;
    }
    const int total = int(importFiles_.size());
    const QString unknown = localized("Import_Cut_Unknown_Txt").arg(total);
    GRVRunNotice notice{unknown, {}, {}};
    // Whether the pictures arrived is only known from the device's library once it is back.
    notice.settle = [sent, total, unknown](const std::shared_ptr<GRVIPod> &ipod) -> GRVRunNotice {
        // Works from the captured copies and not from the run, which may no longer exist when the
        // device is back.
        const std::optional<int> arrived = countInLibrary(ipod, sent);
        if (!arrived)
            return {unknown, {}, {}};
        qCInfo(lcPhotoModel) << "of a cut import of" << total << "pictures" << *arrived << "arrived";
        if (*arrived == total)
            return {localized("Import_Cut_All_Txt").arg(total), {}, {}};
        // A run cut off before its pictures were numbered has an empty set, so it ends here too:
        // nothing was sent and nothing is counted.
        if (*arrived == 0)
            return {localized("Import_Cut_None_Txt").arg(total), {}, {}};
        // Of 5 pictures with 3 arrived, the text gets 5 and then 3.
        return {localized("Import_Cut_Txt").arg(total).arg(*arrived), {}, {}};
    };
    return notice;
}

void GRVAirSyncGeneralImport::postTransferSuccessNotification()
{
    if (isCloseView())
        return;
    QVariantMap info{{GRVTransferNotification::SuccessNum, int(m_successCount)},
                     {GRVTransferNotification::Type, QStringLiteral("import")}};
    // Said with the result: what was copied first, and what the sync changed that nobody chose.
    const QString note = QStringList{rescueNote(), unchosenNote_}.join(QLatin1Char(' ')).trimmed();
    // When one of the two notes is empty the join leaves a space at an end, which trimmed removes;
    // when both are empty the entry is left out.
    if (!note.isEmpty())
        info.insert(GRVTransferNotification::RescueNote, note);
    // Each chosen file that did not become a photo, and why; the files the page left out count
    // among the chosen ones.
    if (const QStringList leftOut = leftOutNotes(); !leftOut.isEmpty())
        info.insert(GRVTransferNotification::LeftOut, leftOut);
    // With three files to import and two left out by the page, the total is 5, so the left-out
    // notes fit the number shown.
    info.insert(GRVTransferNotification::TotalItemCount, int(importFiles_.size() + leftOut_.size()));
    // A run with at least one success carries no general reason; the entries under LeftOut then
    // explain the single files.
    if (m_successCount == 0 && !failureReason_.isEmpty())
        info.insert(GRVTransferNotification::FailureReason, failureReason_);
    // The album the pictures went into, for the pages that show them.
    if (importPe_) {
        info.insert(GRVTransferNotification::AlbumTitle, importPe_->albumTitle());
        // Empty when the run ended before the list was made, while the title is known in any case.
        info.insert(GRVTransferNotification::AlbumUUID, importAlbumUUID_);
    }
    post(GRVTransferNotification::Complete, localized("MSG_COM_Transfer_Completed"), info);
    qCInfo(lcPhotoModel) << "AirSyncFileImport DoProgress End";
}

// Runs on the caller's thread and returns whether the device confirmed the deletion. bar may be
// empty; otherwise it gets 20, 40, 60, 80 and 100 as the steps are reached, and stays at the last
// one when the run ends early.
bool GRVAirSyncGeneralImport::deletePhotoProgress(const std::function<void(int)> &bar)
{
    const auto progress = [&bar](int value) {
        if (bar)
            bar(value);
    };
    qCInfo(lcPhotoModel) << "delete Sync Photo Start!";
    if (!device_) {
        failureReason_ = QStringLiteral("the device is not connected");
        return false;
    }
    // The token is checked first, so the user is not asked about damaged photos for a sync that
    // could not run anyway. heldBack_ marks that the run ended before the device was touched.
    if (missingHostToken() || !settleDamagedPhotos()) {
        heldBack_ = true;
        qCInfo(lcPhotoModel) << "delete Sync Photo End!";
        return false;   // nothing on the device was changed
    }
    progress(20);
    QSet<qint64> chosen;
    // Null entries are passed over, and a photo given twice counts once in the set.
    for (const auto &p : std::as_const(delArray_))
        if (p)
            chosen.insert(p->photoZpk());
    // The lock first: the list is made from a copy of the library taken under it.
    bool confirmed = false;
    if (!threadBreak() && takeSyncLock()) {
        // The two early returns below end the run after stopWithError; the guard gives the lock
        // back on those ways as well.
        const auto unlock = qScopeGuard([this] { endSync(); });
        std::optional<QString> path;
        {
            // Made from a whole copy of the library only, and checked before it is sent.
            GRVCreatePhotoSyncPlist builder(device_, QList<qint64>(chosen.begin(), chosen.end()), true, false);
            if (const std::optional<QString> why = builder.notWhole()) {
                stopWithError(QStringLiteral("Nothing was deleted: %1.").arg(*why));
                return false;
            }
            // Taken from the same copy as the list. It outlives the builder, which ends with this
            // block, and is needed after the sync.
            syncedBefore_ = builder.syncedPhotos();
            const std::optional<QVariantMap> dictionary = builder.getPlistDictionary();
            // The chosen photos are the ones this list may leave out; any other missing photo ends
            // the run before the list is sent.
            if (dictionary && !listKeepsSyncedPhotos(builder, *dictionary, chosen))
                return false;
            path = builder.savePlistToPath(dictionary);
        }
        progress(40);
        // A Stop during the preparation skips the sync: without a ready answer nothing is sent.
        const std::optional<QVariantMap> ready = threadBreak() ? std::nullopt : athSync_->startSync();
        if (ready && keepSyncLock()) {
            progress(60);
            if (athSync_->sendMetaDataSync(*ready, path) != 0) {
                const std::optional<QVariantMap> manifest = athSync_->waitAssetManifestDictionary();
                progress(80);
                // A missing or empty manifest leaves confirmed at false without waiting for an end
                // of the sync. renameAlbum is less strict and accepts an empty one.
                if (manifest && !manifest->isEmpty())
                    confirmed = athSync_->waitSyncFinished();
                progress(100);
            }
            (void)checkSyncedPhotos(chosen, {});
        }
        if (!confirmed && failureReason_.isEmpty())
            failureReason_ = athSync_->lastError();
        if (threadBreak() || lockLost_)
            athSync_->stopAirSync();
    }
    qCInfo(lcPhotoModel) << "delete Sync Photo End!";
    return confirmed;
}

// Sends the whole list again with one title changed, because a synced photo missing from the list
// would be removed by the device. Returns whether the device confirmed.
bool GRVAirSyncGeneralImport::renameAlbum()
{
    qCInfo(lcPhotoModel) << "AirSyncRenameAlbum RenameAlbum enter";
    bool confirmed = false;
    // The lock first: the list is made from a copy of the library taken under it.
    if (!threadBreak() && takeSyncLock()) {
        const auto unlock = qScopeGuard([this] { endSync(); });
        GRVCreatePhotoSyncPlist builder(device_);
        if (const std::optional<QString> why = builder.notWhole()) {
            stopWithError(QStringLiteral("The album was not renamed: %1.").arg(*why));
            return false;
        }
        // Needed although no photo is touched: checkSyncedPhotos uses it after the sync to find
        // photos that went or came meanwhile.
        syncedBefore_ = builder.syncedPhotos();
        std::optional<QVariantMap> dictionary = builder.getPlistDictionary();
        if (dictionary) {
            QVariantList updates = dictionary->value(QStringLiteral("updates")).toList();
            int index = -1;
            if (findTargetAlbum(updates, &index)) {
                QVariantMap entry = updates[index].toMap();
                entry.insert(QStringLiteral("albumName"), rename_);
                // entry is a copy, so the new title counts only once it is put back here, and
                // updates in turn go back into the dictionary below.
                updates[index] = entry;
            }
            dictionary->insert(QStringLiteral("updates"), updates);
            if (!listKeepsSyncedPhotos(builder, *dictionary, {}))
                return false;
        }
        const std::optional<QString> path = builder.savePlistToPath(dictionary);
        const std::optional<QVariantMap> ready = threadBreak() ? std::nullopt : athSync_->startSync();
        // Evaluated from left to right: the list is sent only after the device has answered and
        // the lock is known to hold.
        if (ready && keepSyncLock() && athSync_->sendMetaDataSync(*ready, path) != 0) {
            const std::optional<QVariantMap> manifest = athSync_->waitAssetManifestDictionary();
            // Asks first whether the sync has already ended, so the wait is skipped when the end
            // came together with the manifest.
            confirmed = manifest && (athSync_->syncFinished() || athSync_->waitSyncFinished());
            (void)checkSyncedPhotos({}, {});
        }
        if (!confirmed && failureReason_.isEmpty())
            failureReason_ = athSync_->lastError();
    }
    qCInfo(lcPhotoModel) << "AirSyncRenameAlbum RenameAlbum complete";
    return confirmed;
}
