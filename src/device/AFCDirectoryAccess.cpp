/*
 * Forwards each file operation to the part that does the work and turns that part's answer into
 * what callers of the class expect. The parts live in one Roles object and share its session, so a
 * connection that is closed or replaced there changes for all of them at once. On the way back,
 * failures go through remember() or rememberCopy(), which store status and text under a mutex and
 * hand the result on, or reduce it to an optional. Opening a service, reopening it later and
 * opening a second access all rest on openServiceConnection().
 */
#include "AFCDirectoryAccess.h"

#include "AFCAccessSession.h"
#include "AFCCopyEngine.h"
#include "AFCFileVerbs.h"
#include "AFCFolderWalk.h"
#include "AFCZipExport.h"
#include "AMDevice.h"
#include "DeviceLog.h"

using namespace afcaccess;

// The parts, each on the one session.
struct AFCDirectoryAccess::Roles {
    // The other parts are given references to session and verbs, which works because members are
    // initialised in the order they are declared, not in the order of this list.
    Roles(std::shared_ptr<AFCConnection> connection, const void *owner)
        : session(std::move(connection), owner), verbs(session), copies(session, verbs), zip(session, verbs),
          walk(session, verbs)
    {
    }

    // Must stay the first member, with verbs second: the parts below are constructed from these
    // two. Destruction runs in reverse, so the session outlives what was built on it.
    AFCAccessSession session;
    AFCFileVerbs verbs;
    AFCCopyEngine copies;
    AFCZipExport zip;
    AFCFolderWalk walk;
};

// ---------------------------------------------------------------- connection

AFCDirectoryAccess::AFCDirectoryAccess(std::shared_ptr<AFCConnection> connection)
    : roles_(std::make_unique<Roles>(std::move(connection), this))
{
}

// roles_ still exists while this body runs, so close() can reach the session before the parts are
// destroyed.
AFCDirectoryAccess::~AFCDirectoryAccess()
{
    close();
}

void AFCDirectoryAccess::setNotificationCenter(NotificationCenter *center)
{
    roles_->session.setNotificationCenter(center);
}

void AFCDirectoryAccess::setDeviceKey(const QString &key)
{
    roles_->session.setDeviceKey(key);
}

QString AFCDirectoryAccess::deviceKey() const
{
    return roles_->session.deviceKey();
}

// Cut uploads are noted under the device key, so setDeviceKey() has to come first for them to be
// found.
int AFCDirectoryAccess::removeCutUploads()
{
    return roles_->copies.removeCutUploads();
}

bool AFCDirectoryAccess::countedSilent() const
{
    // Holding the shared pointer keeps the connection alive for the question even if another
    // thread closes this access meanwhile. With no connection the answer is false, so a closed
    // access doesn't count as silent by itself.
    const std::shared_ptr<AFCConnection> c = roles_->session.current();
    return c && c->deviceCountsSilent();
}

// Works the answer out afresh at each call from the device key and the connection's silence count;
// nothing is cached here, so two calls in a row may differ.
DeviceReach AFCDirectoryAccess::reach() const
{
    return DeviceReachRule::decide(deviceKey(), countedSilent());
}

bool AFCDirectoryAccess::hasStoppedAnswering() const
{
    return DeviceReachRule::isSilent(deviceKey(), countedSilent());
}

bool AFCDirectoryAccess::hasLeft() const
{
    return reach() == DeviceReach::Gone;
}

std::shared_ptr<AFCConnection> AFCDirectoryAccess::connection() const
{
    return roles_->session.usableConnection();
}

// A closed connection is recorded like any failed operation, so lasterror() and lastStatus()
// explain a false.
bool AFCDirectoryAccess::ensureConnectionIsOpen()
{
    return remember(roles_->verbs.isOpen() ? DeviceFileResult::success() : notOpen()).ok();
}

void AFCDirectoryAccess::close()
{
    // The message is logged only when take() handed over a connection, so the destructor's call
    // after an explicit close() does not log a second disconnect.
    if (roles_->session.take())
        qCDebug(lcDevice) << "disconnecting";
}

// Returns a copy made under the lock. lastStatus() locks separately, so with several threads the
// text and the status read one after the other may stem from two different failures.
QString AFCDirectoryAccess::lasterror() const
{
    std::lock_guard lock(mutex_);
    return lasterror_;
}

AFCStatus AFCDirectoryAccess::lastStatus() const
{
    std::lock_guard lock(mutex_);
    return lastStatus_;
}

