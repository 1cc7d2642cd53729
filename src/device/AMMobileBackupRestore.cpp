/*
 * Runs a first-generation backup or restore between a local folder and the device's backup
 * service. The constructor does the version handshake; requestWithExcute then prepares the folder
 * and goes through mobileBackup to backup() or restore(), which work in a subfolder named by the
 * device's identifier. Both talk to the device through the mobilebackup_ helpers, where each
 * acknowledgement must be the next message read, so the order of calls is part of the protocol.
 * Status.plist links the two: backup() marks it failed at the start and successful as its last
 * step, and restore() refuses a folder without the success mark. The quit flag may be set from
 * another thread to end a run.
 */
#include "AMMobileBackupRestore.h"

#include "AFCDirectoryAccess.h"
#include "AFCFileReference.h"
#include "AMDevice.h"
#include "AMInstallationProxy.h"
#include "DeviceLink.h"
#include "DeviceLog.h"
#include "ExtendTool.h"
#include "GRVSoftWareInfo.h"
#include "PropertyList.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kProcessMessage = QStringLiteral("DLMessageProcessMessage");
const QString kTypeKey = QStringLiteral("BackupMessageTypeKey");
const QString kProtocolVersion = QStringLiteral("1.6");
// Device files copied into a new "Info.plist" are small; a larger one is not taken.
constexpr qint64 kMaxInfoFileBytes = 16 * 1024 * 1024;
// Also the size of a stack buffer in readDeviceFile, so a larger value costs stack space on the
// calling thread.
constexpr qint64 kDeviceReadPiece = 10240;

QString str(const char *text) { return QString::fromLatin1(text); }

// Gives nothing both when no property list could be read and when its root is not a dictionary.
// Callers cannot tell the two apart: backup() answers either one for Info.plist with a full
// backup.
std::optional<QVariantMap> readDictionary(const QString &path)
{
    const std::optional<QVariant> value = PropertyList::readFile(path);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

// Returns the content only once the end of the file was reached. A read error or too large a file
// drops the bytes already collected, so a truncated copy never reaches Info.plist. An empty file
// gives an empty array, which is different from nothing.
std::optional<QByteArray> readDeviceFile(AFCDirectoryAccess &afc, const QString &path)
{
    if (!afc.fileExistsAtPath(path))
        return std::nullopt;
    std::optional<AFCFileReference> file = afc.openForRead(path);
    if (!file)
        return std::nullopt;
    QByteArray bytes;
    char piece[kDeviceReadPiece];
    for (;;) {
        const qint64 n = file->readN(kDeviceReadPiece, piece);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(piece, n);
        // Tested after appending, so a file of exactly 16 MiB passes, one byte more is refused,
        // and memory use exceeds the limit by at most one piece.
        if (bytes.size() > kMaxInfoFileBytes)
            return std::nullopt;
    }
}

// Success means that nothing stands at the path afterwards, so a missing file counts as removed.
// Callers rely on this before a rename and before an appending write that has to start from an
// empty file.
bool removeIfPresent(const QString &path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}

} // namespace

// Collects in advance what info_plist_new writes and info_is_current_device compares, so neither
// has to ask the device. A key without an answer is left out of the values, and its entry is then
// missing from Info.plist. Serial number and product version are held twice: Info.plist records
// them from the values, and the later comparison uses the members.
BackupDeviceIdentity BackupDeviceIdentity::fromDevice(AMDevice &device)
{
    BackupDeviceIdentity identity;
    identity.udid = device.udid();
    identity.serialNumber = device.serialNumber();
    identity.productVersion = device.productVersion();
    for (const char *key : {"BuildVersion", "DeviceName", "IntegratedCircuitCardIdentity",
                            "InternationalMobileEquipmentIdentity", "PhoneNumber", "ProductType", "ProductVersion",
                            "SerialNumber", "UniqueDeviceID"}) {
        if (std::optional<QVariant> value = device.deviceValueForKey(str(key)))
            identity.values.insert(str(key), *value);
    }
    if (std::optional<QVariant> settings = device.allDeviceValuesForDomain(QStringLiteral("com.apple.iTunes")))
        identity.iTunesSettings = settings->toMap();
    // The second service is open only inside this block. If the device refuses it or the listing
    // fails, the list stays empty and Info.plist gets no "Installed Applications" entry.
    if (std::unique_ptr<AMInstallationProxy> proxy = AMInstallationProxy::initWithAMDevice(device)) {
        for (const AMApplication &app : proxy->browse().value_or(QList<AMApplication>()))
            identity.installedApplications << app.bundleid();
    }
    return identity;
}

std::unique_ptr<AMMobileBackupRestore> AMMobileBackupRestore::initWithAMDevice(AMDevice &device)
{
    // Versions below 4.0, such as 3.1.3, use the first service; 4.0 itself compares as equal and
    // so already takes the second.
    const bool firstGeneration = ExtendTool::compareVersion(device.productVersion(), QStringLiteral("4.0")) < 0;
    const QString name = firstGeneration ? QStringLiteral("com.apple.mobilebackup") : QStringLiteral("com.apple.mobilebackup2");
    std::unique_ptr<ServiceByteStream> stream = openServiceStream(name, device, true);
    // Opening the service comes first, so a refusal costs none of the many queries that fromDevice
    // makes.
    if (!stream)
        return nullptr;
    auto engine = std::make_unique<AMMobileBackupRestore>(std::move(stream), BackupDeviceIdentity::fromDevice(device),
                                                          firstGeneration);
    engine->setProductVersion(GRVSoftWareInfo::singleton()->productVersion());
    return engine;
}

