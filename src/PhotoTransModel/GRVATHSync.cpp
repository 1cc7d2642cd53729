#include "GRVATHSync.h"

#include "GRVCreateSyncImage.h"
#include "GRVSoftWareInfo.h"
#include "GRVSyncDevice.h"
#include "PhotoTransModelLog.h"
#include "UserDefaults.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSysInfo>

namespace {

const QString kPhoto = QStringLiteral("Photo");
const QString kParams = QStringLiteral("Params");
const QString kAirlockFolder = QStringLiteral("/Airlock/%1");
const QString kSyncFolder = QStringLiteral("/Photos/Sync/");

std::mutex loaderMutex;
GRVATHSync::HostGrappaLoader &loaderSlot()
{
    static GRVATHSync::HostGrappaLoader loader;
    return loader;
}

std::optional<QByteArray> loadFromUserDefaults(QString *error)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString path = defaults.stringForKey(GRVATHSync::HostGrappaPathKey);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no host token for the photo sync: set the user default \"%1\" (in %2, section "
                                    "[General]) to the token file, as the README says")
                         .arg(GRVATHSync::HostGrappaPathKey, defaults.filePath());
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("the host token file %1 (the user default \"%2\") can't be read: %3")
                         .arg(path, GRVATHSync::HostGrappaPathKey, file.errorString());
        return std::nullopt;
    }
    const QByteArray token = file.readAll();
    if (token.isEmpty()) {
        if (error)
            *error = QStringLiteral("the host token file %1 (the user default \"%2\") is empty")
                         .arg(path, GRVATHSync::HostGrappaPathKey);
        return std::nullopt;
    }
    return token;
}

} // namespace

void GRVATHSync::setHostGrappaLoader(HostGrappaLoader loader)
{
    std::lock_guard lock(loaderMutex);
    loaderSlot() = std::move(loader);
}

std::optional<QByteArray> GRVATHSync::loadHostGrappa(QString *error)
{
    HostGrappaLoader loader;
    {
        std::lock_guard lock(loaderMutex);
        loader = loaderSlot();
    }
    return loader ? loader(error) : loadFromUserDefaults(error);
}

QString GRVATHSync::libraryIdentifier()
{
    const QString version = GRVSoftWareInfo::singleton()->iTunesVersion();
    return version.isEmpty() ? QStringLiteral("11.3") : version;
}

GRVATHSync::GRVATHSync(std::shared_ptr<GRVSyncDevice> device, int ctrType, bool isSyncPhoto)
    : device_(std::move(device)), ctrType_(ctrType), isSyncPhoto_(isSyncPhoto)
{
    startMessageQueue();
}

GRVATHSync::~GRVATHSync()
{
    closeConnection();
}

ATHostConnectionRef GRVATHSync::connection() const
{
    std::lock_guard lock(mutex_);
    return connection_;
}

bool GRVATHSync::hasConnection() const
{
    const ATHostConnectionRef c = connection();
    return c && !c->isEnded();
}

QString GRVATHSync::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

void GRVATHSync::fail(const QString &message)
{
    // However the step failed (a closed connection, a failed read), a device that was unplugged
    // meanwhile is told as one.
    const QString told = device_ && device_->hasLeft() && !message.contains(QLatin1String("disconnected"))
        ? QStringLiteral("the device was disconnected: %1").arg(message)
        : message;
    qCWarning(lcPhotoModel).noquote() << told;
    std::lock_guard lock(mutex_);
    lastError_ = told;
}

void GRVATHSync::closeConnection()
{
    ATHostConnectionRef c;
    {
        std::lock_guard lock(mutex_);
        c.swap(connection_);
    }
    // Invalidate, then release: the connection object makes sure this happens once.
    ATHostConnectionInvalidate(c);
    ATHostConnectionRelease(c);
}

bool GRVATHSync::openConnection()
{
    if (!device_) {
        fail(QStringLiteral("treadValue is 0!!! in startSync part1: no device"));
        return false;
    }
    QString error;
    std::unique_ptr<AthTransport> transport = device_->openSyncService(&error);
    ATHostConnectionRef c = ATHostConnectionCreateWithLibrary(libraryIdentifier(), device_->serialNumberForHashing(), 0,
                                                              std::move(transport));
    if (!c) {
        fail(QStringLiteral("the device's photo-sync service can't be reached: %1").arg(error));
        return false;
    }
    std::lock_guard lock(mutex_);
    connection_ = c;
    return true;
}