// Only failures are written, both fields under one lock so that they match. A success leaves the
// earlier failure in place: after a failed mkdir and a successful getFileInfo, lasterror() still
// tells of the mkdir. Judge an operation by what it returns, not by these fields.
DeviceFileResult AFCDirectoryAccess::remember(DeviceFileResult result)
{
    if (!result) {
        std::lock_guard lock(mutex_);
        lastStatus_ = result.status;
        lasterror_ = result.error;
    }
    return result;
}

// Clears the text alone: after a failed copy and then a successful one, lasterror() is empty while
// lastStatus() still holds the old failure.
DeviceFileResult AFCDirectoryAccess::rememberCopy(DeviceFileResult result)
{
    if (result) {
        std::lock_guard lock(mutex_);
        lasterror_.clear();
    }
    return remember(std::move(result));
}

// Splits the pair: the result goes to the overload above, which keeps a failure, and the optional
// goes to the caller. Defined in this source file, so code elsewhere cannot instantiate it.
template <typename T>
std::optional<T> AFCDirectoryAccess::remember(DeviceFileValue<T> value)
{
    (void)remember(std::move(value.result));
    return std::move(value.value);
}

uint32_t AFCDirectoryAccess::fileTypeFromIfmt(const QString &ifmt)
{
    return AFCFileVerbs::fileTypeFromIfmt(ifmt);
}

QVariantMap AFCDirectoryAccess::fileInfoFrom(const AFCKeyValues &pairs)
{
    return AFCFileVerbs::fileInfoFrom(pairs);
}

// Two stages that can each end in null: starting the service, with at most one repeat, and opening
// a connection on it. The reason goes to the log only; being static, this has no object to
// remember it in.
std::shared_ptr<AFCConnection> AFCDirectoryAccess::openServiceConnection(AMDevice &device, const QString &serviceName)
{
    AMServiceRef service = device.startService(serviceName);
    // A start a busy phone left unanswered is asked once more while the device answers its quick
    // question: no answer is no refusal.
    if (!service && service.result().status == kAMDTimeoutError && !device.hasStoppedAnswering()) {
        qCInfo(lcDevice) << "the start of" << serviceName << "went unanswered on a device that answers: asked again";
        // Asked once more and no further; a second timeout falls into the failure branch below
        // like any refusal.
        service = device.startService(serviceName);
    }
    if (!service) {
        qCWarning(lcDevice).noquote() << "starting" << serviceName << "on" << device.udid()
                                      << "failed:" << service.result().errorText();
        return nullptr;
    }
    // The service is moved into the connection here, so the failure message below must rely on the
    // result's code and the name.
    AFCResult<std::shared_ptr<AFCConnection>> r = AFCConnection::AFCConnectionOpen(std::move(service));
    if (!r) {
        qCWarning(lcDevice).noquote() << QStringLiteral("AFCConnectionOpen failed: %1").arg(r.code) << serviceName;
        return nullptr;
    }
    return r.value;
}

void AFCDirectoryAccess::reopensOn(AMDevice &device, const QString &serviceName)
{
    // Captures a weak pointer and a copy of the name, so the session neither keeps the device
    // object alive nor refers back to this access. The device must be owned by a shared_ptr;
    // otherwise the weak pointer is empty and every reopening yields null.
    roles_->session.setReopen([weak = device.weak_from_this(), serviceName]() -> std::shared_ptr<AFCConnection> {
        const std::shared_ptr<AMDevice> d = weak.lock();
        // The locked pointer d holds the device for the whole opening, even if its last other
        // owner lets go meanwhile.
        return d ? openServiceConnection(*d, serviceName) : nullptr;
    });
}

std::unique_ptr<AFCDirectoryAccess> AFCDirectoryAccess::openAnother() const
{
    std::shared_ptr<AFCConnection> c = roles_->session.openAnother();
    if (!c)
        return nullptr;
    auto other = std::make_unique<AFCDirectoryAccess>(std::move(c));
    // The key is all that is handed on. The new access gets neither this one's notification centre
    // nor a way to reopen, so the holder sets them if needed.
    other->setDeviceKey(deviceKey());
    return other;
}

// ---------------------------------------------------------------- information and listings

std::unique_ptr<AFCLanes> AFCDirectoryAccess::lanes(AFCLanes::Opener open, int width) const
{
    // The first lane runs on this access's own connection, shared rather than copied; further ones
    // come from the opener.
    std::shared_ptr<AFCConnection> c = connection();
    if (!c)
        return nullptr;
    auto lanes = std::make_unique<AFCLanes>(std::move(c), std::move(open), width);
    lanes->setDeviceKey(deviceKey());
    return lanes;
}

std::optional<QVariantMap> AFCDirectoryAccess::getFileInfo(const QString &path)
{
    return remember(roles_->verbs.getFileInfo(path));
}