AMMobileBackupRestore::AMMobileBackupRestore(std::unique_ptr<ServiceByteStream> stream, BackupDeviceIdentity identity,
                                             bool isMobileBackup)
    : AMService(std::move(stream), true)
    , identity_(std::move(identity))
    , isMobileBackup_(isMobileBackup)
{
    // The bounds have to be in place before the version exchange, which already waits for the
    // device; that way the handshake too can be cancelled and has a silence limit. A failed
    // handshake still leaves a constructed object, and mobileBackup refuses to run on it.
    setTransferBounds([this] { return quitFlag_.load(); }, maxSilence_);
    handShakeStatus_ = DeviceLink::versionExchange(
        *this, isMobileBackup_ ? kFirstGenerationVersion : kSecondGenerationVersion);
}

AMMobileBackupRestore::~AMMobileBackupRestore() = default;

void AMMobileBackupRestore::setQuitFlag(bool quit)
{
    {
        // The flag is atomic, but the lock is still needed: without it the change and the
        // notification could fall between a waiter's test of its condition and its going to sleep,
        // and the wakeup would be lost. The notification itself needs no lock.
        std::lock_guard lock(pauseMutex_);
        quitFlag_.store(quit);
    }
    pauseChanged_.notify_all();
}

bool AMMobileBackupRestore::isPaused() const
{
    std::lock_guard lock(pauseMutex_);
    return paused_;
}

void AMMobileBackupRestore::setPaused(bool paused)
{
    {
        // Changes the state that waitWhilePaused tests under this same mutex. Clearing it lets the
        // waiters go on; setting it wakes them only to test and sleep again.
        std::lock_guard lock(pauseMutex_);
        paused_ = paused;
    }
    pauseChanged_.notify_all();
}

// Sets the stream's bounds again so that they follow the new silence limit, which silenceExceeded
// reads from the member. No lock guards the two durations, so they should be set before a backup
// or restore runs on another thread.
void AMMobileBackupRestore::setWaitLimits(std::chrono::milliseconds retryInterval, std::chrono::milliseconds maxSilence)
{
    retryInterval_ = retryInterval;
    maxSilence_ = maxSilence;
    setTransferBounds([this] { return quitFlag_.load(); }, maxSilence_);
}

void AMMobileBackupRestore::setRestoreReboot(bool reboot)
{
    restoreReboot_ = reboot;
    // Keeps the bit in step with the bool and leaves the other bits alone: flags of 0x24 become
    // 0x20 when the reboot is turned off. The method below does the same with 0x20.
    restoreFlags_ = reboot ? (restoreFlags_ | 0x4) : (restoreFlags_ & ~0x4);
}

void AMMobileBackupRestore::setRemoveNotRestoredItems(bool remove)
{
    removeNotRestoredItems_ = remove;
    restoreFlags_ = remove ? (restoreFlags_ | 0x20) : (restoreFlags_ & ~0x20);
}

// Sleeps for the retry interval but returns early, with false, once the quit flag is set. A pause
// change also wakes the thread, but the condition then sends it back to sleep for the rest of the
// interval.
bool AMMobileBackupRestore::waitBeforeRetry()
{
    std::unique_lock lock(pauseMutex_);
    pauseChanged_.wait_for(lock, retryInterval_, [this] { return quitFlag_.load(); });
    return !quitFlag_.load();
}

// Returns at once when not paused. The wait has no time limit, so quitting has to end it as well;
// otherwise a paused operation could not be cancelled. False tells the caller to give up.
bool AMMobileBackupRestore::waitWhilePaused()
{
    std::unique_lock lock(pauseMutex_);
    pauseChanged_.wait(lock, [this] { return !paused_ || quitFlag_.load(); });
    return !quitFlag_.load();
}

// The steady clock is used because setting the system time must neither trigger the limit nor put
// it off. With a limit of zero, the first failed read already counts as too long.
bool AMMobileBackupRestore::silenceExceeded(std::chrono::steady_clock::time_point since) const
{
    return std::chrono::steady_clock::now() - since >= maxSilence_;
}

// ---------------------------------------------------------------------------
// Requests

bool AMMobileBackupRestore::requestWithExcute(quint32 command, const QString &backupPath, const QString &sourceUUID,
                                              bool isFullBackup, AFCDirectoryAccess *afc)
{
    Q_UNUSED(sourceUUID);
    if (backupPath.isEmpty())
        return false;
    // A plain file at this path is deleted to make room for the folder. An existing folder is kept
    // with its content, because mkpath also succeeds when the path is already there, and an
    // earlier backup in it can then be continued.
    const QFileInfo info(backupPath);
    if (info.exists() && !info.isDir() && !QFile::remove(backupPath))
        return false;
    if (!QDir().mkpath(backupPath))
        return false;
    if (!isMobileBackup_) {
        // The second generation's session (which would dispatch the device's requests to
        // the mb2_ operations) is not part of this system.
        qCWarning(lcDevice) << "backup: the second-generation session is not available";
        return false;
    }
    return mobileBackup(command, backupPath, isFullBackup, afc);
}

bool AMMobileBackupRestore::mobileBackup(quint32 command, const QString &backupPath, bool isFullBackup,
                                         AFCDirectoryAccess *afc)
{
    if (!handShakeStatus_ || (command != kBackupCommand && command != kRestoreCommand))
        return false;
    // The identifier becomes a path component, so BackupFolder builds the path and may refuse the
    // name. With a subfolder for each identifier, several devices can share one backup path.
    const std::optional<QString> deviceFolder = BackupFolder(backupPath).fileForName(identity_.udid);
    if (!deviceFolder) {
        qCWarning(lcDevice).noquote() << "backup: the device's identifier cannot name a folder";
        return false;
    }
    if (!QDir().mkpath(*deviceFolder))
        return false;
    // From here on names are resolved against the device's own subfolder, not against the path the
    // caller gave.
    const BackupFolder folder(*deviceFolder);
    return command == kBackupCommand ? backup(folder, isFullBackup, afc) : restore(folder);
}

// ---------------------------------------------------------------------------
// Device-link messages

