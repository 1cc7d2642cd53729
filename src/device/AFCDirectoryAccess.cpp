#include "AFCDirectoryAccess.h"

#include "AMDevice.h"
#include "DeviceLog.h"
#include "DeviceNotifications.h"
#include "DevicePathName.h"
#include "MyHelper.h"
#include "NotificationCenter.h"
#include "ScanCondition.h"
#include "ScanStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>

#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kInputPathIsNil = QStringLiteral("Input path is nil");
const QString kNotOpen = QStringLiteral("Connection is not open");
const QString kWontOverwrite = QStringLiteral("Won't overwrite existing file");
const QString kCantOpenInput = QStringLiteral("Can't open input file");
const QString kCantOpenOutput = QStringLiteral("Can't open output file");

const QString &kBegin = DeviceNotification::AFCFileCopyBegin;
const QString &kProgress = DeviceNotification::AFCFileCopyProgress;
const QString &kDone = DeviceNotification::AFCFileCopyDone;

bool isAllDigits(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString lastComponent(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

QString standardized(const QString &path)
{
    const QString p = QDir::cleanPath(path);
    return p.isEmpty() ? QStringLiteral("/") : p;
}

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name) : QString(folder + QLatin1Char('/') + name);
}

QString parentOf(const QString &path)
{
    const QString p = standardized(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

// A name beside the target for the bytes in transit; renamed into place at the end.
QString temporaryNameFor(const QString &devicePath)
{
    const QString name = DevicePathName::transferTemporaryName(lastComponent(devicePath));
    const QString folder = parentOf(devicePath);
    return folder.isEmpty() ? name : joined(folder, name);
}

// Uploads cut before their temporary file could be removed (the device went away), per device:
// removed the next time the device is connected, also after a restart of the program. The
// record is one file per device in the application folder, a device path per line.
struct CutUploads {
    std::mutex mutex;

    static CutUploads &instance()
    {
        static CutUploads uploads;
        return uploads;
    }
    static QString recordFile(const QString &deviceKey)
    {
        const std::optional<QString> name = MyHelper::safePathComponent(deviceKey);
        if (!name)
            return {};
        return MyHelper::getAppSupportPath() + QStringLiteral("/CutUploads/") + *name;
    }
    static QStringList read(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList paths;
        // A record is small; anything beyond a sane size is not ours.
        for (const QByteArray &line : f.read(1 << 20).split('\n'))
            if (!line.isEmpty())
                paths << QString::fromUtf8(line);
        return paths;
    }
    void note(const QString &deviceKey, const QString &path)
    {
        const QString file = recordFile(deviceKey);
        if (file.isEmpty())
            return;
        std::lock_guard lock(mutex);
        QStringList paths = read(file);
        if (paths.contains(path))
            return;
        paths << path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(paths.join(QLatin1Char('\n')).toUtf8()) < 0 || !out.commit())
            qCWarning(lcDevice) << "could not note the leftover" << path << "in" << file;
    }
    QStringList take(const QString &deviceKey)
    {
        const QString file = recordFile(deviceKey);
        if (file.isEmpty())
            return {};
        std::lock_guard lock(mutex);
        const QStringList paths = read(file);
        QFile::remove(file);
        return paths;
    }
};

// The listing's entries without this program's files in transit.
bool listed(const QString &name, const QString &folder)
{
    return DevicePathName::check(name, folder) == DevicePathName::Verdict::Use
           && !DevicePathName::isTransferTemporary(name);
}

qint64 sizeOf(const std::optional<QVariantMap> &info)
{
    return info ? info->value(QStringLiteral("st_size")).toLongLong() : 0;
}

} // namespace

// ---------------------------------------------------------------- copy ends

class AFCCopySource {
public:
    virtual ~AFCCopySource() = default;
    // -1 on failure (error() says why), 0 at the end.
    virtual qint64 read(char *data, qint64 max) = 0;
    virtual QString error() const = 0;
    virtual AFCStatus status() const { return AFCStatus::ReadFailed; }
    qint64 size = -1;   // expected bytes, -1 when not known
};

class AFCCopyTarget {
public:
    virtual ~AFCCopyTarget() = default;
    virtual bool write(const char *data, qint64 size) = 0;
    // Makes the written bytes the target; false when that failed.
    virtual bool commit(qint64 total) = 0;
    // Removes whatever was written.
    virtual void discard() = 0;
    virtual QString error() const = 0;
    virtual AFCStatus status() const { return AFCStatus::WriteFailed; }
};

namespace {

class DeviceFileSource final : public AFCCopySource {
public:
    explicit DeviceFileSource(AFCFileReference file) : file_(std::move(file)) {}
    qint64 read(char *data, qint64 max) override { return file_.readN(max, data); }
    QString error() const override { return file_.lasterror(); }
    AFCStatus status() const override { return file_.lastStatus(); }

private:
    AFCFileReference file_;
};

class LocalFileSource final : public AFCCopySource {
public:
    explicit LocalFileSource(const QString &path) : file_(path) {}
    bool open()
    {
        if (!file_.open(QIODevice::ReadOnly))
            return false;
        size = file_.size();
        return true;
    }
    qint64 read(char *data, qint64 max) override { return file_.read(data, max); }
    QString error() const override { return QStringLiteral("Can't read input file: %1").arg(file_.errorString()); }

private:
    QFile file_;
};

class BufferSource final : public AFCCopySource {
public:
    explicit BufferSource(const QByteArray &data) : data_(data) { size = data.size(); }
    qint64 read(char *data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, data_.size() - pos_);
        std::copy_n(data_.constData() + pos_, n, data);
        pos_ += n;
        return n;
    }
    QString error() const override { return QString(); }

private:
    QByteArray data_;
    qint64 pos_ = 0;
};