bool AFCDirectoryAccess::fileExistsAtPath(const QString &path)
{
    // A failed question also gives false, so false does not prove the path is absent. Use
    // fileAnswer() or pathAnswer() before acting on absence.
    return remember(roles_->verbs.fileExistsAtPath(path)).value_or(false);
}

DeviceFileAnswer AFCDirectoryAccess::fileAnswer(const QString &path)
{
    return pathAnswer(path).threeWay();
}

DevicePathAnswer AFCDirectoryAccess::pathAnswer(const QString &path)
{
    DeviceFileValue<QVariantMap> info = roles_->verbs.getFileInfo(path);
    if (info)
        return DevicePathAnswer::there(DeviceFileState::fromInfo(*info));
    // The answer has to be built before remember() is called, because that call moves the result
    // out of info.
    DevicePathAnswer answer = DevicePathAnswer::ofFailure(info.result);
    (void)remember(std::move(info));
    return answer;
}

std::optional<QVariantMap> AFCDirectoryAccess::deviceInfo()
{
    return remember(roles_->verbs.deviceInfo());
}

std::optional<QStringList> AFCDirectoryAccess::directoryContents(const QString &path)
{
    return remember(roles_->verbs.directoryContents(path));
}

std::optional<QList<AMFileEntity>> AFCDirectoryAccess::getItemInDirectory(const QString &path)
{
    return remember(roles_->verbs.oneLevelEntities(path, QString()));
}

std::optional<QList<AMFileEntity>> AFCDirectoryAccess::getItemInDirWithoutRootDir(const QString &path)
{
    return remember(roles_->verbs.oneLevelEntities(path, path));
}

std::optional<QList<AMFileEntity>> AFCDirectoryAccess::recursiveDirectoryContents(const QString &path)
{
    return remember(roles_->verbs.treeEntities(path, true));
}

// The same tree listing as recursiveDirectoryContents(), with the flag to treeEntities() turned
// off.
std::optional<QList<AMFileEntity>> AFCDirectoryAccess::recursiveDirectoryContentsDics(const QString &path)
{
    return remember(roles_->verbs.treeEntities(path, false));
}

qint64 AFCDirectoryAccess::getFolderSize(const QString &path)
{
    // A failure is reported as 0, the same number as a size of zero. lasterror() alone does not
    // settle which it was, since it may still hold an older failure.
    return remember(roles_->verbs.getFolderSize(path)).value_or(0);
}

// ---------------------------------------------------------------- changes

DeviceFileResult AFCDirectoryAccess::mkdir(const QString &path)
{
    return remember(roles_->verbs.mkdir(path));
}

DeviceFileResult AFCDirectoryAccess::unlink(const QString &path)
{
    return remember(roles_->verbs.unlink(path));
}

DeviceFileResult AFCDirectoryAccess::unlinkFolder(const QString &path)
{
    return remember(roles_->verbs.unlinkFolder(path));
}

DeviceFileResult AFCDirectoryAccess::unlinkFolder(const QString &path, bool notDelFirstFolder)
{
    return remember(roles_->verbs.unlinkFolder(path, notDelFirstFolder));
}

DeviceFileResult AFCDirectoryAccess::rename(const QString &oldPath, const QString &newPath)
{
    return remember(roles_->verbs.rename(oldPath, newPath));
}

DeviceFileResult AFCDirectoryAccess::link(const QString &path, const QString &target)
{
    return remember(roles_->verbs.linkPath(AFCLinkType::Hard, path, target));
}

DeviceFileResult AFCDirectoryAccess::symlink(const QString &path, const QString &target)
{
    return remember(roles_->verbs.linkPath(AFCLinkType::Symbolic, path, target));
}

DeviceFileResult AFCDirectoryAccess::setmodtime(const QString &path, const QDateTime &date)
{
    return remember(roles_->verbs.setmodtime(path, date));
}

// ---------------------------------------------------------------- open files

std::optional<AFCFileReference> AFCDirectoryAccess::openForRead(const QString &path)
{
    return remember(roles_->verbs.open(path, AFCFileMode::Read));
}

std::optional<AFCFileReference> AFCDirectoryAccess::openForWrite(const QString &path)
{
    // Works on the path itself in truncating mode, without the temporary name and rename that
    // protect the targets of copies.
    return remember(roles_->verbs.open(path, AFCFileMode::WriteTruncate));
}

std::optional<AFCFileReference> AFCDirectoryAccess::openForReadWrite(const QString &path)
{
    return remember(roles_->verbs.open(path, AFCFileMode::ReadWrite));
}

// ---------------------------------------------------------------- copies