bool GRVATHSync::stillAnswers(QDeadlineTimer &heard, const QString &step)
{
    if (!heard.hasExpired())
        return true;
    if (device_ && !device_->answers()) {
        closeConnection();
        syncfailed_ = true;
        // A device that left is not a silent one.
        fail(device_->hasLeft() ? QStringLiteral("the device was disconnected (%1)").arg(step)
                                : QStringLiteral("the device stopped answering (%1)").arg(step));
        return false;
    }
    heard.setRemainingTime(timeouts_.silenceMs);
    return true;
}

GRVATHSync::Wait GRVATHSync::waitFor(const QStringList &wanted, QVariantMap *message, const QString &step,
                                     bool restartOnInvalid)
{
    const QDeadlineTimer deadline(timeouts_.messageMs);
    QDeadlineTimer heard(timeouts_.silenceMs);
    for (;;) {
        if (threadBreak_) {
            fail(QStringLiteral("stopped while waiting for %1").arg(step));
            return Wait::Failed;
        }
        const ATHostConnectionRef c = connection();
        if (!c) {
            fail(QStringLiteral("treadValue is 0!!! in %1").arg(step));
            return Wait::Failed;
        }
        const AthReadResult r = ATHostConnectionReadMessage(c, timeouts_.pollMs);
        if (r.status == AthReadResult::Status::Timeout) {
            if (!stillAnswers(heard, step))
                return Wait::Failed;
            if (deadline.hasExpired()) {
                fail(QStringLiteral("the device sent no answer within %1 s (%2)").arg(timeouts_.messageMs / 1000.0).arg(step));
                return Wait::Failed;
            }
            continue;
        }
        if (r.status == AthReadResult::Status::Closed) {
            fail(QStringLiteral("the device closed the photo-sync connection (%1): %2").arg(step, c->endReason()));
            return Wait::Failed;
        }
        heard.setRemainingTime(timeouts_.silenceMs);
        const QString name = ATCFMessageGetName(r.message);
        if (name.isEmpty())
            continue;
        qCInfo(lcPhotoModel).noquote() << "msg:" << name;
        if (wanted.contains(name)) {
            *message = r.message;
            return Wait::Got;
        }
        if (name == QLatin1String("ConnectionInvalid")) {
            qCInfo(lcPhotoModel) << "Do connectionInvalid";
            closeConnection();
            if (restartOnInvalid)
                return Wait::Restart;
            syncfailed_ = true;
            fail(QStringLiteral("the device reported the connection invalid (%1)").arg(step));
            return Wait::Failed;
        }
        if (name == QLatin1String("SyncFailed")) {
            qCInfo(lcPhotoModel) << "Do SyncFailed";
            closeConnection();
            syncfailed_ = true;
            const QVariant code = r.message.value(kParams).toMap().value(QStringLiteral("ErrorCode"));
            fail(QStringLiteral("the device refused the sync (%1%2)")
                     .arg(step, code.isValid() ? QStringLiteral(", error %1").arg(code.toString()) : QString()));
            return Wait::Failed;
        }
        // Anything else ("Capabilities", "InstalledAssets", "Progress", ...) is not for this step.
    }
}