// Writes to a hidden temporary file beside the target and renames it into place once every
// byte is in, so nobody ever sees half a file under the target's name. Unlike QSaveFile it does
// not flush each file to disk: copies from a device leave the device's original untouched, and a
// flush per photo halves the throughput of a large export.
class LocalFileTarget final : public AFCCopyTarget {
public:
    explicit LocalFileTarget(const QString &path) : path_(path) {}
    ~LocalFileTarget() override { discard(); }
    bool open()
    {
        const QFileInfo target(path_);
        temp_.setFileTemplate(target.dir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX.partial")));
        if (temp_.open())
            return true;
        error_ = QStringLiteral("Can't write output file: %1").arg(temp_.errorString());
        return false;
    }
    bool write(const char *data, qint64 size) override
    {
        if (temp_.write(data, size) == size)
            return true;
        error_ = QStringLiteral("Can't write output file: %1").arg(temp_.errorString());
        return false;
    }
    bool commit(qint64) override
    {
        temp_.close();
        if (temp_.error() != QFileDevice::NoError) {
            error_ = QStringLiteral("Can't write output file: %1").arg(temp_.errorString());
            return false;
        }
        // The temporary file is private to us; the export is an ordinary file.
        temp_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Never over a file that appeared meanwhile (another run exporting into the same folder).
        QString why;
        bool exists = false;
        if (!MyHelper::moveIntoPlace(temp_.fileName(), path_, &why, &exists)) {
            status_ = exists ? AFCStatus::Exists : AFCStatus::WriteFailed;
            error_ = exists ? kWontOverwrite : QStringLiteral("Can't write output file: %1").arg(why);
            return false;
        }
        temp_.setAutoRemove(false);
        committed_ = true;
        return true;
    }
    void discard() override
    {
        if (committed_)
            return;
        temp_.close();
        temp_.remove();
    }
    QString error() const override { return error_; }
    AFCStatus status() const override { return status_; }

private:
    QString path_;
    QTemporaryFile temp_;
    QString error_;
    AFCStatus status_ = AFCStatus::WriteFailed;
    bool committed_ = false;
};

} // namespace

// Writes to a temporary name beside the target; on commit checks the size the
// device reports and renames into place.
class DeviceFileTarget final : public AFCCopyTarget {
public:
    DeviceFileTarget(std::shared_ptr<AFCConnection> connection, QString target, bool replace, QString deviceKey)
        : connection_(std::move(connection)), target_(std::move(target)),
          temp_(temporaryNameFor(target_)), replace_(replace), deviceKey_(std::move(deviceKey))
    {
    }
    ~DeviceFileTarget() override
    {
        if (!committed_)
            discard();
    }
    bool open()
    {
        AFCResult<AFCFileRef> r = connection_->AFCFileRefOpen(temp_, AFCFileMode::WriteTruncate);
        if (!r) {
            status_ = r.status;
            error_ = QStringLiteral("AFCFileRefOpen failed: Return code = 0x%1 (%2)")
                         .arg(QString::number(r.code, 16).toUpper().rightJustified(4, QLatin1Char('0')), target_);
            return false;
        }
        file_ = AFCFileReference(std::move(r.value));
        opened_ = true;
        return true;
    }
    bool write(const char *data, qint64 size) override
    {
        if (file_.writeN(size, data))
            return true;
        status_ = file_.lastStatus();
        error_ = file_.lasterror();
        return false;
    }
    bool commit(qint64 total) override
    {
        if (!file_.closeFile()) {
            status_ = file_.lastStatus();
            error_ = file_.lasterror();
            return false;
        }
        // The device must hold exactly what was sent before it replaces anything.
        const AFCResult<AFCKeyValues> info = connection_->AFCFileInfoOpen(temp_);
        qint64 onDevice = -1;
        if (info)
            for (const auto &kv : info.value)
                if (kv.first == QLatin1String("st_size"))
                    onDevice = kv.second.toLongLong();
        if (onDevice != total) {
            status_ = info ? AFCStatus::WriteFailed : info.status;
            error_ = QStringLiteral("Verification failed: %1 holds %2 of %3 bytes").arg(temp_).arg(onDevice).arg(total);
            return false;
        }
        if (!replace_ && connection_->AFCFileInfoOpen(target_).ok()) {
            status_ = AFCStatus::Exists;
            error_ = kWontOverwrite;
            return false;
        }
        AFCResult<void> r = connection_->AFCRenamePath(temp_, target_);
        if (!r && replace_ && r.status != AFCStatus::ConnectionLost) {
            // A service that does not rename over an existing file: remove it first.
            (void)connection_->AFCRemovePath(target_);
            r = connection_->AFCRenamePath(temp_, target_);
        }
        if (!r) {
            status_ = r.status;
            error_ = QStringLiteral("AFCRenamePath failed: Return code = 0x%1 (%2)")
                         .arg(QString::number(r.code, 16).toUpper().rightJustified(4, QLatin1Char('0')), target_);
            return false;
        }
        committed_ = true;
        return true;
    }
    void discard() override
    {
        if (!opened_ || committed_)
            return;
        opened_ = false;
        if (file_.isOpen())
            (void)file_.closeFile();
        const AFCResult<void> r = connection_->AFCRemovePath(temp_);
        if (!r && r.status != AFCStatus::NotFound) {
            qCWarning(lcDevice) << "could not remove the partial file" << temp_ << "code" << r.code
                                << "(the target" << target_ << "was not touched)";
            if (!deviceKey_.isEmpty())
                CutUploads::instance().note(deviceKey_, temp_);
        }
    }
    QString error() const override { return error_; }
    AFCStatus status() const override { return status_; }

private:
    std::shared_ptr<AFCConnection> connection_;
    QString target_;
    QString temp_;
    bool replace_ = false;
    QString deviceKey_;
    bool opened_ = false;
    bool committed_ = false;
    AFCFileReference file_;
    AFCStatus status_ = AFCStatus::WriteFailed;
    QString error_;
};

// ---------------------------------------------------------------- connection

AFCDirectoryAccess::AFCDirectoryAccess(std::shared_ptr<AFCConnection> connection)
    : connection_(std::move(connection))
{
}

AFCDirectoryAccess::~AFCDirectoryAccess()
{
    close();
}

void AFCDirectoryAccess::setNotificationCenter(NotificationCenter *center)
{
    center_ = center;
}

void AFCDirectoryAccess::setDeviceKey(const QString &key)
{
    std::lock_guard lock(mutex_);
    deviceKey_ = key;
}

QString AFCDirectoryAccess::deviceKey() const
{
    std::lock_guard lock(mutex_);
    return deviceKey_;
}

int AFCDirectoryAccess::removeCutUploads()
{
    const QString key = deviceKey();
    const auto c = connection();
    if (key.isEmpty() || !c)
        return 0;
    const QStringList paths = CutUploads::instance().take(key);
    int removed = 0;
    for (const QString &path : std::as_const(paths)) {
        if (!DevicePathName::isTransferTemporary(lastComponent(path)))
            continue;
        const AFCResult<void> r = c->AFCRemovePath(path);
        if (r || r.status == AFCStatus::NotFound) {
            ++removed;
        } else {
            qCWarning(lcDevice) << "could not remove the leftover" << path << "code" << r.code;
            CutUploads::instance().note(key, path);   // tried again next time
        }
    }
    return removed;
}

bool AFCDirectoryAccess::hasStoppedAnswering() const
{
    const std::shared_ptr<AFCConnection> c = connection();
    return c && c->responsiveness() && c->responsiveness()->isUnresponsive();
}

bool AFCDirectoryAccess::hasLeft() const
{
    const QString key = deviceKey();
    return !key.isEmpty() && !AMDeviceIsAttached(AMDeviceRef(key));
}