bool AMMobileBackupRestore::send_dlmsg_to_device(const QVariant &payload)
{
    qCDebug(lcDevice).noquote() << "sendData:" << payload.toMap().value(kTypeKey).toString();
    // Wraps the payload as the second element of a two-element list, for example
    // "DLMessageProcessMessage" followed by a dictionary with the message type. The replies have
    // the same shape, and receive_process_message unwraps them.
    return sendXMLRequest(QVariantList{kProcessMessage, payload});
}

std::optional<QString> AMMobileBackupRestore::getMessage(const QVariant &message)
{
    return DeviceLink::messageName(message);
}

// Reads exactly one message and returns its second element. A message of another kind is consumed
// as well, so the caller cannot read it again. The payload's type is left to the caller to test.
std::optional<QVariant> AMMobileBackupRestore::receive_process_message()
{
    const std::optional<QVariant> message = readXMLReply();
    if (!message || getMessage(*message) != kProcessMessage) {
        qCInfo(lcDevice) << "Did not receive DLMessageProcessMessage as expected!";
        return std::nullopt;
    }
    const QVariantList list = message->toList();
    if (list.size() != 2) {
        qCInfo(lcDevice) << "Malformed plist received for DLMessageProcessMessage.";
        return std::nullopt;
    }
    return list.at(1);
}

// ---------------------------------------------------------------------------
// First-generation messages

bool AMMobileBackupRestore::mobilebackup_send(const QVariantList &message)
{
    // Sends the list as it is, without the process-message wrapper; restoreFiles needs this for
    // its "DLSendFile" messages. An empty list is refused before anything is sent.
    return !message.isEmpty() && sendXMLRequest(message);
}

// Hands over the next message whatever its kind. The backup loop needs this because files and the
// closing message arrive on the same connection, and the end of a restore because a disconnect
// message is expected there.
std::optional<QVariant> AMMobileBackupRestore::mobilebackup_receive()
{
    return readXMLReply();
}

// Needs a type, options or both, and the options must be a dictionary. The type is inserted last,
// so it replaces a type already among the options.
bool AMMobileBackupRestore::mobilebackup_send_message(const QString &type, const std::optional<QVariant> &options)
{
    if (type.isEmpty() && !options)
        return false;
    if (options && options->typeId() != QMetaType::QVariantMap)
        return false;
    QVariantMap payload = options ? options->toMap() : QVariantMap();
    if (!type.isEmpty())
        payload.insert(kTypeKey, type);
    if (!send_dlmsg_to_device(payload)) {
        qCWarning(lcDevice).noquote() << QStringLiteral("ERROR: Could not send message %1 (%2)!").arg(type).arg(0);
        return false;
    }
    return true;
}

// Takes one message and compares its type. Another type, such as an error report from the device,
// gives false just as a missing reply does, and the message is gone.
bool AMMobileBackupRestore::mobilebackup_receive_message(const QString &type)
{
    const std::optional<QVariant> payload = receive_process_message();
    return payload && payload->typeId() == QMetaType::QVariantMap && payload->toMap().value(kTypeKey) == type;
}

bool AMMobileBackupRestore::mobilebackup_request_backup(const std::optional<QVariant> &manifest, const QString &basePath,
                                                        const QString &protoVersion)
{
    if (basePath.isEmpty() || protoVersion.isEmpty())
        return false;
    QVariantMap request{{QStringLiteral("BackupComputerBasePathKey"), basePath},
                        {QStringLiteral("BackupProtocolVersion"), protoVersion}};
    // The key is left out, not sent empty, when there is no manifest; backup() passes none for a
    // full backup or when the old manifest could not be read.
    if (manifest)
        request.insert(QStringLiteral("BackupManifestKey"), *manifest);
    return mobilebackup_send_message(QStringLiteral("BackupMessageBackupRequest"), request)
        && mobilebackup_receive_message(QStringLiteral("BackupMessageBackupReplyOK"));
}

bool AMMobileBackupRestore::mobilebackup_request_restore(const QVariant &manifest, int flags, const QString &protoVersion)
{
    if (!manifest.isValid() || protoVersion.isEmpty())
        return false;
    // Each of the three low bits becomes one boolean. The 7 that restore() passes is 1 + 2 + 4 and
    // sets them all; 5 would leave only BackupPreserveSettings false. These bits are separate from
    // restoreFlags_, where 0x4 stands for the reboot setting.
    const QVariantMap request{{QStringLiteral("BackupManifestKey"), manifest},
                              {QStringLiteral("BackupProtocolVersion"), protoVersion},
                              {QStringLiteral("BackupNotifySpringBoard"), (flags & 1) != 0},
                              {QStringLiteral("BackupPreserveSettings"), (flags & 2) != 0},
                              {QStringLiteral("BackupPreserveCameraRoll"), (flags & 4) != 0}};
    return mobilebackup_send_message(QStringLiteral("kBackupMessageRestoreRequest"), request)
        && mobilebackup_receive_message(QStringLiteral("BackupMessageRestoreReplyOK"));
}

// The message has no options, so its payload is the type key alone. It belongs after the last
// piece of a file, not after each piece.
bool AMMobileBackupRestore::mobilebackup_send_backup_file_received()
{
    return mobilebackup_send_message(QStringLiteral("kBackupMessageBackupFileReceived"), std::nullopt);
}

bool AMMobileBackupRestore::mobilebackup_receive_restore_file_received()
{
    return mobilebackup_receive_message(QStringLiteral("BackupMessageRestoreFileReceived"));
}

bool AMMobileBackupRestore::mobilebackup_receive_restore_application_received()
{
    return mobilebackup_receive_message(QStringLiteral("BackupMessageRestoreApplicationReceived"));
}