std::optional<QVariantMap> GRVATHSync::startSync()
{
    QString tokenError;
    const std::optional<QByteArray> grappa = loadHostGrappa(&tokenError);
    if (!grappa) {
        // A device refuses a sync without a host token; say so before touching it.
        fail(tokenError);
        return std::nullopt;
    }
    const QString library = libraryIdentifier();
    const QString hostName = QSysInfo::machineHostName();
    int restarts = 0;
    // A "ConnectionInvalid" while waiting starts over on a new connection, a limited number of times.
    enum class Step { Go, Retry, Stop };
    const auto afterWait = [this, &restarts](Wait w) {
        if (w == Wait::Restart) {
            if (++restarts > timeouts_.maxRestarts) {
                fail(QStringLiteral("the device kept reporting the connection invalid (%1 times)").arg(restarts));
                return Step::Stop;
            }
            return Step::Retry;
        }
        if (w == Wait::Failed) {
            closeConnection();
            return Step::Stop;
        }
        return Step::Go;
    };
    for (;;) {
        if (threadBreak_ || !openConnection())
            return std::nullopt;
        ATHostConnectionRef c = connection();
        if (ATHostConnectionSendPowerAssertion(c, true) != 0 || ATHostConnectionRetain(c) != 0 || threadBreak_) {
            fail(QStringLiteral("the photo-sync connection failed at its start (startSync part2)"));
            closeConnection();
            return std::nullopt;
        }
        const QVariantMap hostInfo{{QStringLiteral("LibraryID"), library},
                                   {QStringLiteral("SyncHostName"), hostName},
                                   {QStringLiteral("SyncedDataclasses"), QVariantList{}},
                                   {QStringLiteral("Version"), library}};
        const int infoResult = ATHostConnectionSendHostInfo(c, hostInfo);
        qCInfo(lcPhotoModel) << "result ATHostConnectionSendHostInfo:" << infoResult;
        if (infoResult != 0 || threadBreak_) {
            fail(QStringLiteral("the host information was not taken (startSync part3)"));
            closeConnection();
            return std::nullopt;
        }

        QVariantMap message;
        Step step = afterWait(waitFor({QStringLiteral("SyncAllowed")}, &message, QStringLiteral("startSync part4"), true));
        if (step == Step::Retry)
            continue;
        if (step == Step::Stop)
            return std::nullopt;

        if (threadBreak_ || ATHostConnectionSendPowerAssertion(c, true) != 0) {
            fail(QStringLiteral("the photo-sync connection failed (startSync part5)"));
            closeConnection();
            return std::nullopt;
        }
        QVariantMap requestHostInfo = hostInfo;
        requestHostInfo.insert(QStringLiteral("SyncedDataclasses"), QVariantList{QStringLiteral("Data")});
        requestHostInfo.insert(QStringLiteral("Grappa"), *grappa);
        QVariantMap anchors;
        QVariantList classes{QStringLiteral("Keybag")};
        if (isSyncPhoto_) {
            anchors.insert(kPhoto, QStringLiteral("0"));
            classes.append(kPhoto);
        }
        const QVariantMap params{{QStringLiteral("Dataclasses"), classes},
                                 {QStringLiteral("DataclassAnchors"), anchors},
                                 {QStringLiteral("HostInfo"), requestHostInfo}};
        qCInfo(lcPhotoModel).noquote() << "syncDict: dataclasses" << classes.size() << "anchors" << anchors;
        const ATCFMessageRef request =
            ATCFMessageCreate(ATHostConnectionGetCurrentSessionNumber(c), QStringLiteral("RequestingSync"), params);
        const int sent = ATHostConnectionSendMessage(c, request);
        qCInfo(lcPhotoModel) << "ATHostConnectionSendMessage result:" << sent;
        if (sent != 0 || threadBreak_) {
            fail(QStringLiteral("the sync request was not taken"));
            closeConnection();
            return std::nullopt;
        }

        step = afterWait(waitFor({QStringLiteral("ReadyForSync")}, &message, QStringLiteral("startSync part6"), true));
        if (step == Step::Retry)
            continue;
        if (step == Step::Stop)
            return std::nullopt;
        qCInfo(lcPhotoModel) << "Grappa result data:"
                           << message.value(kParams).toMap().value(QStringLiteral("DeviceInfo")).toMap()
                                  .value(QStringLiteral("Grappa")).toByteArray().size() << "bytes";
        return message;
    }
}

bool GRVATHSync::copyLocalTempFileToDevice(const QString &localPath, const QString &devicePath)
{
    if (!device_ || !QFile::exists(localPath))
        return false;
    if (device_->fileExists(devicePath))
        device_->removeFile(devicePath);
    QString error;
    if (!device_->copyFileToDevice(localPath, devicePath, &error)) {
        qCWarning(lcPhotoModel).noquote() << "uploading" << devicePath << "failed:" << error;
        return false;
    }
    return true;
}

