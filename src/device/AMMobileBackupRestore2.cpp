// The second-generation operations of the backup engine: named messages, status
// responses and the raw file streams the device asks for during a backup or restore.
#include "AMMobileBackupRestore.h"

#include "DeviceLink.h"
#include "DeviceLog.h"
#include "ExtendTool.h"
#include "PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fills the place of an absent text or map in a status response, so that the array keeps its four
// elements and each one its position.
const QString kEmptyParameter = QStringLiteral("___EmptyParameterString___");
const QString kMessageName = QStringLiteral("MessageName");

// Code bytes that follow the length in a block header: 12 announces file data, 0 ends a complete
// file, 6 goes out from sendFileError with an error text, and 11 comes in from the device with
// one.
constexpr quint8 kCodeFileData = 12;
constexpr quint8 kCodeSuccess = 0;
constexpr quint8 kCodeLocalError = 6;
constexpr quint8 kCodeRemoteError = 11;
// Heads a status response whose map lists errors file by file. errno_to_device_error also returns
// -13 for EACCES, so the number alone does not tell the two cases apart; the text and the map do.
constexpr int kMultiStatus = -13;
// An error text from the device is a line or two; a longer announced one is not read.
constexpr quint32 kMaxErrorTextBytes = 64 * 1024;

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Closes a file descriptor when it goes.
struct FileDescriptor {
    // -1 means nothing is open, so the result of a failed open() can be stored here and the
    // destructor skips it. The struct is the one owner of the descriptor: a copy would close the
    // same number a second time.
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// Takes a positive errno of this host and returns the negative code that goes into a status
// response. For example EAGAIN, 11 on Linux, becomes -35, and an errno missing from the table
// becomes -5, the same as EIO.
int AMMobileBackupRestore::errno_to_device_error(int hostErrno)
{
    // The device numbers errors as its own system does, which differs from this one's
    // beyond the first few codes; an error without an entry goes out as an I/O error.
    switch (hostErrno) {
    case ENOENT: return -6;
    case EEXIST: return -7;
    case EPERM: return -1;
    case EIO: return -5;
    case EBADF: return -9;
    case ENOMEM: return -12;
    case EACCES: return -13;
    case EBUSY: return -16;
    case EXDEV: return -18;
    case ENOTDIR: return -20;
    case EISDIR: return -21;
    case EINVAL: return -22;
    case ENFILE: return -23;
    case EMFILE: return -24;
    case EFBIG: return -27;
    case ENOSPC: return -28;
    case EROFS: return -30;
    case EAGAIN: return -35;
    case ELOOP: return -62;
    case ENAMETOOLONG: return -63;
    case ENOTEMPTY: return -66;
    case EDQUOT: return -69;
    default: return -5;
    }
}

// Entries are keyed by path, so a second error for the same path replaces the first. The finished
// map is sent as the last element of a kMultiStatus response.
void AMMobileBackupRestore::mb2_multi_status_add_file_error(QVariantMap &errors, const QString &path, int code,
                                                            const QString &message)
{
    errors.insert(path, QVariantMap{{QStringLiteral("DLFileErrorString"), message},
                                    {QStringLiteral("DLFileErrorCode"), QVariant::fromValue<qlonglong>(code)}});
}

// Writes a fresh status file with a new UUID and the current UTC time. An old file is removed
// first, and if that fails nothing is written and the result is false.
// mb2_status_check_snapshot_state later reads the SnapshotState stored here.
bool AMMobileBackupRestore::status_plist_new(const QString &path, bool isFullBackup)
{
    const QVariantMap status{{QStringLiteral("UUID"), ExtendTool::generateGUID()},
                             {QStringLiteral("IsFullBackup"), isFullBackup},
                             {QStringLiteral("Version"), QStringLiteral("2.4")},
                             {QStringLiteral("BackupState"), QStringLiteral("new")},
                             {QStringLiteral("Date"), QDateTime::currentDateTimeUtc()},
                             {QStringLiteral("SnapshotState"), QStringLiteral("finished")}};
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return false;
    return PropertyList::writeFile(path, status);
}

// ---------------------------------------------------------------------------
// Named messages

bool AMMobileBackupRestore::mobilebackup2_send_message(const QString &name, const std::optional<QVariantMap> &options)
{
    // Without a name the options are the whole message and go out unchanged, so they must carry
    // whatever the device needs to recognise them. With neither there is nothing to send.
    if (name.isEmpty() && !options)
        return false;
    if (name.isEmpty())
        return send_dlmsg_to_device(*options);
    // Works on a copy, so the caller's options stay as they were. The name goes in last and
    // replaces a MessageName the options may already hold.
    QVariantMap payload = options.value_or(QVariantMap());
    payload.insert(kMessageName, name);
    return send_dlmsg_to_device(payload);
}

std::optional<QVariantMap> AMMobileBackupRestore::internal_mobilebackup2_receive_message(const QString &expectedName)
{
    if (expectedName.isEmpty())
        return std::nullopt;
    const std::optional<QVariant> payload = receive_process_message();
    if (!payload || payload->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // A dictionary without MessageName yields an invalid variant here, which does not equal the
    // expected text and is therefore treated as a mismatch. The message has been read by then and
    // is not kept for a later call.
    if (payload->toMap().value(kMessageName) != expectedName) {
        qCInfo(lcDevice).noquote() << QStringLiteral("ERROR: MessageName value does not match '%1'!").arg(expectedName);
        return std::nullopt;
    }
    return payload->toMap();
}

QVariantList AMMobileBackupRestore::mobilebackup2_receive_message()
{
    const std::optional<QVariant> message = readXMLReply();
    if (!message || message->typeId() != QMetaType::QVariantList)
        return {};
    // The whole device array becomes element 0 as one nested variant, and its name follows as
    // element 1 when getMessage finds one. An empty result means that no array arrived; a single
    // element means an array without a name.
    QVariantList result{*message};
    if (const std::optional<QString> name = getMessage(*message))
        result << *name;
    return result;
}

// Offers the local versions in a Hello message and takes the version the device picks from its
// Response. remoteVersion must not be null; it is set to 0 first and keeps that value on every
// failure.
bool AMMobileBackupRestore::mobilebackup2_version_exchange(const QList<double> &localVersions, double *remoteVersion)
{
    *remoteVersion = 0;
    QVariantList versions;
    for (double v : localVersions)
        versions << v;
    if (!mobilebackup2_send_message(QStringLiteral("Hello"),
                                    QVariantMap{{QStringLiteral("SupportedProtocolVersions"), versions}}))
        return false;
    const std::optional<QVariantMap> response = internal_mobilebackup2_receive_message(QStringLiteral("Response"));
    if (!response)
        return false;
    // A reply without an ErrorCode, or with one that is no integer, counts as 0 and goes on to the
    // version check below.
    const qint64 errorCode = DeviceLink::integerValue(response->value(QStringLiteral("ErrorCode"))).value_or(0);
    if (errorCode != 0) {
        qCInfo(lcDevice) << (errorCode == 1 ? "ERROR: no common version" : "ERROR: reply not ok.");
        return false;
    }
    const QVariant protocol = response->value(QStringLiteral("ProtocolVersion"));
    if (!protocol.isValid())
        return false;
    *remoteVersion = protocol.toDouble();
    return true;
}

bool AMMobileBackupRestore::mobilebackup2_send_request(const QString &request, const QString &targetUDID,
                                                       const QString &sourceUDID,
                                                       const std::optional<QVariantMap> &options)
{
    if (request.isEmpty() || targetUDID.isEmpty())
        return false;
    // The request name is not put in here; mobilebackup2_send_message adds it as MessageName at
    // the end.
    QVariantMap message{{QStringLiteral("TargetIdentifier"), targetUDID}};
    if (!sourceUDID.isEmpty())
        message.insert(QStringLiteral("SourceIdentifier"), sourceUDID);
    if (options) {
        message.insert(QStringLiteral("Options"), *options);
        // Copies one option to the top level of the message if the request matches and the option
        // is present. An Unback request with a Password thus carries it twice, inside Options and
        // beside TargetIdentifier; other requests carry it in Options alone.
        const auto lift = [&](const char *forRequest, const char *key) {
            if (request == QLatin1String(forRequest) && options->contains(QLatin1String(key)))
                message.insert(QLatin1String(key), options->value(QLatin1String(key)));
        };
        lift("Unback", "Password");
        lift("EnableCloudBackup", "CloudBackupState");
    }
    return mobilebackup2_send_message(request, message);
}

// An empty status1 is replaced by the placeholder text. For status2 an absent map and an empty one
// differ: std::nullopt sends the placeholder, while QVariantMap() sends an empty dictionary.
bool AMMobileBackupRestore::mobilebackup2_send_status_response(int code, const QString &status1,
                                                               const std::optional<QVariantMap> &status2)
{
    const QVariantList response{QStringLiteral("DLMessageStatusResponse"), QVariant::fromValue<qlonglong>(code),
                                status1.isEmpty() ? kEmptyParameter : status1,
                                status2 ? QVariant(*status2) : QVariant(kEmptyParameter)};
    return sendXMLRequest(response);
}

bool AMMobileBackupRestore::mb2_status_check_snapshot_state(const QString &backupDir, const QString &udid,
                                                            const QString &matches)
{
    // A folder that cannot be resolved, a missing or unreadable file and a state that is not a
    // string all give false, so false does not prove that the snapshot is in some other state.
    const std::optional<QString> deviceFolder = BackupFolder(backupDir).fileForName(udid);
    if (!deviceFolder)
        return false;
    const QString path = *deviceFolder + QStringLiteral("/Status.plist");
    if (!QFileInfo::exists(path))
        return false;
    const std::optional<QVariant> status = PropertyList::readFile(path);
    if (!status || status->typeId() != QMetaType::QVariantMap) {
        qCInfo(lcDevice) << "Could not read Status.plist!";
        return false;
    }
    const QVariant state = status->toMap().value(QStringLiteral("SnapshotState"));
    return state.typeId() == QMetaType::QString && state.toString() == matches;
}

// ---------------------------------------------------------------------------
// Raw stream pieces

bool AMMobileBackupRestore::sendBlockHeader(quint32 length, quint8 code)
{
    char header[5];
    qToBigEndian<quint32>(length, header);
    header[4] = char(code);
    return sendRaw(header, 5) == 5;
}

bool AMMobileBackupRestore::receiveBigEndian32(quint32 *value)
{
    // On a short read the caller's value is left untouched, so it must not be used after a false
    // result. The bytes 00 00 01 00 give 256.
    char bytes[4];
    if (receiveRaw(bytes, 4) != 4)
        return false;
    *value = qFromBigEndian<quint32>(bytes);
    return true;
}

// Reads and drops exactly length bytes so that the next read starts at a header again. False means
// the stream ended or failed before that; a length of 0 succeeds without reading.
bool AMMobileBackupRestore::discard(qint64 length)
{
    char buffer[kBlockSize];
    while (length > 0) {
        const qint64 n = receiveRaw(buffer, qMin(length, kBlockSize));
        if (n <= 0)
            return false;
        length -= n;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Sending files to the device

void AMMobileBackupRestore::mb2_handle_send_files(const QVariantList &message, const QString &backupDir)
{
    if (message.size() < 2 || backupDir.isEmpty())
        return;
    const BackupFolder folder(backupDir);
    QVariantMap errors;
    for (const QVariant &entry : message.at(1).toList()) {
        if (entry.typeId() != QMetaType::QString || entry.toString().isEmpty())
            continue;
        if (quitFlag() || !mb2_handle_send_file(folder, entry.toString(), &errors))
            break;
    }
    // Four zero bytes stand where the length of the next name would be. Empty paths are skipped in
    // the loop above, so no file can produce this value. It is sent after an early break too, and
    // if it cannot be sent the status is dropped as well.
    const char endOfList[4] = {0, 0, 0, 0};
    if (sendRaw(endOfList, 4) != 4)
        return;
    if (!errors.isEmpty()) {
        qCInfo(lcDevice) << "errorsDict:" << errors.keys();
        (void)mobilebackup2_send_status_response(kMultiStatus, QStringLiteral("Multi status"), errors);
    } else {
        (void)mobilebackup2_send_status_response(0, {}, QVariantMap());
    }
}

// Records the error for the final status and sends its text as a block in place of the file's
// data. The result is false even when the text went out completely, so the caller can return it
// directly, and the loop in mb2_handle_send_files then stops asking for further files.
bool AMMobileBackupRestore::sendFileError(const QString &path, int hostErrno, QVariantMap *errors)
{
    const QString text = systemText(hostErrno);
    mb2_multi_status_add_file_error(*errors, path, errno_to_device_error(hostErrno), text);
    const QByteArray bytes = text.toUtf8();
    if (!sendBlockHeader(quint32(bytes.size() + 1), kCodeLocalError))
        return false;
    const qint64 sent = sendRaw(bytes.constData(), bytes.size());
    if (sent != bytes.size())
        qCInfo(lcDevice).noquote() << QStringLiteral("could only send %1 from %2").arg(sent).arg(bytes.size());
    return false;
}

bool AMMobileBackupRestore::mb2_handle_send_file(const BackupFolder &folder, const QString &path, QVariantMap *errors)
{
    // The name goes out before the file is looked at, because an error block also has to follow
    // the name it belongs to. The length counts UTF-8 bytes, not characters: a name holding just
    // "é" announces 2.
    const QByteArray name = path.toUtf8();
    char length[4];
    qToBigEndian<quint32>(quint32(name.size()), length);
    if (sendRaw(length, 4) != 4 || sendRaw(name.constData(), name.size()) != name.size())
        return false;

    // A path that the backup folder does not resolve is reported to the device as EACCES, which is
    // code -13, without touching the file system.
    const std::optional<QString> local = folder.resolve(path);
    if (!local)
        return sendFileError(path, EACCES, errors);
    const QByteArray localPath = QFile::encodeName(*local);
    struct stat st{};
    if (::stat(localPath.constData(), &st) != 0) {
        // errno is copied at once, since the calls that build and store the message may change it.
        // A missing file is reported to the device but is not stored as the last error.
        const int error = errno;
        if (error != ENOENT)
            setLastError(QStringLiteral("%1: stat failed on '%2': %3").arg(QLatin1String(__func__), path).arg(error));
        return sendFileError(path, error, errors);
    }
    // Only regular files are streamed. A folder is answered with EISDIR, code -21, and a socket,
    // pipe or device node with EACCES, code -13.
    if (!S_ISREG(st.st_mode))
        return sendFileError(path, S_ISDIR(st.st_mode) ? EISDIR : EACCES, errors);
    // An empty file has no data block; its success block of length 1 follows the name directly.
    if (st.st_size == 0)
        return sendBlockHeader(1, kCodeSuccess);

    FileDescriptor file{::open(localPath.constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return sendFileError(path, errno, errors);
    // The size found by stat is the upper limit, so data appended while the file is being sent
    // stays out.
    qint64 remaining = st.st_size;
    char buffer[kBlockSize];
    while (remaining > 0) {
        if (quitFlag())
            return false;
        const qint64 block = qMin(remaining, kBlockSize);
        // read() may return less than was asked for, so the header below is built from n and not
        // from block; otherwise the announced length and the data behind it would disagree. If 300
        // bytes arrive, 301 is announced.
        const ssize_t n = ::read(file.fd, buffer, size_t(block));
        if (n < 0)
            return sendFileError(path, errno, errors);
        if (n == 0)
            break;   // the file shrank: what was there went out
        if (!sendBlockHeader(quint32(n + 1), kCodeFileData) || sendRaw(buffer, n) != n)
            return false;
        remaining -= n;
    }
    return sendBlockHeader(1, kCodeSuccess);
}

// ---------------------------------------------------------------------------
// Receiving files from the device

quint32 AMMobileBackupRestore::mb2_receive_filename(QString *name)
{
    name->clear();
    if (!waitWhilePaused())
        return 0;
    // The read waits while nothing arrives, up to the silence limit; a stop or a closed
    // connection ends it at once.
    quint32 length = 0;
    if (!receiveBigEndian32(&length)) {
        qCWarning(lcDevice) << "backup: no file name from the device";
        return 0;
    }
    if (length == 0)
        return 0;
    // Checked before the buffer is allocated, so that a length from the wire cannot ask for an
    // arbitrary amount of memory. The name itself is then left unread in the stream.
    if (length > quint32(BackupFolder::kMaxNameBytes)) {
        qCWarning(lcDevice).noquote()
            << QStringLiteral("ERROR: %1: too large filename length (%2)!").arg(QLatin1String(__func__)).arg(length);
        return 0;
    }
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (receiveRaw(bytes.data(), length) != qint64(length)) {
        qCWarning(lcDevice).noquote() << QStringLiteral("ERROR: %1: could not read filename.").arg(QLatin1String(__func__));
        return 0;
    }
    *name = QString::fromUtf8(bytes);
    return length;
}

// Each file arrives as two names, data blocks, and a block whose code says how it ended. A
// 300-byte file may come as length 301 with code 12, then length 1 with code 0. The result counts
// the files that were stored; once the first check is passed, a status response goes out however
// the loop ends.
quint32 AMMobileBackupRestore::mb2_handle_receive_files(const QVariantList &message, const QString &backupDir)
{
    if (message.size() < 4 || backupDir.isEmpty())
        return 0;
    const BackupFolder folder(backupDir);
    QVariantMap errors;
    quint32 received = 0;
    quint32 length = 0;
    quint8 code = 0;
    bool pendingBlock = false;   // a block was announced and its data not read
    for (;;) {
        if (!waitWhilePaused())
            break;
        QString deviceName;
        QString backupName;
        // Both names must be read to stay in step with the stream, but the second one alone
        // decides where the file is stored. A zero length in place of the first is the normal end
        // of the list.
        if (mb2_receive_filename(&deviceName) == 0 || mb2_receive_filename(&backupName) == 0)
            break;
        char codeByte = 0;
        if (!receiveBigEndian32(&length)) {
            qCWarning(lcDevice).noquote() << QStringLiteral("ERROR: %1: could not receive code length!").arg(QLatin1String(__func__));
            break;
        }
        if (length == 0)
            break;
        if (receiveRaw(&codeByte, 1) != 1) {
            qCWarning(lcDevice).noquote() << QStringLiteral("ERROR: %1: could not receive code!").arg(QLatin1String(__func__));
            break;
        }
        code = quint8(codeByte);
        // Length 1 is the code byte alone; from 2 upwards there are data bytes behind it that must
        // be read before the next header.
        pendingBlock = length >= 2;
        if (code > 12 || (code >= 1 && code <= 10))
            qCInfo(lcDevice).noquote() << QStringLiteral("Found new flag %1").arg(code, 2, 16, QLatin1Char('0'));

        // A name that leads out of the backup folder is refused; its data is read and dropped.
        const std::optional<QString> target = folder.resolve(backupName);
        // QSaveFile writes to a temporary file, so an existing backup file keeps its content until
        // commit() replaces it. For a refused name the object has an empty path and is not opened.
        QSaveFile file(target.value_or(QString()));
        bool writable = false;
        if (!target) {
            mb2_multi_status_add_file_error(errors, backupName, errno_to_device_error(EACCES), systemText(EACCES));
        } else {
            (void)QDir().mkpath(QFileInfo(*target).path());
            // If opening fails, the error is recorded and the loop goes on with writable false:
            // the blocks are still read, because the next file's names come right after them.
            writable = file.open(QIODevice::WriteOnly);
            if (!writable) {
                qCWarning(lcDevice).noquote() << QStringLiteral("Error opening '%1' for writing: %2").arg(backupName, file.errorString());
                mb2_multi_status_add_file_error(errors, backupName, errno_to_device_error(EACCES), file.errorString());
            }
        }
        bool ok = true;
        quint8 previous = 0;
        // Runs once per data block. At the bottom it reads the next header into length and code,
        // so on a normal end both describe the closing block, which the code after the loop
        // evaluates.
        while (ok && code == kCodeFileData) {
            qint64 remaining = qint64(length) - 1;
            char buffer[kBlockSize];
            while (remaining > 0) {
                const qint64 n = receiveRaw(buffer, qMin(remaining, kBlockSize));
                if (n <= 0) {
                    ok = false;
                    break;
                }
                // After a failed write the remaining bytes are still taken from the stream but no
                // longer written, and the false flag keeps the file from being committed below.
                if (writable && file.write(buffer, n) != n)
                    writable = false;
                remaining -= n;
            }
            pendingBlock = remaining > 0;
            if (!ok || !waitWhilePaused()) {
                ok = false;
                break;
            }
            // Remembers that data came before the closing block; the error branch further down
            // uses this to decide whether to log the device's text.
            previous = code;
            if (!receiveBigEndian32(&length) || length == 0) {
                ok = false;
                break;
            }
            if (receiveRaw(&codeByte, 1) != 1) {
                ok = false;
                break;
            }
            code = quint8(codeByte);
            pendingBlock = length >= 2;
        }
        // Only a file the device called complete is kept; anything else leaves no trace.
        if (ok && code == kCodeSuccess && file.isOpen() && writable && file.commit()) {
            ++received;
        } else {
            file.cancelWriting();
        }
        if (!ok)
            break;
        if (code == kCodeRemoteError) {
            // length is at least 1 here because both places that read it reject 0, so the
            // subtraction cannot wrap around. The largest length accepted is 65537: 65536 bytes of
            // text and the code byte.
            if (length - 1 > kMaxErrorTextBytes) {
                qCWarning(lcDevice) << "backup: the device announced an error text of" << length - 1 << "bytes";
                pendingBlock = false;   // nothing more is read from a device that says this
                break;
            }
            QByteArray text(qsizetype(length) - 1, Qt::Uninitialized);
            if (receiveRaw(text.data(), text.size()) != text.size())
                break;
            pendingBlock = false;
            // The text is logged if the error came in place of the file, and is read but not
            // logged if data blocks came before it.
            if (previous != kCodeFileData)
                qCWarning(lcDevice).noquote() << "Received an error message from device:" << QString::fromUtf8(text);
        } else if (length > 1) {
            if (!discard(qint64(length) - 1))
                break;
            pendingBlock = false;
        }
    }
    if (pendingBlock && length >= 2) {
        qCInfo(lcDevice) << "Discarding current data hunk.";
        (void)discard(qint64(length) - 1);
    }
    if (!errors.isEmpty())
        (void)mobilebackup2_send_status_response(kMultiStatus, QStringLiteral("Multi status"), errors);
    else
        (void)mobilebackup2_send_status_response(0, {}, QVariantMap());
    return received;
}

// ---------------------------------------------------------------------------
// Listing and making folders

void AMMobileBackupRestore::mb2_handle_list_directory(const QVariantList &message, const QString &backupDir)
{
    if (message.size() < 2 || backupDir.isEmpty())
        return;
    const QString relative = message.at(1).typeId() == QMetaType::QString ? message.at(1).toString() : QString();
    if (relative.isEmpty()) {
        qCInfo(lcDevice) << "ERROR: Malformed DLContentsOfDirectory message.";
        return;
    }
    const std::optional<QString> local = BackupFolder(backupDir).resolve(relative);
    if (!local) {
        if (!mobilebackup2_send_status_response(errno_to_device_error(EACCES), systemText(EACCES), std::nullopt))
            qCInfo(lcDevice) << "Could not send status response.";
        return;
    }
    // Stays empty if the folder cannot be opened, so a folder that does not exist is reported with
    // code 0 and no entries, just like an empty one.
    QVariantMap entries;
    if (DIR *dir = ::opendir(QFile::encodeName(*local).constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            struct stat st{};
            // Links are not followed: what lies outside the folder stays unknown.
            const QByteArray full = QFile::encodeName(*local) + '/' + name;
            if (::lstat(full.constData(), &st) != 0)
                continue;
            // Because lstat describes a link itself, a symbolic link is listed as
            // DLFileTypeUnknown even when it points to a regular file.
            const char *type = S_ISDIR(st.st_mode) ? "DLFileTypeDirectory"
                : S_ISREG(st.st_mode)              ? "DLFileTypeRegular"
                                                   : "DLFileTypeUnknown";
            entries.insert(QFile::decodeName(name),
                           QVariantMap{{QStringLiteral("DLFileType"), QString::fromLatin1(type)},
                                       {QStringLiteral("DLFileSize"), QVariant::fromValue<qlonglong>(st.st_size)},
                                       {QStringLiteral("DLFileModificationDate"),
                                        QVariant::fromValue<qlonglong>(st.st_mtim.tv_sec)}});
        }
        ::closedir(dir);
    }
    if (!mobilebackup2_send_status_response(0, {}, entries))
        qCInfo(lcDevice) << "Could not send status response.";
}

void AMMobileBackupRestore::mb2_handle_make_directory(const QVariantList &message, const QString &backupDir)
{
    if (message.size() < 2 || backupDir.isEmpty())
        return;
    const std::optional<QString> local = BackupFolder(backupDir).resolve(message.at(1).toString());
    std::error_code error;
    if (!local) {
        error = std::make_error_code(std::errc::permission_denied);
    } else {
        // Creates missing parent folders too, and a folder that already exists is no error, so a
        // repeated request gets code 0 again. The overload with an error code reports failures in
        // error instead of throwing.
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(*local).toStdString()), error);
    }
    bool sent = false;
    if (!error) {
        sent = mobilebackup2_send_status_response(0, {}, std::nullopt);
    } else {
        qCInfo(lcDevice).noquote() << "err:" << QString::fromStdString(error.message());
        // The error value is an errno in both branches above, so it can be translated directly: a
        // refused path gives EACCES and goes out as -13.
        sent = mobilebackup2_send_status_response(errno_to_device_error(error.value()), systemText(error.value()),
                                                  std::nullopt);
    }
    if (!sent)
        qCInfo(lcDevice) << "Could not send status response.";
}