bool AMMobileBackupRestore::mobilebackup_send_restore_complete()
{
    if (!mobilebackup_send_message(QStringLiteral("BackupMessageRestoreComplete"), std::nullopt))
        return false;
    // The device answers with a disconnect, not a process message, so the reply is read raw;
    // receive_process_message would reject it. It must be a list of two elements that starts with
    // "DLMessageDisconnect".
    const std::optional<QVariant> reply = mobilebackup_receive();
    if (!reply || reply->typeId() != QMetaType::QVariantList || reply->toList().size() != 2) {
        qCWarning(lcDevice) << "ERROR: Did not receive DLMessageDisconnect.";
        qCWarning(lcDevice) << "ERROR: Error plist.";
        return false;
    }
    if (reply->toList().first() != QStringLiteral("DLMessageDisconnect")) {
        qCWarning(lcDevice) << "ERROR: Malformed plist received:";
        return false;
    }
    return true;
}

// Tells the device why the transfer ends. backup() ignores the result, since it is already failing
// when it calls this.
bool AMMobileBackupRestore::mobilebackup_send_error(const QString &reason)
{
    if (reason.isEmpty())
        return false;
    return mobilebackup_send_message(QStringLiteral("BackupMessageError"),
                                     QVariantMap{{QStringLiteral("BackupErrorReasonKey"), reason}});
}

// ---------------------------------------------------------------------------
// Files of the backup folder

bool AMMobileBackupRestore::info_plist_new(const QString &path, AFCDirectoryAccess *afc)
{
    QVariantMap info;
    // Leaves out invalid values and empty strings, so a value the device did not give leads to a
    // missing key and not to an empty entry.
    const auto put = [&info](const QString &key, const QVariant &value) {
        if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            return;
        info.insert(key, value);
    };
    const QVariantMap &v = identity_.values;
    put(QStringLiteral("Build Version"), v.value(QStringLiteral("BuildVersion")));
    put(QStringLiteral("Device Name"), v.value(QStringLiteral("DeviceName")));
    put(QStringLiteral("Display Name"), v.value(QStringLiteral("DeviceName")));
    // A new identifier is generated on each call, so a rebuilt Info.plist does not keep the
    // earlier one.
    put(QStringLiteral("GUID"), ExtendTool::generateGUID().remove(QLatin1Char('-')));
    put(QStringLiteral("ICCID"), v.value(QStringLiteral("IntegratedCircuitCardIdentity")));
    put(QStringLiteral("IMEI"), v.value(QStringLiteral("InternationalMobileEquipmentIdentity")));
    if (!identity_.installedApplications.isEmpty())
        put(QStringLiteral("Installed Applications"), identity_.installedApplications);
    put(QStringLiteral("Last Backup Date"), QDateTime::currentDateTimeUtc());
    put(QStringLiteral("Phone Number"), v.value(QStringLiteral("PhoneNumber")));
    put(QStringLiteral("CorvoPhoto Version"), productVersion_);
    put(QStringLiteral("Product Type"), v.value(QStringLiteral("ProductType")));
    put(QStringLiteral("Product Version"), v.value(QStringLiteral("ProductVersion")));
    put(QStringLiteral("Serial Number"), v.value(QStringLiteral("SerialNumber")));
    put(QStringLiteral("Target Identifier"), v.value(QStringLiteral("UniqueDeviceID")));
    put(QStringLiteral("Target Type"), QStringLiteral("Device"));
    put(QStringLiteral("Unique Identifier"), v.value(QStringLiteral("UniqueDeviceID")).toString().toUpper());
    // Without file access to the device these entries are simply missing. The same goes for a
    // single file that is absent, unreadable or too large; none of this makes the method fail.
    if (afc) {
        const char *books[][2] = {{"iBooks Data", "/Books/iBooksData.plist"},
                                  {"iBooks Data 2", "/Books/iBooksData2.plist"},
                                  {"iBooks Data 3", "/Books/iBooksData3.plist"}};
        for (const auto &book : books) {
            if (std::optional<QByteArray> bytes = readDeviceFile(*afc, str(book[1])))
                put(str(book[0]), *bytes);
        }
        QVariantMap iTunesFiles;
        for (const char *name : {"ApertureAlbumPrefs", "IC-Info.sidb", "IC-Info.sidv", "PhotosFolderAlbums",
                                 "PhotosFolderName", "PhotosFolderPrefs", "iPhotoAlbumPrefs", "iTunesApplicationIDs",
                                 "iTunesPrefs", "iTunesPrefs.plist"}) {
            if (std::optional<QByteArray> bytes = readDeviceFile(*afc, QStringLiteral("/iTunes_Control/iTunes/") + str(name)))
                iTunesFiles.insert(str(name), *bytes);
        }
        if (!iTunesFiles.isEmpty())
            info.insert(QStringLiteral("iTunes Files"), iTunesFiles);
    }
    // Written even when empty, unlike "iTunes Files" above, which appears only if at least one
    // file was read.
    info.insert(QStringLiteral("iTunes Settings"), identity_.iTunesSettings);
    // "iTunes Version" names a program of another platform; there is nothing to read here.
    return removeIfPresent(path) && PropertyList::writeFile(path, info);
}

// All three values must match exactly. The product version is one of them, so a folder written
// under 3.1.2 is refused by both backup and restore once the same device runs 3.1.3. A key missing
// from the dictionary compares as an empty string.
bool AMMobileBackupRestore::info_is_current_device(const QVariantMap &info) const
{
    return info.value(QStringLiteral("Target Identifier")).toString() == identity_.udid
        && info.value(QStringLiteral("Serial Number")).toString() == identity_.serialNumber
        && info.value(QStringLiteral("Product Version")).toString() == identity_.productVersion;
}

bool AMMobileBackupRestore::status_plist_write(const QString &folder, bool success)
{
    return PropertyList::writeFile(folder + QStringLiteral("/Status.plist"),
                                   QVariantMap{{QStringLiteral("Backup Success"), success}});
}

bool AMMobileBackupRestore::status_plist_read(const QString &folder)
{
    const std::optional<QVariantMap> status = readDictionary(folder + QStringLiteral("/Status.plist"));
    if (!status) {
        qCInfo(lcDevice) << "Could not read Status.plist!";
        return false;
    }
    const QVariant success = status->value(QStringLiteral("Backup Success"));
    // The type is tested first because toBool would also convert a number or a string; only a real
    // boolean counts as a success mark.
    if (success.typeId() != QMetaType::Bool) {
        qCInfo(lcDevice) << "status_plist_read: ERROR could not get Backup Success key from Status.plist!";
        return false;
    }
    return success.toBool();
}