int GRVATHSync::sendMetaDataSync(const QVariantMap &ready, const std::optional<QString> &plistPath)
{
    startMessageQueue();
    startReadMessageQueue();
    const QString anchor = ready.value(kParams).toMap().value(QStringLiteral("DataclassAnchors")).toMap().value(kPhoto).toString();
    if (ctrType_ == MetadataOnly) {
        stopReadMessageQueue();
        return 0;
    }
    QVariantMap numbers;
    QVariantMap anchors;
    if (isSyncPhoto_ && plistPath) {
        if (!device_->fileExists(kSyncFolder) && !device_->makeDirectory(kSyncFolder))
            qCWarning(lcPhotoModel) << "making" << kSyncFolder << "failed";
        if (!copyLocalTempFileToDevice(*plistPath, kSyncFolder + QStringLiteral("PhotoLibrary.plist"))) {
            fail(QStringLiteral("Copy Sync Plist Error! Sync Cancel."));
            stopReadMessageQueue();
            return 0;
        }
        numbers = {{QStringLiteral("Keybag"), 1}, {kPhoto, 1}};
        anchors = {{kPhoto, anchor.isEmpty() ? QStringLiteral("0") : anchor}};
    }
    stopReadMessageQueue();
    qCInfo(lcPhotoModel) << "keybagDict:" << numbers << "mediaSessionDict:" << anchors;
    const ATHostConnectionRef c = connection();
    if (!c || c->isEnded()) {
        fail(QStringLiteral("treadValue is 0!!! in sendMetaDataSync part3"));
        return 0;
    }
    const int result = ATHostConnectionSendMetadataSyncFinished(c, numbers, anchors);
    if (result == 0)
        fail(QStringLiteral("the device was not told that the metadata is complete"));
    return result;
}

std::optional<QVariantMap> GRVATHSync::waitAssetManifestDictionary()
{
    QVariantMap message;
    const Wait w = waitFor({QStringLiteral("AssetManifest"), QStringLiteral("SyncFinished")}, &message,
                           QStringLiteral("waitAssetManifestDictionary part1"), false);
    if (w != Wait::Got) {
        closeConnection();
        return std::nullopt;
    }
    if (ATCFMessageGetName(message) == QLatin1String("SyncFinished")) {
        closeConnection();
        syncFinished_ = true;
        return QVariantMap{{QStringLiteral("finished"), true}};
    }
    const QVariantMap manifest = message.value(kParams).toMap().value(QStringLiteral("AssetManifest")).toMap();
    qCInfo(lcPhotoModel) << "manifestDic:" << manifest.keys();
    return manifest;
}

void GRVATHSync::startMessageQueue()
{
    canReadMessageQueue_ = true;
}

bool GRVATHSync::startReadMessageQueue()
{
    return canReadMessageQueue_;
}

void GRVATHSync::stopReadMessageQueue()
{
    canReadMessageQueue_ = false;
}

void GRVATHSync::sendFileErrorWithAssetID(const QString &assetID, const QString &type)
{
    ATHostConnectionSendFileError(connection(), assetID, type, 3);
    qCInfo(lcPhotoModel).noquote() << "sendFileError assetID:" << assetID;
}

void GRVATHSync::sendFileCompletedByAssetID(const QString &assetID, const QString &type, const QString &path)
{
    ATHostConnectionSendAssetCompleted(connection(), assetID, type, path);
    qCInfo(lcPhotoModel).noquote() << "sendFileCompleted assetID:" << assetID;
}

bool GRVATHSync::addTracks(const QList<GRVSyncPhotoData> &tracks, const QVariantMap &manifest)
{
    QStringList assets;
    for (const QVariant &entry : manifest.value(kPhoto).toList())
        assets << entry.toMap().value(QStringLiteral("AssetID")).toString();
    if (assets.isEmpty())
        return false;
    GRVCreateSyncImage maker(device_->productVersion(), device_->familyCode());
    int counter = 0;
    for (const QString &assetID : std::as_const(assets)) {
        qCInfo(lcPhotoModel).noquote() << "assetID:" << assetID;
        const auto it = std::find_if(tracks.begin(), tracks.end(), [&assetID](const GRVSyncPhotoData &t) {
            return t.photoUUID.compare(assetID, Qt::CaseInsensitive) == 0;
        });
        // A stopped session sends nothing more (a lost sync lock stops it too).
        if (threadBreak_)
            break;
        if (it == tracks.end() || !listener_) {
            sendFileErrorWithAssetID(assetID, kPhoto);
            continue;
        }
        const GRVSyncPhotoData &track = *it;
        const std::optional<QByteArray> bytes = maker.createImageDataByTract(track, false);
        if (!bytes) {
            qCWarning(lcPhotoModel).noquote() << "no thumbnail file for" << track.photoName << maker.failureReason();
            listener_->failedCopyTrack(track, maker.failureReason());
            sendFileErrorWithAssetID(assetID, kPhoto);
            continue;
        }
        qCInfo(lcPhotoModel).noquote() << "Track Name:" << track.photoName << "Track UUID:" << track.photoUUID;
        ++counter;
        listener_->beginCopyFileToDevice(track, counter, int(tracks.size()));
        const QString path = kAirlockFolder.arg(kPhoto) + QLatin1Char('/') + assetID;
        if (!listener_->copyDataFromSrcPath(*bytes, path, track, assetID)) {
            if (threadBreak_)
                break;
            // The device must not be told about a file it doesn't have.
            sendFileErrorWithAssetID(assetID, kPhoto);
            continue;
        }
        sendFileCompletedByAssetID(assetID, kPhoto, QStringLiteral("Photos/Thumbs/%1.mthmb").arg(track.photoUUID));
        listener_->completedCopyTrack(track);
    }
    return true;
}