std::shared_ptr<AFCConnection> AFCDirectoryAccess::connection() const
{
    std::lock_guard lock(mutex_);
    return connection_;
}

std::shared_ptr<AFCConnection> AFCDirectoryAccess::queryConnection(const QString &path)
{
    if (path.isEmpty()) {
        setLastError(kInputPathIsNil);
        return nullptr;
    }
    auto c = connection();
    if (!c)
        setLastError(kNotOpen);
    return c;
}

bool AFCDirectoryAccess::ensureConnectionIsOpen()
{
    if (connection())
        return true;
    setLastError(kNotOpen);
    return false;
}

void AFCDirectoryAccess::close()
{
    std::shared_ptr<AFCConnection> c;
    {
        std::lock_guard lock(mutex_);
        c = std::move(connection_);
        connection_.reset();
    }
    if (c)
        qCDebug(lcDevice) << "disconnecting";
}

QString AFCDirectoryAccess::lasterror() const
{
    std::lock_guard lock(mutex_);
    return lasterror_;
}

void AFCDirectoryAccess::setLastError(const QString &text)
{
    std::lock_guard lock(mutex_);
    lasterror_ = text;
}

AFCStatus AFCDirectoryAccess::lastStatus() const
{
    std::lock_guard lock(mutex_);
    return lastStatus_;
}

DeviceFileResult AFCDirectoryAccess::fail(AFCStatus status, const QString &text)
{
    {
        std::lock_guard lock(mutex_);
        lastStatus_ = status;
    }
    setLastError(text);
    return DeviceFileResult::failure(status, text);
}