DeviceFileResult AFCDirectoryAccess::copyRemoteFile(const QString &devicePath, const QString &localPath)
{
    return rememberCopy(roles_->copies.copyRemoteFile(devicePath, localPath));
}

DeviceFileResult AFCDirectoryAccess::copyLocalFile(const QString &localPath, const QString &devicePath)
{
    return rememberCopy(roles_->copies.copyLocalFile(localPath, devicePath));
}

DeviceFileResult AFCDirectoryAccess::copyDataToFile(const QByteArray &data, const QString &devicePath)
{
    return rememberCopy(roles_->copies.copyDataToFile(data, devicePath));
}

DeviceFileResult AFCDirectoryAccess::copyLocalFileWithCoverWrite(const QString &localPath, const QString &devicePath)
{
    return rememberCopy(roles_->copies.copyLocalFileWithCoverWrite(localPath, devicePath));
}

// Source and target are on the same device, so this access's own verbs serve as the reading side.
// An existing target is not to be replaced, and the copy is announced.
DeviceFileResult AFCDirectoryAccess::copyFile(const QString &sourcePath, const QString &targetPath)
{
    return rememberCopy(
        roles_->copies.copyDeviceToDevice(roles_->verbs, sourcePath, targetPath, false, AFCCopyEngine::Notify::Yes));
}

// Called on the receiving access: data is read through sourcAFCDir and written here. A failure is
// remembered on this object even when reading caused it, and sourcAFCDir must outlive the call.
DeviceFileResult AFCDirectoryAccess::copyFile(const QString &sourcePath, AFCDirectoryAccess &sourcAFCDir,
                                              const QString &targetPath)
{
    return rememberCopy(roles_->copies.copyDeviceToDevice(sourcAFCDir.roles_->verbs, sourcePath, targetPath, false,
                                                          AFCCopyEngine::Notify::Yes));
}

// Differs from copyFile() in two arguments: the target may be replaced, and no notifications are
// sent.
DeviceFileResult AFCDirectoryAccess::copyDeviceFileWithCoverWrite(const QString &sourcePath, const QString &targetPath)
{
    return rememberCopy(
        roles_->copies.copyDeviceToDevice(roles_->verbs, sourcePath, targetPath, true, AFCCopyEngine::Notify::No));
}

DeviceFileResult AFCDirectoryAccess::recursiveCopyRemoteFile(const QString &deviceFolder, const QString &localFolder)
{
    return rememberCopy(roles_->copies.recursiveCopyRemoteFile(deviceFolder, localFolder));
}

DeviceFileResult AFCDirectoryAccess::recursiveCopyFile(const QString &sourceFolder, const QString &targetFolder)
{
    return rememberCopy(roles_->copies.copyFolderOnDevice(roles_->verbs, sourceFolder, targetFolder, false));
}

DeviceFileResult AFCDirectoryAccess::recursiveCopyFile(const QString &sourceFolder, AFCDirectoryAccess &sourcAFCDir,
                                                       const QString &targetFolder)
{
    return rememberCopy(roles_->copies.copyFolderOnDevice(sourcAFCDir.roles_->verbs, sourceFolder, targetFolder, false));
}

DeviceFileResult AFCDirectoryAccess::copyDeviceFolderWithCoverWrite(const QString &sourceFolder,
                                                                    const QString &targetFolder)
{
    return rememberCopy(roles_->copies.copyFolderOnDevice(roles_->verbs, sourceFolder, targetFolder, true));
}

DeviceFileResult AFCDirectoryAccess::recursiveCopyLocalFile(const QString &localFolder, const QString &deviceFolder)
{
    return rememberCopy(roles_->copies.recursiveCopyLocalFile(localFolder, deviceFolder));
}

// The third parameter picks this overload, where the target is a folder; with two arguments the
// second is the path of the file itself.
DeviceFileResult AFCDirectoryAccess::copyLocalFile(const QString &localPath, const QString &deviceFolder,
                                                   qint64 *transLength)
{
    return rememberCopy(roles_->copies.copyLocalFile(localPath, deviceFolder, transLength));
}

// ---------------------------------------------------------------- zip export and folder walk

DeviceFileResult AFCDirectoryAccess::exportZipFile(const QString &zipPath, const QString &remoteFilePath)
{
    // Uses remember(), not rememberCopy(), so a successful export leaves an earlier error text
    // standing.
    return remember(roles_->zip.exportZipFile(zipPath, remoteFilePath));
}

bool AFCDirectoryAccess::queryAllItemInDirectory(const QString &path, const FolderWalkOptions &options)
{
    return remember(roles_->walk.walk(path, options)).ok();
}