bool GRVATHSync::waitSyncFinished()
{
    if (syncFinished_)
        return true;
    if (syncfailed_)
        return false;
    if (!connection()) {
        fail(QStringLiteral("treadValue is 0!!! in waitSyncFinished part1"));
        return false;
    }
    // The device says how the sync ended once it has taken the delivery in, which a busy phone
    // takes its time for: it is waited for as long as any step of the sync, while the device
    // answers; only then does the host end the session.
    const QDeadlineTimer deadline(std::max(timeouts_.finishMs, timeouts_.messageMs));
    QDeadlineTimer heard(timeouts_.silenceMs);
    static const QStringList declined{QStringLiteral("Media"), QStringLiteral("Ringtone"), QStringLiteral("Book"),
                                      QStringLiteral("VoiceMemo")};
    for (;;) {
        if (syncfailed_)
            return false;
        if (syncFinished_)
            return true;
        if (threadBreak_) {
            stopAirSync();
            fail(QStringLiteral("stopped while waiting for the end of the sync"));
            return false;
        }
        const ATHostConnectionRef c = connection();
        if (!c) {
            fail(QStringLiteral("treadValue is 0!!! in waitSyncFinished part2"));
            return false;
        }
        const AthReadResult r = ATHostConnectionReadMessage(c, timeouts_.pollMs);
        if (r.status == AthReadResult::Status::Timeout) {
            // Silence from a device that no longer answers is no end of the sync.
            if (!stillAnswers(heard, QStringLiteral("waitSyncFinished")))
                return false;
            if (!deadline.hasExpired())
                continue;
            heard.setRemainingTime(0);
            if (!stillAnswers(heard, QStringLiteral("waitSyncFinished")))
                return false;
            // manuallyTerminate: no word from the device; the host ends the session.
            qCInfo(lcPhotoModel) << "no end message from the device; the host ends the session";
            closeConnection();
            syncFinished_ = true;
            return true;
        }
        if (r.status == AthReadResult::Status::Closed) {
            const QString reason = c->endReason();
            closeConnection();
            syncfailed_ = true;
            fail(QStringLiteral("the device closed the connection before confirming the sync: %1").arg(reason));
            return false;
        }
        heard.setRemainingTime(timeouts_.silenceMs);
        const QString name = ATCFMessageGetName(r.message);
        if (name.isEmpty())
            continue;
        qCInfo(lcPhotoModel).noquote() << "msg:" << name;
        if (name == QLatin1String("AssetManifest")) {
            const QVariantMap manifest = r.message.value(kParams).toMap().value(QStringLiteral("AssetManifest")).toMap();
            for (const QString &category : declined)
                for (const QVariant &entry : manifest.value(category).toList())
                    sendFileErrorWithAssetID(entry.toMap().value(QStringLiteral("AssetID")).toString(), category);
        } else if (name == QLatin1String("SyncFinished")) {
            closeConnection();
            syncFinished_ = true;
            return true;
        } else if (name == QLatin1String("SyncFailed") || name == QLatin1String("ConnectionInvalid")) {
            closeConnection();
            syncfailed_ = true;
            fail(QStringLiteral("the device ended the sync with %1").arg(name));
            return false;
        }
    }
}

void GRVATHSync::stopAirSync()
{
    if (syncFinished_ || syncfailed_ || !connection())
        return;
    stopReadMessageQueue();
    closeConnection();
}