DeviceFileResult AFCDirectoryAccess::checkStatus(const AFCResult<void> &r, const char *call, const QString &path)
{
    if (r)
        return DeviceFileResult::success();
    QString text = QStringLiteral("%1 failed: Return code = 0x%2")
                       .arg(QLatin1String(call))
                       .arg(QString::number(r.code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    if (r.status == AFCStatus::TimedOut)
        text = QStringLiteral("The device stopped answering (%1)").arg(text);
    qCDebug(lcDevice) << text << path;
    return fail(r.status, text);
}

uint32_t AFCDirectoryAccess::fileTypeFromIfmt(const QString &ifmt)
{
    if (ifmt == QLatin1String("S_IFREG"))
        return AMFileEntity::File;
    if (ifmt == QLatin1String("S_IFDIR"))
        return AMFileEntity::Folder;
    if (ifmt == QLatin1String("S_IFCHR"))
        return AMFileEntity::CharDevice;
    if (ifmt == QLatin1String("S_IFBLK"))
        return AMFileEntity::BlockDevice;
    if (ifmt == QLatin1String("S_IFLNK"))
        return AMFileEntity::SymbolicLink;
    return AMFileEntity::Other;
}

std::shared_ptr<AFCConnection> AFCDirectoryAccess::openServiceConnection(AMDevice &device, const QString &serviceName)
{
    AMServiceRef service = device.startService(serviceName);
    if (!service) {
        qCWarning(lcDevice).noquote() << "starting" << serviceName << "on" << device.udid()
                                      << "failed:" << service.result().errorText();
        return nullptr;
    }
    AFCResult<std::shared_ptr<AFCConnection>> r = AFCConnection::AFCConnectionOpen(std::move(service));
    if (!r) {
        qCWarning(lcDevice).noquote() << QStringLiteral("AFCConnectionOpen failed: %1").arg(r.code) << serviceName;
        return nullptr;
    }
    return r.value;
}

// ---------------------------------------------------------------- information

QVariantMap AFCDirectoryAccess::fileInfoFrom(const AFCKeyValues &pairs)
{
    QVariantMap info;
    for (const auto &[key, value] : pairs) {
        if (key == QLatin1String("st_birthtime") || key == QLatin1String("st_mtime")) {
            // The service gives nanoseconds since 1970.
            const qint64 seconds = value.toLongLong() / 1000000000LL;
            info.insert(key, QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
        } else if (isAllDigits(value)) {
            info.insert(key, value.isEmpty() ? 0LL : value.toLongLong());
        } else {
            info.insert(key, value);
        }
    }
    return info;
}

std::optional<QVariantMap> AFCDirectoryAccess::getFileInfo(const QString &path)
{
    const auto c = queryConnection(path);
    if (!c)
        return std::nullopt;
    const AFCResult<AFCKeyValues> r = c->AFCFileInfoOpen(path);
    if (!r) {
        (void)checkStatus(AFCResult<void>::failure(r.status, r.code), "AFCFileInfoOpen", path);
        return std::nullopt;
    }
    QVariantMap info = fileInfoFrom(r.value);
    info.insert(QStringLiteral("path"), path);
    return info;
}

bool AFCDirectoryAccess::fileExistsAtPath(const QString &path)
{
    const auto c = queryConnection(path);
    if (!c)
        return false;
    return c->AFCFileInfoOpen(path).ok();
}

std::optional<QVariantMap> AFCDirectoryAccess::deviceInfo()
{
    const auto c = connection();
    if (!c) {
        setLastError(kNotOpen);
        return std::nullopt;
    }
    const AFCResult<AFCKeyValues> r = c->AFCDeviceInfoOpen();
    if (!r) {
        (void)checkStatus(AFCResult<void>::failure(r.status, r.code), "AFCDeviceInfoOpen", QStringLiteral("/"));
        return std::nullopt;
    }
    return fileInfoFrom(r.value);
}

AFCStatus AFCDirectoryAccess::listOneLevel(const QString &path, QStringList *paths)
{
    const auto c = connection();
    if (!c) {
        setLastError(kNotOpen);
        return AFCStatus::ConnectionLost;
    }
    const AFCResult<QStringList> r = c->AFCDirectoryOpen(path);
    if (r.status == AFCStatus::NotADirectory) {
        paths->append(path);
        return r.status;
    }
    if (!r) {
        (void)checkStatus(AFCResult<void>::failure(r.status, r.code), "AFCDirectoryOpen", path);
        return r.status;
    }
    for (const QString &name : r.value) {
        if (listed(name, path))
            paths->append(QStringLiteral("%1/%2").arg(path, name));
    }
    return AFCStatus::Success;
}

std::optional<QStringList> AFCDirectoryAccess::directoryContents(const QString &path)
{
    const auto c = queryConnection(path);
    if (!c)
        return std::nullopt;
    const AFCResult<QStringList> r = c->AFCDirectoryOpen(path);
    if (!r) {
        (void)checkStatus(AFCResult<void>::failure(r.status, r.code), "AFCDirectoryOpen", path);
        return std::nullopt;
    }
    QStringList names;
    for (const QString &name : r.value)
        if (listed(name, path))
            names.append(name);
    return names;
}

std::optional<QList<AMFileEntity>> AFCDirectoryAccess::entitiesFor(const QStringList &paths, const QString &skipFolder,
                                                                   bool withName)
{
    const QString skip = skipFolder.isEmpty() ? QString() : standardized(skipFolder);
    QList<AMFileEntity> entities;
    for (const QString &p : paths) {
        const std::optional<QVariantMap> info = getFileInfo(p);
        // An entry whose information cannot be read (gone meanwhile, or unreadable)
        // is left out rather than listed as an empty file of unknown kind.
        if (!info || info->isEmpty()) {
            qCDebug(lcDevice) << "no file information for" << p << "- left out of the listing";
            continue;
        }
        AMFileEntity e;
        e.FilePath = p;
        if (withName)
            e.Name = lastComponent(p);
        e.FileSize = info->value(QStringLiteral("st_size")).toLongLong();
        e.FileType = fileTypeFromIfmt(info->value(QStringLiteral("st_ifmt")).toString());
        if (!skip.isEmpty() && e.FileType == AMFileEntity::Folder && standardized(p) == skip)
            continue;
        entities.append(e);
    }
    return entities;
}

std::optional<QList<AMFileEntity>> AFCDirectoryAccess::getItemInDirectory(const QString &path)
{
    return oneLevelEntities(path, QString());
}

std::optional<QList<AMFileEntity>> AFCDirectoryAccess::getItemInDirWithoutRootDir(const QString &path)
{
    return oneLevelEntities(path, path);
}

std::optional<QList<AMFileEntity>> AFCDirectoryAccess::oneLevelEntities(const QString &path, const QString &skipFolder)
{
    if (!queryConnection(path))
        return std::nullopt;
    QStringList paths;
    (void)listOneLevel(path, &paths);
    if (paths.isEmpty())
        return std::nullopt;
    auto entities = entitiesFor(paths, skipFolder, true);
    if (entities && entities->isEmpty())
        return std::nullopt;
    return entities;
}

bool AFCDirectoryAccess::walkTree(const QString &path, QStringList *paths)
{
    const auto c = connection();
    if (!c) {
        setLastError(kNotOpen);
        return false;
    }
    const AFCResult<QStringList> r = c->AFCDirectoryOpen(path);
    if (r.status == AFCStatus::NotADirectory) {
        paths->append(path);
        return true;
    }
    if (!r) {
        (void)checkStatus(AFCResult<void>::failure(r.status, r.code), "AFCDirectoryOpen", path);
        return false;
    }
    paths->append(path + QLatin1Char('/'));
    for (const QString &name : r.value) {
        if (!listed(name, path))
            continue;
        if (!walkTree(QStringLiteral("%1/%2").arg(path, name), paths))
            return false;
    }
    return true;
}

std::optional<QList<AMFileEntity>> AFCDirectoryAccess::recursiveDirectoryContents(const QString &path)
{
    return treeEntities(path, true);
}

std::optional<QList<AMFileEntity>> AFCDirectoryAccess::recursiveDirectoryContentsDics(const QString &path)
{
    return treeEntities(path, false);
}

std::optional<QList<AMFileEntity>> AFCDirectoryAccess::treeEntities(const QString &path, bool withName)
{
    if (!queryConnection(path))
        return std::nullopt;
    QStringList paths;
    if (!walkTree(path, &paths))
        return std::nullopt;
    std::sort(paths.begin(), paths.end());
    return entitiesFor(paths, path, withName);
}

qint64 AFCDirectoryAccess::getFolderSize(const QString &path)
{
    if (path.isEmpty()) {
        setLastError(kInputPathIsNil);
        return 0;
    }
    const std::optional<QVariantMap> info = getFileInfo(path);
    if (!info || info->isEmpty())
        return 0;
    if (fileTypeFromIfmt(info->value(QStringLiteral("st_ifmt")).toString()) != AMFileEntity::Folder)
        return info->value(QStringLiteral("st_size")).toLongLong();
    QStringList paths;
    (void)walkTree(path, &paths);   // a folder that fails to open ends the sum where it is
    qint64 total = 0;
    for (const QString &p : paths)
        if (!p.endsWith(QLatin1Char('/')))
            total = MyHelper::saturatingAdd(total, sizeOf(getFileInfo(p)));
    return total;
}

// ---------------------------------------------------------------- changes

DeviceFileResult AFCDirectoryAccess::mkdir(const QString &path)
{
    if (path.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    const auto c = connection();
    if (!c)
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    return checkStatus(c->AFCDirectoryCreate(path), "AFCDirectoryCreate", path);
}

DeviceFileResult AFCDirectoryAccess::unlink(const QString &path)
{
    if (path.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    const auto c = connection();
    if (!c)
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    return checkStatus(c->AFCRemovePath(path), "AFCRemovePath", path);
}

DeviceFileResult AFCDirectoryAccess::removeTree(const QString &path, bool keepTop, bool stopAtFirstFailure)
{
    const auto c = connection();
    if (!c)
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    // Only a folder is listed: the device lists a link to a folder as that folder, and what
    // lies there is not ours to remove. A link goes as a link.
    const AFCResult<AFCKeyValues> info = c->AFCFileInfoOpen(path);
    if (info && fileTypeFromIfmt(fileInfoFrom(info.value).value(QStringLiteral("st_ifmt")).toString()) != AMFileEntity::Folder)
        return keepTop ? DeviceFileResult::success() : unlink(path);
    const AFCResult<QStringList> r = c->AFCDirectoryOpen(path);
    if (r.status == AFCStatus::NotADirectory)
        return keepTop ? DeviceFileResult::success() : unlink(path);
    if (!r)
        return checkStatus(AFCResult<void>::failure(r.status, r.code), "AFCDirectoryOpen", path);
    DeviceFileResult first = DeviceFileResult::success();
    for (const QString &name : r.value) {
        const DevicePathName::Verdict verdict = DevicePathName::check(name, path);
        if (verdict == DevicePathName::Verdict::Skip)
            continue;
        if (verdict == DevicePathName::Verdict::Refuse) {
            const DeviceFileResult f =
                fail(AFCStatus::InvalidArgument, QStringLiteral("Refused entry name in %1").arg(path));
            if (first)
                first = f;
            if (stopAtFirstFailure)
                return first;
            continue;
        }
        const DeviceFileResult child = removeTree(QStringLiteral("%1/%2").arg(path, name), false, stopAtFirstFailure);
        if (!child) {
            if (first)
                first = child;
            if (stopAtFirstFailure)
                return first;
        }
    }
    if (!keepTop) {
        const DeviceFileResult top = unlink(path);
        if (!top && first)
            first = top;
    }
    if (!first)
        setLastError(first.error);
    return first;
}

DeviceFileResult AFCDirectoryAccess::unlinkFolder(const QString &path)
{
    if (path.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    // Everything that can go goes; the result says whether all of it went.
    return removeTree(path, false, false);
}

DeviceFileResult AFCDirectoryAccess::unlinkFolder(const QString &path, bool notDelFirstFolder)
{
    if (path.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    if (!getFileInfo(path))
        return fail(AFCStatus::NotFound, lasterror());
    return removeTree(path, notDelFirstFolder, true);
}

DeviceFileResult AFCDirectoryAccess::rename(const QString &oldPath, const QString &newPath)
{
    if (oldPath.isEmpty())
        return fail(AFCStatus::InvalidArgument, QStringLiteral("Old path is nil"));
    if (newPath.isEmpty())
        return fail(AFCStatus::InvalidArgument, QStringLiteral("New path is nil"));
    const auto c = connection();
    if (!c)
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    return checkStatus(c->AFCRenamePath(oldPath, newPath), "AFCRenamePath", oldPath);
}

DeviceFileResult AFCDirectoryAccess::link(const QString &path, const QString &target)
{
    return linkPath(AFCLinkType::Hard, path, target);
}

DeviceFileResult AFCDirectoryAccess::symlink(const QString &path, const QString &target)
{
    return linkPath(AFCLinkType::Symbolic, path, target);
}

DeviceFileResult AFCDirectoryAccess::linkPath(AFCLinkType type, const QString &path, const QString &target)
{
    if (path.isEmpty())
        return fail(AFCStatus::InvalidArgument, QStringLiteral("Path is nil"));
    if (target.isEmpty())
        return fail(AFCStatus::InvalidArgument, QStringLiteral("Target is nil"));
    const auto c = connection();
    if (!c)
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    return checkStatus(c->AFCLinkPath(type, target, path), "AFCLinkPath", path);
}

DeviceFileResult AFCDirectoryAccess::setmodtime(const QString &path, const QDateTime &date)
{
    if (path.isEmpty())
        return fail(AFCStatus::InvalidArgument, QStringLiteral("Path is nil"));
    if (!date.isValid())
        return fail(AFCStatus::InvalidArgument, QStringLiteral("timestamp is nil"));
    const auto c = connection();
    if (!c)
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    const auto ns = static_cast<uint64_t>(std::max<qint64>(date.toSecsSinceEpoch(), 0)) * 1000000000ULL;
    const AFCResult<void> r = c->AFCSetModTime(path, ns);
    if (r)
        return DeviceFileResult::success();
    return fail(r.status, QStringLiteral("Error %1 occurred, no message").arg(r.code));
}

// ---------------------------------------------------------------- open files

std::optional<AFCFileReference> AFCDirectoryAccess::open(const QString &path, AFCFileMode mode)
{
    const auto c = queryConnection(path);
    if (!c)
        return std::nullopt;
    AFCResult<AFCFileRef> r = c->AFCFileRefOpen(path, mode);
    if (!r) {
        (void)checkStatus(AFCResult<void>::failure(r.status, r.code), "AFCFileRefOpen", path);
        return std::nullopt;
    }
    return AFCFileReference(std::move(r.value));
}

std::optional<AFCFileReference> AFCDirectoryAccess::openForRead(const QString &path)
{
    return open(path, AFCFileMode::Read);
}

std::optional<AFCFileReference> AFCDirectoryAccess::openForWrite(const QString &path)
{
    return open(path, AFCFileMode::WriteTruncate);
}

std::optional<AFCFileReference> AFCDirectoryAccess::openForReadWrite(const QString &path)
{
    return open(path, AFCFileMode::ReadWrite);
}

// ---------------------------------------------------------------- copies

DeviceFileResult AFCDirectoryAccess::runCopy(AFCCopySource &source, AFCCopyTarget &target, Notify notify,
                                             const QVariant &object)
{
    NotificationCenter &nc = center_ ? *center_ : NotificationCenter::defaultCenter();
    QVariantMap info = object.toMap();   // "Source" and "Target" when given
    const QVariant sender = QVariant::fromValue(static_cast<void *>(this));
    info.insert(DeviceNotification::FileSize, source.size < 0 ? 0LL : source.size);
    info.insert(DeviceNotification::CurCopiedSize, 0);
    info.insert(DeviceNotification::TotalCopiedSize, 0LL);
    info.insert(DeviceNotification::CurState, kBegin);
    if (notify == Notify::Yes)
        nc.postNotification(kBegin, sender, info);

    QByteArray buffer(static_cast<qsizetype>(kCopyChunkSize), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0) {
            target.discard();
            return fail(source.status() == AFCStatus::Success ? AFCStatus::ReadFailed : source.status(),
                        QStringLiteral("Read failed after %1 bytes: %2").arg(total).arg(source.error()));
        }
        if (n == 0)
            break;
        // A device file that goes on past the size it announced is not copied on: whatever
        // it sends would go to the computer's disk without limit.
        if (source.size >= 0 && n > source.size - total) {
            target.discard();
            return fail(AFCStatus::ReadFailed, QStringLiteral("Read failed: the file sent more than its %1 bytes")
                                                   .arg(source.size));
        }
        if (!target.write(buffer.constData(), n)) {
            target.discard();
            return fail(target.status(),
                        QStringLiteral("Write failed after %1 bytes: %2").arg(total).arg(target.error()));
        }
        total += n;
        if (notify == Notify::Yes) {
            info.insert(DeviceNotification::CurCopiedSize, static_cast<int>(n));
            info.insert(DeviceNotification::TotalCopiedSize, total);
            info.insert(DeviceNotification::CurState, kProgress);
            nc.postNotification(kProgress, sender, info);
        }
    }
    if (source.size >= 0 && total != source.size) {
        target.discard();
        return fail(AFCStatus::ReadFailed,
                    QStringLiteral("Short read: %1 of %2 bytes").arg(total).arg(source.size));
    }
    if (!target.commit(total)) {
        target.discard();
        return fail(target.status(), target.error());
    }
    setLastError(QString());
    if (notify == Notify::Yes) {
        info.insert(DeviceNotification::CurCopiedSize, 0);
        info.insert(DeviceNotification::TotalCopiedSize, total);
        info.insert(DeviceNotification::CurState, kDone);
        nc.postNotification(kDone, sender, info);
    }
    return DeviceFileResult::success();
}

namespace {
QVariantMap ends(const QString &source, const QString &target)
{
    return {{DeviceNotification::Source, source}, {DeviceNotification::Target, target}};
}
} // namespace

DeviceFileResult AFCDirectoryAccess::copyRemoteFile(const QString &devicePath, const QString &localPath)
{
    if (devicePath.isEmpty() || localPath.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    if (!ensureConnectionIsOpen())
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    if (QFileInfo::exists(localPath))
        return fail(AFCStatus::Exists, kWontOverwrite);
    // The size the device announces bounds what is read: no size, no copy.
    const std::optional<QVariantMap> info = getFileInfo(devicePath);
    if (!info)
        return fail(AFCStatus::NotFound, lasterror());
    std::optional<AFCFileReference> file = openForRead(devicePath);
    if (!file)
        return fail(AFCStatus::NotFound, lasterror());
    DeviceFileSource source(std::move(*file));
    source.size = sizeOf(info);
    LocalFileTarget target(localPath);
    if (!target.open())
        return fail(AFCStatus::WriteFailed, kCantOpenOutput);
    return runCopy(source, target, Notify::Yes, ends(devicePath, localPath));
}

DeviceFileResult AFCDirectoryAccess::copyToDevice(AFCCopySource &source, const QString &devicePath, bool replace,
                                                  Notify notify)
{
    const auto c = connection();
    if (!c)
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    DeviceFileTarget target(c, devicePath, replace, deviceKey());
    if (!target.open())
        return fail(target.status(), target.error());
    return runCopy(source, target, notify, notify == Notify::Yes ? QVariant(ends(QString(), devicePath)) : QVariant());
}

DeviceFileResult AFCDirectoryAccess::copyLocalFile(const QString &localPath, const QString &devicePath)
{
    if (localPath.isEmpty() || devicePath.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    if (!ensureConnectionIsOpen())
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    if (fileExistsAtPath(devicePath))
        return fail(AFCStatus::Exists, kWontOverwrite);
    LocalFileSource source(localPath);
    if (!source.open())
        return fail(AFCStatus::NotFound, kCantOpenInput);
    const auto c = connection();
    DeviceFileTarget target(c, devicePath, false, deviceKey());
    if (!target.open())
        return fail(target.status(), target.error());
    return runCopy(source, target, Notify::Yes, ends(localPath, devicePath));
}

DeviceFileResult AFCDirectoryAccess::copyDataToFile(const QByteArray &data, const QString &devicePath)
{
    if (devicePath.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    if (data.isNull())
        return fail(AFCStatus::InvalidArgument, QStringLiteral("NSData is empty"));
    if (!ensureConnectionIsOpen())
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    if (fileExistsAtPath(devicePath))
        return fail(AFCStatus::Exists, kWontOverwrite);
    BufferSource source(data);
    return copyToDevice(source, devicePath, false, Notify::No);
}

DeviceFileResult AFCDirectoryAccess::copyLocalFileWithCoverWrite(const QString &localPath, const QString &devicePath)
{
    if (localPath.isEmpty() || devicePath.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    if (!ensureConnectionIsOpen())
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    LocalFileSource source(localPath);
    if (!source.open())
        return fail(AFCStatus::NotFound, kCantOpenInput);
    return copyToDevice(source, devicePath, true, Notify::No);
}

DeviceFileResult AFCDirectoryAccess::copyDeviceToDevice(AFCDirectoryAccess &from, const QString &sourcePath,
                                                        const QString &targetPath, bool replace, Notify notify)
{
    if (sourcePath.isEmpty() || targetPath.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    if (!ensureConnectionIsOpen() || !from.ensureConnectionIsOpen())
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    if (!replace && fileExistsAtPath(targetPath))
        return fail(AFCStatus::Exists, kWontOverwrite);
    const std::optional<QVariantMap> info = from.getFileInfo(sourcePath);
    if (!info)
        return fail(AFCStatus::NotFound, replace ? kCantOpenInput : from.lasterror());
    std::optional<AFCFileReference> file = from.openForRead(sourcePath);
    if (!file)
        return fail(AFCStatus::NotFound, replace ? kCantOpenInput : from.lasterror());
    DeviceFileSource source(std::move(*file));
    source.size = sizeOf(info);
    const auto c = connection();
    DeviceFileTarget target(c, targetPath, replace, deviceKey());
    if (!target.open())
        return fail(target.status(), target.error());
    return runCopy(source, target, notify, ends(sourcePath, targetPath));
}

DeviceFileResult AFCDirectoryAccess::copyFile(const QString &sourcePath, const QString &targetPath)
{
    return copyDeviceToDevice(*this, sourcePath, targetPath, false, Notify::Yes);
}

DeviceFileResult AFCDirectoryAccess::copyFile(const QString &sourcePath, AFCDirectoryAccess &sourcAFCDir,
                                              const QString &targetPath)
{
    return copyDeviceToDevice(sourcAFCDir, sourcePath, targetPath, false, Notify::Yes);
}

DeviceFileResult AFCDirectoryAccess::copyDeviceFileWithCoverWrite(const QString &sourcePath, const QString &targetPath)
{
    return copyDeviceToDevice(*this, sourcePath, targetPath, true, Notify::No);
}

// ---------------------------------------------------------------- folder copies

DeviceFileResult AFCDirectoryAccess::recursiveCopyRemoteFile(const QString &deviceFolder, const QString &localFolder)
{
    if (deviceFolder.isEmpty() || localFolder.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    if (!QDir().mkpath(localFolder))
        return fail(AFCStatus::WriteFailed, kCantOpenOutput);
    const auto entries = getItemInDirWithoutRootDir(deviceFolder);
    DeviceFileResult result = DeviceFileResult::success();
    for (const AMFileEntity &e : entries.value_or(QList<AMFileEntity>())) {
        // A device-given name becomes part of a computer path only as one safe component.
        const std::optional<QString> safe = MyHelper::safeChildPath(localFolder, e.Name);
        if (!safe) {
            qCWarning(lcDevice) << "refusing device entry name" << e.Name << "in" << deviceFolder;
            if (result)
                result = fail(AFCStatus::InvalidArgument, QStringLiteral("Refused entry name in %1").arg(deviceFolder));
            continue;
        }
        const QString local = *safe;
        DeviceFileResult r = DeviceFileResult::success();
        if (e.FileType == AMFileEntity::File)
            r = copyRemoteFile(e.FilePath, local);
        else if (e.FileType == AMFileEntity::Folder)
            r = recursiveCopyRemoteFile(e.FilePath, local);
        if (!r && result)
            result = r;
    }
    return result;
}

DeviceFileResult AFCDirectoryAccess::copyFolderOnDevice(AFCDirectoryAccess &from, const QString &sourceFolder,
                                                        const QString &targetFolder, bool replace)
{
    if (sourceFolder.isEmpty() || targetFolder.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    if (!ensureConnectionIsOpen() || !from.ensureConnectionIsOpen())
        return fail(AFCStatus::ConnectionLost, kNotOpen);
    if (!fileExistsAtPath(targetFolder)) {
        const DeviceFileResult made = mkdir(targetFolder);
        if (!made)
            return made;
    }
    const auto entries = from.getItemInDirWithoutRootDir(sourceFolder);
    DeviceFileResult result = DeviceFileResult::success();
    for (const AMFileEntity &e : entries.value_or(QList<AMFileEntity>())) {
        const QString target = joined(targetFolder, e.Name);
        DeviceFileResult r = DeviceFileResult::success();
        if (e.FileType == AMFileEntity::Folder)
            r = copyFolderOnDevice(from, e.FilePath, target, replace);
        else if (e.FileType == AMFileEntity::File)
            r = copyDeviceToDevice(from, e.FilePath, target, replace && fileExistsAtPath(target),
                                   replace ? Notify::No : Notify::Yes);
        if (!r && result)
            result = r;
    }
    return result;
}

DeviceFileResult AFCDirectoryAccess::recursiveCopyFile(const QString &sourceFolder, const QString &targetFolder)
{
    return copyFolderOnDevice(*this, sourceFolder, targetFolder, false);
}

DeviceFileResult AFCDirectoryAccess::recursiveCopyFile(const QString &sourceFolder, AFCDirectoryAccess &sourcAFCDir,
                                                       const QString &targetFolder)
{
    return copyFolderOnDevice(sourcAFCDir, sourceFolder, targetFolder, false);
}

DeviceFileResult AFCDirectoryAccess::copyDeviceFolderWithCoverWrite(const QString &sourceFolder,
                                                                    const QString &targetFolder)
{
    return copyFolderOnDevice(*this, sourceFolder, targetFolder, true);
}

DeviceFileResult AFCDirectoryAccess::recursiveCopyLocalFile(const QString &localFolder, const QString &deviceFolder)
{
    if (localFolder.isEmpty() || deviceFolder.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    DeviceFileResult result = DeviceFileResult::success();
    const QFileInfoList entries =
        QDir(localFolder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &fi : entries) {
        const QString target = joined(deviceFolder, fi.fileName());
        DeviceFileResult r = DeviceFileResult::success();
        if (fi.isDir() && !fi.isSymLink()) {
            if (!fileExistsAtPath(target))
                r = mkdir(target);
            if (r)
                r = recursiveCopyLocalFile(fi.filePath(), target);
        } else if (fi.isFile()) {
            r = copyLocalFileWithCoverWrite(fi.filePath(), target);
        }
        if (!r && result)
            result = r;
    }
    return result;
}

DeviceFileResult AFCDirectoryAccess::copyLocalFile(const QString &localPath, const QString &deviceFolder,
                                                   qint64 *transLength)
{
    if (localPath.isEmpty() || deviceFolder.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    const QFileInfo fi(localPath);
    const QString target = joined(deviceFolder, fi.fileName());
    if (fi.isSymLink()) {
        return symlink(target, fi.symLinkTarget());
    }
    if (fi.isDir()) {
        const DeviceFileResult made = mkdir(target);
        if (!made)
            return made;
        const QFileInfoList entries =
            QDir(localPath).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &child : entries) {
            const DeviceFileResult r = copyLocalFile(child.filePath(), target, transLength);
            if (!r) {
                qCWarning(lcDevice).noquote()
                    << QStringLiteral("failed on %1/%2: %3").arg(localPath, child.fileName(), r.error);
                return r;
            }
        }
        return DeviceFileResult::success();
    }
    const DeviceFileResult r = copyLocalFile(localPath, target);
    if (r && transLength)
        *transLength += fi.size();
    return r;
}

// ---------------------------------------------------------------- zip export

namespace {
struct ZipCloser {
    void operator()(void *zip) const
    {
        if (zip)
            zipClose(static_cast<zipFile>(zip), nullptr);
    }
};
} // namespace

bool AFCDirectoryAccess::zipAddFile(void *zip, const QString &devicePath, const QString &entryName, qint64 &total,
                                 qint64 fileSize)
{
    const std::optional<QVariantMap> info = getFileInfo(devicePath);
    std::optional<AFCFileReference> file = info ? openForRead(devicePath) : std::nullopt;
    if (!file)
        return false;
    const qint64 announced = sizeOf(info);
    qint64 read = 0;
    zip_fileinfo zi{};
    const QDateTime when = QDateTime::currentDateTime().addSecs(-86400);
    zi.tmz_date.tm_sec = static_cast<uInt>(when.time().second());
    zi.tmz_date.tm_min = static_cast<uInt>(when.time().minute());
    zi.tmz_date.tm_hour = static_cast<uInt>(when.time().hour());
    zi.tmz_date.tm_mday = static_cast<uInt>(when.date().day());
    zi.tmz_date.tm_mon = static_cast<uInt>(when.date().month() - 1);
    zi.tmz_date.tm_year = static_cast<uInt>(when.date().year());
    const QByteArray name = entryName.toUtf8();
    if (zipOpenNewFileInZip64(static_cast<zipFile>(zip), name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, 9, 1) != ZIP_OK) {
        setLastError(QStringLiteral("Can't add %1 to the archive").arg(entryName));
        return false;
    }
    NotificationCenter &nc = center_ ? *center_ : NotificationCenter::defaultCenter();
    const QVariant sender = QVariant::fromValue(static_cast<void *>(this));
    QByteArray buffer(static_cast<qsizetype>(kCopyChunkSize), Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const qint64 n = file->readN(buffer.size(), buffer.data());
        if (n < 0) {
            setLastError(file->lasterror());
            ok = false;
            break;
        }
        if (n == 0)
            break;
        read += n;
        if (read > announced) {
            setLastError(QStringLiteral("%1 sent more than its %2 bytes").arg(devicePath).arg(announced));
            ok = false;
            break;
        }
        if (zipWriteInFileInZip(static_cast<zipFile>(zip), buffer.constData(), static_cast<unsigned>(n)) != ZIP_OK) {
            setLastError(QStringLiteral("Can't write to the archive"));
            ok = false;
            break;
        }
        total += n;
        nc.postNotification(kProgress, sender,
                            {{DeviceNotification::FileSize, fileSize},
                             {DeviceNotification::CurCopiedSize, static_cast<int>(n)},
                             {DeviceNotification::TotalCopiedSize, total},
                             {DeviceNotification::CurState, kProgress}});
    }
    if (zipCloseFileInZip(static_cast<zipFile>(zip)) != ZIP_OK)
        ok = false;
    return ok;
}

bool AFCDirectoryAccess::zipAddFolder(void *zip, const QString &folder, const QString &base, qint64 &total,
                                   qint64 folderSize)
{
    const auto entries = getItemInDirWithoutRootDir(folder);
    for (const AMFileEntity &e : entries.value_or(QList<AMFileEntity>())) {
        const QString name = base.isEmpty() ? e.Name : base + QLatin1Char('/') + e.Name;
        const bool ok = e.FileType == AMFileEntity::Folder ? zipAddFolder(zip, e.FilePath, name, total, folderSize)
                                                           : zipAddFile(zip, e.FilePath, name, total, folderSize);
        if (!ok)
            return false;
    }
    return true;
}

DeviceFileResult AFCDirectoryAccess::exportZipFile(const QString &zipPath, const QString &remoteFilePath)
{
    if (zipPath.isEmpty() || remoteFilePath.isEmpty())
        return fail(AFCStatus::InvalidArgument, kInputPathIsNil);
    const std::optional<QVariantMap> info = getFileInfo(remoteFilePath);
    if (!info)
        return fail(AFCStatus::NotFound, lasterror());
    const bool isFolder = info->value(QStringLiteral("st_ifmt")).toString() == QLatin1String("S_IFDIR");

    // Built under a random name created exclusively beside the target (never another run's
    // file) and renamed over the target only when complete.
    const QFileInfo target(zipPath);
    QTemporaryFile reserved(target.dir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX.partial")));
    if (!reserved.open())
        return fail(AFCStatus::WriteFailed, kCantOpenOutput);
    const QString temp = reserved.fileName();
    std::unique_ptr<void, ZipCloser> zip(zipOpen64(QFile::encodeName(temp).constData(), APPEND_STATUS_CREATE));
    if (!zip)
        return fail(AFCStatus::WriteFailed, kCantOpenOutput);

    NotificationCenter &nc = center_ ? *center_ : NotificationCenter::defaultCenter();
    const QVariant sender = QVariant::fromValue(static_cast<void *>(this));
    const qint64 size = isFolder ? getFolderSize(remoteFilePath) : sizeOf(info);
    QVariantMap begin{{DeviceNotification::FileSize, size},
                      {DeviceNotification::CurCopiedSize, 0},
                      {DeviceNotification::TotalCopiedSize, 0LL},
                      {DeviceNotification::CurState, kBegin}};
    nc.postNotification(kBegin, sender, begin);

    qint64 total = 0;
    const bool ok = isFolder ? zipAddFolder(zip.get(), remoteFilePath, QString(), total, size)
                             : zipAddFile(zip.get(), remoteFilePath, lastComponent(remoteFilePath), total, size);
    const int closed = zipClose(static_cast<zipFile>(zip.release()), nullptr);
    if (!ok || closed != ZIP_OK)
        return fail(AFCStatus::ReadFailed, QStringLiteral("Zip export failed: %1").arg(lasterror()));
    // The archive replaces a file of the chosen name: the user picked that path for it.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(zipPath).constData()) != 0)
        return fail(AFCStatus::WriteFailed, kCantOpenOutput);
    reserved.setAutoRemove(false);
    begin.insert(DeviceNotification::TotalCopiedSize, total);
    begin.insert(DeviceNotification::CurState, kDone);
    nc.postNotification(kDone, sender, begin);
    return DeviceFileResult::success();
}

// ---------------------------------------------------------------- folder walk

namespace {
// Waits while paused (a stop ends the wait); true when the walk should stop.
bool checkpoint(ScanCondition &condition, ScanStatus &status)
{
    std::unique_lock lock(condition.mutex);
    condition.condition.wait(lock, [&] { return !status.isPause() || status.stopScan(); });
    return status.stopScan();
}
} // namespace

bool AFCDirectoryAccess::queryAllItemInDirectory(const QString &path, GRVResultList &scanResult,
                                                 QList<GRVFileDataPtr> &subFileList, int &subFileCount,
                                                 qint64 &subFileSize, NotificationCenter &nc, int scanType,
                                                 ScanCondition &condition, float rate)
{
    return queryAllItemInDirectory(path, scanResult, subFileList, subFileCount, subFileSize, nc, scanType, condition,
                                   rate, ScanStatus::shareInstance());
}

bool AFCDirectoryAccess::queryAllItemInDirectory(const QString &path, GRVResultList &scanResult,
                                                 QList<GRVFileDataPtr> &subFileList, int &subFileCount,
                                                 qint64 &subFileSize, NotificationCenter &nc, int scanType,
                                                 ScanCondition &condition, float rate, ScanStatus &status)
{
    if (path.isEmpty()) {
        setLastError(kInputPathIsNil);
        return false;
    }
    if (!ensureConnectionIsOpen())
        return false;
    return walkStep(path, scanResult, subFileList, subFileCount, subFileSize, nc, scanType, condition, rate, status);
}

bool AFCDirectoryAccess::walkStep(const QString &path, GRVResultList &scanResult, QList<GRVFileDataPtr> &subFileList,
                                  int &subFileCount, qint64 &subFileSize, NotificationCenter &nc, int scanType,
                                  ScanCondition &condition, float rate, ScanStatus &status)
{
    if (checkpoint(condition, status))
        return true;
    const auto c = connection();
    if (!c) {
        setLastError(kNotOpen);
        return false;
    }
    const AFCResult<QStringList> r = c->AFCDirectoryOpen(path);
    if (r.status == AFCStatus::NotADirectory) {
        auto data = std::make_shared<GRVFileData>();
        data->checkState = scanType == 6 ? 0 : 1;
        data->fileSize = sizeOf(getFileInfo(path));
        data->filePath = path;
        data->fileName = lastComponent(path);
        if (data->checkState != 0) {
            scanResult.checkFileCount += 1;
            scanResult.checkFileSize = MyHelper::saturatingAdd(scanResult.checkFileSize, data->fileSize);
        }
        scanResult.allCheckedFileCount += 1;
        scanResult.allCheckedFileSize = MyHelper::saturatingAdd(scanResult.allCheckedFileSize, data->fileSize);
        scanResult.scanItems.append(data);
        subFileCount += 1;
        subFileSize = MyHelper::saturatingAdd(subFileSize, data->fileSize);
        subFileList.append(data);
        nc.postNotification(GRVCleanerNotifications::kProgressScan, QVariant(),
                            {{GRVCleanerNotifications::kScanCount, scanResult.allCheckedFileCount},
                             {GRVCleanerNotifications::kScanSize, scanResult.allCheckedFileSize},
                             {GRVCleanerNotifications::kScanRate, rate},
                             {GRVCleanerNotifications::kScanType, scanType}});
        QThread::usleep(100);
        return true;
    }
    if (!r) {
        (void)checkStatus(AFCResult<void>::failure(r.status, r.code), "AFCDirectoryOpen", path);
        return false;
    }
    QStringList children;
    for (const QString &name : r.value) {
        if (checkpoint(condition, status))
            return true;
        if (listed(name, path))
            children.append(QStringLiteral("%1/%2").arg(path, name));
    }
    for (const QString &child : children) {
        if (checkpoint(condition, status))
            return true;
        if (!walkStep(child, scanResult, subFileList, subFileCount, subFileSize, nc, scanType, condition, rate, status))
            return false;
    }
    return true;
}