bool AMMobileBackupRestore::mobilebackup_delete_backup_file_by_hash(const QString &hash, const BackupFolder &folder)
{
    // Both paths are resolved before anything is removed, so a hash that cannot name a file
    // deletes nothing. The data file must exist, while a missing information file is accepted.
    const std::optional<QString> data = folder.fileForHash(hash, QStringLiteral(".mddata"));
    const std::optional<QString> info = folder.fileForHash(hash, QStringLiteral(".mdinfo"));
    if (!data || !info || !QFileInfo(*data).isFile() || !QFile::remove(*data))
        return false;
    return removeIfPresent(*info);
}

// Digests the file's content directly followed by its metadata joined with semicolons, an empty
// text standing as "(null)". Path a/b, no greylist, domain HomeDomain, no application and version
// 3.0 add "a/b;false;HomeDomain;(null);3.0" after the content. Order, separators and the "(null)"
// text must stay exactly so, or no stored DataHash would match.
std::optional<QByteArray> AMMobileBackupRestore::compute_datahash(const QString &dataPath, const QString &destPath,
                                                                  bool greylist, const QString &domain,
                                                                  const QString &appId, const QString &version)
{
    QFile file(dataPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Reading in pieces keeps memory use small for large files. An empty piece together with an
    // error gives up, since going on would yield the digest of only part of the file.
    while (!file.atEnd()) {
        const QByteArray piece = file.read(16384);
        if (piece.isEmpty() && file.error() != QFileDevice::NoError)
            return std::nullopt;
        hash.addData(piece);
    }
    const auto text = [](const QString &value) {
        return value.isEmpty() ? QByteArrayLiteral("(null)") : value.toLatin1();
    };
    hash.addData(text(destPath));
    hash.addData(";");
    hash.addData(greylist ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
    hash.addData(";");
    hash.addData(text(domain));
    hash.addData(";");
    hash.addData(text(appId));
    hash.addData(";");
    hash.addData(text(version));
    return hash.result();
}

// Checks one manifest entry against its two files before anything is sent to the device. Missing
// files, wrongly typed values and a different data digest refuse the entry; a name that does not
// match or an unknown AuthVersion is only logged.
bool AMMobileBackupRestore::mobilebackup_check_file_integrity(const BackupFolder &folder, const QString &hash,
                                                              const QVariant &entry)
{
    const std::optional<QString> dataPath = folder.fileForHash(hash, QStringLiteral(".mddata"));
    const std::optional<QString> infoPath = folder.fileForHash(hash, QStringLiteral(".mdinfo"));
    if (!dataPath || !infoPath || entry.typeId() != QMetaType::QVariantMap || entry.toMap().isEmpty()
        || !QFileInfo(*dataPath).isFile())
        return false;
    const QVariantMap e = entry.toMap();
    const std::optional<QVariantMap> mdinfo = readDictionary(*infoPath);
    if (!mdinfo) {
        qCWarning(lcDevice).noquote() << QStringLiteral("ERROR: '%1.mdinfo' is missing or corrupted!").arg(hash);
        return false;
    }
    const QVariant dataHash = e.value(QStringLiteral("DataHash"));
    // An absent DataHash passes this test but fails the comparison at the end, where its length is
    // 0 and not 20. Only a value of the wrong type is refused here.
    if (dataHash.isValid() && dataHash.typeId() != QMetaType::QByteArray) {
        qCWarning(lcDevice).noquote() << QStringLiteral("ERROR: Could not get DataHash for file entry '%1'!").arg(hash);
        return false;
    }
    const QVariant metadataBytes = e.value(QStringLiteral("Metadata"));
    if (metadataBytes.typeId() != QMetaType::QByteArray) {
        qCWarning(lcDevice).noquote() << QStringLiteral("ERROR: Could not find Metadata in plist '%1.mdinfo'!").arg(hash);
        return false;
    }
    // The metadata is a property list stored as bytes inside the manifest entry, so it has to be
    // parsed a second time.
    const std::optional<QVariant> metadata = PropertyList::fromData(metadataBytes.toByteArray());
    if (!metadata || metadata->typeId() != QMetaType::QVariantMap) {
        qCWarning(lcDevice).noquote() << QStringLiteral("ERROR: Could not get Metadata from plist '%1.mdinfo'!").arg(hash);
        return false;
    }
    const QVariantMap m = metadata->toMap();
    const QString version = m.value(QStringLiteral("Version")).toString();
    const QString path = m.value(QStringLiteral("Path")).toString();
    const bool greylist = m.value(QStringLiteral("Greylist")).toBool();
    const QString domain = m.value(QStringLiteral("Domain")).toString();

    // The file's name is the digest of where it belongs on the device. The device places a
    // restored file by its metadata, and the data digest below covers that metadata, so a
    // file stored under another name is still restored where it belongs.
    const QString nameHash = ExtendTool::dataToHex(ExtendTool::sha1(domain + QLatin1Char('-') + path));
    // The letter case of hexadecimal digits carries no meaning, so it is ignored here.
    if (nameHash.compare(hash, Qt::CaseInsensitive) != 0)
        qCWarning(lcDevice).noquote() << QStringLiteral("WARNING: filename hash does not match for entry '%1'").arg(hash);
    const QString authVersion = mdinfo->value(QStringLiteral("AuthVersion")).toString();
    if (authVersion != QLatin1String("1.0"))
        qCWarning(lcDevice).noquote()
            << QStringLiteral("WARNING: Unknown AuthVersion '%1', DataHash cannot be verified!").arg(authVersion);

    const QByteArray expected = dataHash.toByteArray();
    // A DataHash that is present but empty is accepted without computing the digest, unlike an
    // absent one.
    if (dataHash.isValid() && expected.isEmpty())
        return true;
    const std::optional<QByteArray> actual = compute_datahash(*dataPath, path, greylist, domain, {}, version);
    // A SHA-1 digest has 20 bytes. If the data file could not be read, there is no actual digest
    // and the entry is refused.
    if (expected.size() == 20 && actual && *actual == expected)
        return true;
    qCWarning(lcDevice).noquote()
        << QStringLiteral("ERROR: The hash for '%1.mddata' does not match DataHash entry in Manifest").arg(hash);
    qCWarning(lcDevice).noquote() << "datahash:" << ExtendTool::dataToHex(expected);
    qCWarning(lcDevice).noquote() << "filehash:" << ExtendTool::dataToHex(actual.value_or(QByteArray()));
    return false;
}

// ---------------------------------------------------------------------------
// First-generation backup

bool AMMobileBackupRestore::backup(const BackupFolder &folder, bool isFullBackup, AFCDirectoryAccess *afc)
{
    const QString infoPath = folder.root() + QStringLiteral("/Info.plist");
    const QString manifestPath = folder.root() + QStringLiteral("/Manifest.plist");
    // An Info.plist that can be read must belong to this device, which is settled before anything
    // in the folder changes; then only its date is renewed. Without a readable one there is
    // nothing to build on, so a full backup is forced whatever the caller asked for.
    if (std::optional<QVariantMap> info = readDictionary(infoPath)) {
        if (!info_is_current_device(*info)) {
            qCWarning(lcDevice) << "backup: the folder holds the backup of another device";
            return false;
        }
        info->insert(QStringLiteral("Last Backup Date"), QDateTime::currentDateTimeUtc());
        if (!PropertyList::writeFile(infoPath, *info))
            return false;
    } else {
        isFullBackup = true;
    }

    std::optional<QVariant> manifest;
    if (!isFullBackup)
        manifest = PropertyList::readFile(manifestPath);
    // An incremental backup whose manifest cannot be read is handled like a full one: Info.plist
    // is written anew and the request goes out without a manifest.
    if ((isFullBackup || !manifest) && !info_plist_new(infoPath, afc))
        return false;
    // Written before the request, so a run that breaks off at a later point leaves a folder that
    // restore() refuses.
    if (!status_plist_write(folder.root(), false))
        return false;
    if (!mobilebackup_request_backup(manifest, folder.root(), kProtocolVersion))
        return false;
    qCInfo(lcDevice) << "Please wait. Device is preparing backup data...";

    // This state spans several messages, because a large file arrives in pieces. The index tells
    // the first piece of a file from later ones, and a status of 2 marks the last piece.
    int pieceIndex = 0;
    int fileStatus = 0;
    qint64 fileSize = 0;
    qint64 written = 0;
    std::optional<QVariant> last;
    auto silentSince = std::chrono::steady_clock::now();
    while (!quitFlag()) {
        const std::optional<QVariant> message = mobilebackup_receive();
        // A missing message is not an error yet, as the device may still be preparing data. A
        // closed connection ends the backup at once, too long a silence ends it as well, and
        // otherwise the read is repeated after a pause.
        if (!message) {
            if (peerClosed()) {
                qCWarning(lcDevice) << "backup: the device closed the connection";
                return false;
            }
            if (silenceExceeded(silentSince)) {
                qCWarning(lcDevice) << "backup: the device sent nothing for too long";
                return false;
            }
            qCInfo(lcDevice) << "Device is not ready yet. Going to try again in 2 seconds.";
            // False means that quitting was requested; leaving the loop leads to the cancel branch
            // below, which also informs the device.
            if (!waitBeforeRetry())
                break;
            continue;
        }
        // The limit applies to the silence since the last message, not to the whole backup, which
        // may take as long as it needs.
        silentSince = std::chrono::steady_clock::now();
        // The first message that is not a file ends the transfer. It is kept and judged after the
        // loop, where it must be the closing message.
        if (getMessage(*message) != QStringLiteral("DLSendFile")) {
            last = message;
            break;
        }
        const QVariantList parts = message->toList();
        // The list holds the message name, the bytes of the piece and a dictionary that describes
        // the file.
        if (parts.size() < 3 || parts.at(2).typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap fileInfo = parts.at(2).toMap();
        if (const std::optional<qint64> status = DeviceLink::integerValue(fileInfo.value(QStringLiteral("DLFileStatusKey"))))
            fileStatus = int(*status);
        const bool isManifest = fileInfo.value(QStringLiteral("BackupManifestKey")).toBool();
        // The announced size is taken from the first piece only and serves the progress report
        // alone; it does not limit what is written.
        if (pieceIndex == 0 && !isManifest) {
            const QVariantMap attributes = fileInfo.value(QStringLiteral("DLFileAttributesKey")).toMap();
            fileSize = DeviceLink::integerValue(attributes.value(QStringLiteral("FileSize"))).value_or(0);
        }

        const QVariant dest = fileInfo.value(QStringLiteral("DLFileDest"));
        if (dest.isValid()) {
            const QString name = dest.toString();
            // The manifest arrives under a file name of its own, other files under a hash that
            // becomes the name of the .mddata file. The folder may refuse either one.
            const std::optional<QString> target =
                isManifest ? folder.fileForName(name) : folder.fileForHash(name, QStringLiteral(".mddata"));
            if (!target) {
                (void)mobilebackup_send_error(QStringLiteral("Invalid file name"));
                return false;
            }
            // The file's information may come with any of its pieces, the only one included.
            if (!isManifest && fileInfo.contains(QStringLiteral("BackupFileInfo"))) {
                // Used without a test because the same name was accepted for the .mddata file just
                // above.
                const QString infoFile = *folder.fileForHash(name, QStringLiteral(".mdinfo"));
                if (!removeIfPresent(infoFile)
                    || !PropertyList::writeFile(infoFile, fileInfo.value(QStringLiteral("BackupFileInfo")))) {
                    (void)mobilebackup_send_error(QStringLiteral("Could not write file information"));
                    return false;
                }
            }
            // Pieces are appended, so an older version of the file has to go before the first one;
            // otherwise the new content would follow the old. Later pieces must not remove
            // anything.
            if (pieceIndex == 0 && !removeIfPresent(*target)) {
                (void)mobilebackup_send_error(QStringLiteral("Could not replace file"));
                return false;
            }
            const QByteArray piece = parts.at(1).toByteArray();
            QFile out(*target);
            // The file is opened and closed for each piece, so no file stays open during the wait
            // for the next message.
            if (!out.open(QIODevice::WriteOnly | QIODevice::Append) || out.write(piece) != piece.size()) {
                (void)mobilebackup_send_error(QStringLiteral("Could not write file"));
                return false;
            }
            out.close();
            if (isManifest) {
                // A manifest received under another name replaces the real one only after its last
                // piece, so a broken transfer leaves the previous manifest whole. The old file is
                // removed first because QFile::rename does not overwrite.
                if (fileStatus == 2 && *target != manifestPath
                    && (!removeIfPresent(manifestPath) || !QFile::rename(*target, manifestPath))) {
                    (void)mobilebackup_send_error(QStringLiteral("Could not write the manifest"));
                    return false;
                }
            } else {
                written += piece.size();
            }
        }
        // The percentage is a whole number: 512000 bytes of 2048000 give 25. The test for a
        // positive size keeps the division from being by zero when the device announced none.
        if (pieceIndex == 0 && fileStatus == 2)
            qCDebug(lcDevice) << "progress is 100";   // a file sent in one piece
        else if (fileSize > 0)
            qCDebug(lcDevice) << "progress is" << written * 100 / fileSize;
        // The device gets one acknowledgement per file, after its last piece. Setting the index
        // back to 0 makes the next message count as a first piece, which replaces the old file and
        // reads the new size.
        if (fileStatus == 2) {
            if (!mobilebackup_send_backup_file_received())
                return false;
            pieceIndex = 0;
            if (!isManifest)
                fileSize = written = 0;
        } else {
            ++pieceIndex;
        }
    }

    // Tested before the last message is judged, so a cancelled run fails even if the closing
    // message had arrived. The partly received manifest is removed, and Status.plist keeps its
    // failure mark.
    if (quitFlag()) {
        (void)mobilebackup_send_error(QStringLiteral("Cancelling DLSendFile"));
        (void)removeIfPresent(folder.root() + QStringLiteral("/Manifest.plist.tmp"));
        return false;
    }
    const QVariantList finished = last ? last->toList() : QVariantList();
    // Only a process message of the finishing type counts as the end of a backup; anything else
    // leaves the folder marked as failed.
    if (finished.size() != 2 || finished.first() != kProcessMessage
        || finished.at(1).toMap().value(kTypeKey) != QStringLiteral("BackupMessageBackupFinished"))
        return false;
    const QVariantMap payload = finished.at(1).toMap();
    // A file that cannot be deleted is logged and does not fail the backup. The text comes from
    // the device, so the log takes 64 characters of it at most.
    for (const QVariant &hash : payload.value(QStringLiteral("BackupFilesToDeleteKey")).toList()) {
        const bool done = mobilebackup_delete_backup_file_by_hash(hash.toString(), folder);
        qCInfo(lcDevice).noquote() << hash.toString().left(64) << (done ? "Done" : "Failed");
    }
    // The manifest in the closing message replaces the one on disk, but only where a manifest file
    // already exists.
    if (payload.contains(QStringLiteral("BackupManifestKey")) && QFileInfo::exists(manifestPath)
        && !PropertyList::writeFile(manifestPath, payload.value(QStringLiteral("BackupManifestKey"))))
        return false;
    // The success mark comes last, once files, deletions and manifest are done, because restore()
    // relies on it.
    return status_plist_write(folder.root(), true);
}

// ---------------------------------------------------------------------------
// First-generation restore

bool AMMobileBackupRestore::restore(const BackupFolder &folder)
{
    const QString infoPath = folder.root() + QStringLiteral("/Info.plist");
    if (!QFileInfo::exists(infoPath))
        return false;
    if (const std::optional<QVariantMap> info = readDictionary(infoPath); info && !info_is_current_device(*info))
        return false;
    // Refuses a backup that did not finish, because its files and its manifest may not belong
    // together.
    if (!status_plist_read(folder.root()))
        return false;

    const std::optional<QVariantMap> manifestFile = readDictionary(folder.root() + QStringLiteral("/Manifest.plist"));
    // The real manifest is a property list stored as bytes under "Data", so it is parsed
    // separately further down.
    const QVariant data = manifestFile ? manifestFile->value(QStringLiteral("Data")) : QVariant();
    if (data.typeId() != QMetaType::QByteArray) {
        qCWarning(lcDevice) << "Could not read Data key from Manifest.plist!";
        return false;
    }
    const QString authVersion = manifestFile->value(QStringLiteral("AuthVersion")).toString();
    const QByteArray signature = manifestFile->value(QStringLiteral("AuthSignature")).toByteArray();
    if (authVersion == QLatin1String("2.0") && signature.size() == 20) {
        // Reported only: the signature is a plain digest that whoever changed the data could
        // write anew. What guards the restore is each file's own digest, checked below.
        if (ExtendTool::sha1(data.toByteArray()) != signature)
            qCWarning(lcDevice) << "ERROR: AuthSignature is NOT VALID.";
        else
            qCInfo(lcDevice) << "AuthSignature is valid";
    } else if (!authVersion.isEmpty()) {
        qCWarning(lcDevice).noquote() << QStringLiteral("Unknown AuthVersion %1, cannot verify AuthSignature.").arg(authVersion);
    }

    const std::optional<QVariant> manifest = PropertyList::fromData(data.toByteArray());
    if (!manifest || manifest->typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap files = manifest->toMap().value(QStringLiteral("Files")).toMap();
    // A manifest without "Files" is accepted and restores no files; one whose "Files" is empty or
    // not a dictionary is refused.
    if (manifest->toMap().contains(QStringLiteral("Files")) && files.isEmpty())
        return false;
    const QStringList hashes = files.keys();
    // Every file is checked before the restore is requested, so a damaged one is found while the
    // device is still untouched. The same list of hashes then drives restoreFiles.
    for (const QString &hash : hashes) {
        if (!mobilebackup_check_file_integrity(folder, hash, files.value(hash)))
            return false;
    }

    if (!mobilebackup_request_restore(*manifest, 7, kProtocolVersion))
        return false;
    qCInfo(lcDevice) << "Please wait. Device is preparing backup data...";

    if (!restoreFiles(folder, files, hashes)) {
        qCWarning(lcDevice) << "Restore Failed.";
        return false;
    }
    // Applications follow the files. A manifest without any gives an empty map, for which the call
    // succeeds without sending a message.
    if (!restoreApplications(manifest->toMap().value(QStringLiteral("Applications")).toMap()))
        return false;
    const bool complete = mobilebackup_send_restore_complete();
    if (!complete)
        qCWarning(lcDevice) << "ERROR: Could not send BackupMessageRestoreComplete.";
    qCInfo(lcDevice) << "Restore Successful.";
    return complete;
}

bool AMMobileBackupRestore::restoreFiles(const BackupFolder &folder, const QVariantMap &files, const QStringList &hashes)
{
    int restored = 0;
    for (const QString &hash : hashes) {
        if (quitFlag())
            return false;
        // Both paths are used without a test because the integrity check resolved the same hashes
        // before; calling this method without that check would break the assumption.
        const QString infoPath = *folder.fileForHash(hash, QStringLiteral(".mdinfo"));
        const QString dataPath = *folder.fileForHash(hash, QStringLiteral(".mddata"));
        QVariantMap fileInfo = readDictionary(infoPath).value_or(QVariantMap());
        const bool encrypted = fileInfo.value(QStringLiteral("IsEncrypted")).toBool();
        // The description sent with each piece is the file's stored .mdinfo dictionary plus these
        // entries, with the manifest entry as its attributes. The destination is the same for
        // every file.
        fileInfo.insert(QStringLiteral("DLFileAttributesKey"), files.value(hash));
        fileInfo.insert(QStringLiteral("DLFileSource"), infoPath);
        fileInfo.insert(QStringLiteral("DLFileDest"), QStringLiteral("/tmp/RestoreFile.plist"));
        fileInfo.insert(QStringLiteral("DLFileIsEncrypted"), encrypted);

        QFile data(dataPath);
        if (!data.open(QIODevice::ReadOnly))
            return false;
        const qint64 size = data.size();
        qint64 offset = 0;
        // An empty file still goes out as one (empty) last piece.
        do {
            const QByteArray piece = data.read(kPieceSize);
            // A piece shorter than expected means a read error or a file that shrank since its
            // size was taken; going on would send wrong data.
            if (piece.size() != qMin(kPieceSize, size - offset))
                return false;
            // With a piece size P, a file of 2.5 P goes out at offsets 0, P and 2P with status 1,
            // 1 and 2. A file of exactly 2P ends with its second piece, since P + P reaches the
            // size, and no empty piece follows.
            const bool lastPiece = offset + piece.size() >= size;
            fileInfo.insert(QStringLiteral("DLFileOffsetKey"), QVariant::fromValue<qlonglong>(offset));
            fileInfo.insert(QStringLiteral("DLFileStatusKey"), QVariant::fromValue<qlonglong>(lastPiece ? 2 : 1));
            if (!mobilebackup_send(QVariantList{QStringLiteral("DLSendFile"), piece, fileInfo}))
                return false;
            offset += piece.size();
        } while (offset < size);
        // One acknowledgement is read per file, after its last piece; reading one after each piece
        // would wait for a message that is not due.
        if (!mobilebackup_receive_restore_file_received())
            return false;
        qCInfo(lcDevice) << "Done!";
        ++restored;
    }
    qCInfo(lcDevice).noquote() << QStringLiteral("Restored %1 files on device.").arg(restored);
    return true;
}

// Sends the applications one at a time and waits for each acknowledgement before the next, so the
// first failure ends the restore with the remaining ones unsent.
bool AMMobileBackupRestore::restoreApplications(const QVariantMap &applications)
{
    const qsizetype total = applications.size();
    qsizetype n = 0;
    for (auto it = applications.cbegin(); it != applications.cend(); ++it) {
        ++n;
        qCInfo(lcDevice).noquote()
            << QStringLiteral("Restoring Application %1/%2 (%3%)...").arg(n).arg(total).arg(100 * n / total);
        // Only the "AppInfo" part of the entry is sent; the map's key serves the error log.
        const QVariantMap payload{{QStringLiteral("AppInfo"), it.value().toMap().value(QStringLiteral("AppInfo"))},
                                  {kTypeKey, QStringLiteral("BackupMessageRestoreApplicationSent")}};
        if (!send_dlmsg_to_device(payload)) {
            qCWarning(lcDevice).noquote()
                << QStringLiteral("ERROR: Unable to restore application %1 due to error %2. Aborting...").arg(it.key()).arg(0);
            qCWarning(lcDevice) << "Failed to restore applications.";
            qCWarning(lcDevice) << "Restore Failed.";
            return false;
        }
        if (!mobilebackup_receive_restore_application_received()) {
            qCWarning(lcDevice) << "ERROR: Failed to receive an ack from the device for this application due to error. "
                                   "Aborting...";
            qCWarning(lcDevice) << "Failed to restore applications.";
            qCWarning(lcDevice) << "Restore Failed.";
            return false;
        }
    }
    if (total > 0)
        qCInfo(lcDevice) << "All applications restored.";
    return true;
}
