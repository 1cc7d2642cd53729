/*
 * Answers AFC file requests on a connection out of a folder on the host. A session reads one
 * packet at a time, lets the device's fault controls drop, delay or refuse it, and then carries it
 * out with plain POSIX calls. Client paths go through MediaRoot before they reach the host, and
 * answers leave through a single reply function that can distort, delay or withhold them. Open
 * files live in a table by handle for as long as the session does. The bool passed back up the
 * call chain says whether the connection goes on, not whether the file operation worked.
 */
#include "AfcService.h"

#include "MediaRoot.h"
#include "ServiceConnection.h"
#include "SimulatedDevice.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <libimobiledevice/afc.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace devicesim {

namespace {

// The array has a ninth byte for the closing NUL, so comparisons and copies name a length of 8.
constexpr char kMagic[] = "CFA6LPAA";
// Five fields of 8 bytes: magic, entire length, length of header plus header data, packet number,
// operation.
constexpr quint64 kHeaderSize = 40;
// The two request limits bound the buffer that run() allocates from lengths the client sent: 1 MiB
// of header data and 64 MiB of payload.
constexpr quint64 kMaxHeaderData = 1u << 20;
constexpr quint64 kMaxPayload = 64u << 20;
// A longer read request is not an error; read() cuts it to this size and the client gets fewer
// bytes than it asked for.
constexpr quint64 kMaxRead = 64u << 20;

// Operation numbers of the AFC protocol.
enum Op : quint64 {
    OpStatus = 0x01,
    OpData = 0x02,
    OpReadDir = 0x03,
    OpTruncate = 0x07,
    OpRemovePath = 0x08,
    OpMakeDir = 0x09,
    OpGetFileInfo = 0x0A,
    OpGetDeviceInfo = 0x0B,
    OpFileOpen = 0x0D,
    OpFileOpenResult = 0x0E,
    OpFileRead = 0x0F,
    OpFileWrite = 0x10,
    OpFileSeek = 0x11,
    OpFileTell = 0x12,
    OpFileTellResult = 0x13,
    OpFileClose = 0x14,
    OpFileSetSize = 0x15,
    OpGetConnectionInfo = 0x16,
    OpSetConnectionOptions = 0x17,
    OpRenamePath = 0x18,
    OpSetFsBlockSize = 0x19,
    OpSetSocketBlockSize = 0x1A,
    OpFileLock = 0x1B,
    OpMakeLink = 0x1C,
    OpSetFileModTime = 0x1E,
    OpRemovePathAndContents = 0x22,
};

// These names are more than log text: describe() puts them into the request strings that the fault
// controls are asked about, so renaming one changes what those controls are given. Operations
// without a name share "OP".
const char *opName(quint64 op)
{
    switch (op) {
    case OpReadDir: return "READ_DIR";
    case OpTruncate: return "TRUNCATE";
    case OpRemovePath: return "REMOVE";
    case OpMakeDir: return "MKDIR";
    case OpGetFileInfo: return "FILE_INFO";
    case OpGetDeviceInfo: return "DEVICE_INFO";
    case OpFileOpen: return "OPEN";
    case OpFileRead: return "READ";
    case OpFileWrite: return "WRITE";
    case OpFileSeek: return "SEEK";
    case OpFileTell: return "TELL";
    case OpFileClose: return "CLOSE";
    case OpFileSetSize: return "SET_SIZE";
    case OpRenamePath: return "RENAME";
    case OpFileLock: return "LOCK";
    case OpMakeLink: return "MAKE_LINK";
    case OpSetFileModTime: return "SET_FILE_TIME";
    case OpRemovePathAndContents: return "REMOVE_ALL";
    default: return "OP";
    }
}

// Turns an errno value into the AFC status sent to the client. Several errno values share a
// status, and one that is not listed becomes a general I/O error. ELOOP counts as a denied
// permission because open() reports it when O_NOFOLLOW meets a symlink.
quint64 afcError(int error)
{
    switch (error) {
    case 0: return quint64(AFC_E_SUCCESS);
    case ENOENT:
    case ENOTDIR: return quint64(AFC_E_OBJECT_NOT_FOUND);
    case EISDIR: return quint64(AFC_E_OBJECT_IS_DIR);
    case EACCES:
    case EPERM:
    case ELOOP:
    case EROFS: return quint64(AFC_E_PERM_DENIED);
    case EEXIST: return quint64(AFC_E_OBJECT_EXISTS);
    case ENOTEMPTY: return quint64(AFC_E_DIR_NOT_EMPTY);
    case ENOSPC:
    case EDQUOT: return quint64(AFC_E_NO_SPACE_LEFT);
    case EWOULDBLOCK: return quint64(AFC_E_OP_WOULD_BLOCK);
    case EBUSY: return quint64(AFC_E_OBJECT_BUSY);
    case EINVAL:
    case EBADF:
    case ENAMETOOLONG: return quint64(AFC_E_INVALID_ARG);
    case EMFILE:
    case ENFILE:
    case ENOMEM: return quint64(AFC_E_NO_RESOURCES);
    default: return quint64(AFC_E_IO_ERROR);
    }
}

// GCC 12 cannot see the bounds check against QByteArray's shared empty buffer and
// warns about an out-of-bounds read that never happens.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
quint64 readU64(const QByteArray &bytes, qsizetype offset)
{
    // Stays zero when eight bytes do not fit. In a buffer of 10 bytes, offset 0 can be read while
    // offset 8 gives 0, so callers that must tell a short packet from a real zero check the size
    // first.
    quint64 value = 0;
    if (offset >= 0 && offset + 8 <= bytes.size())
        std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return qFromLittleEndian(value);
}
#pragma GCC diagnostic pop

// The NUL-terminated string at offset; advances offset past the NUL.
QString readString(const QByteArray &bytes, qsizetype &offset)
{
    // Without a NUL the text runs to the end of the buffer, and offset then lands one past the
    // size. For the three bytes a, NUL, b the first call gives "a" and offset 2, the second gives
    // "b" and offset 4. Callers compare offset with the size before they read a second string.
    const qsizetype end = bytes.indexOf('\0', offset);
    const qsizetype stop = end < 0 ? bytes.size() : end;
    const QString text = QString::fromUtf8(bytes.constData() + offset, stop - offset);
    offset = stop + 1;
    return text;
}

// What the session knows about one handle. The descriptor is a plain number that this struct does
// not close; that is left to the CLOSE request or the session's destructor.
struct OpenFile
{
    int fd = -1;
    QString devicePath;
    // Counts bytes handed out over the life of the handle, not the file position, so seeking back
    // does not win back any of the read limit.
    qint64 bytesRead = 0;
    qint64 bytesWritten = 0;
    // No value means no fault. A limit of 0 makes the first read fail.
    std::optional<qint64> readLimit;
    std::optional<qint64> writeLimit;
    // Reads past the end are filled up with zero bytes, so the client does not meet the end of the
    // file.
    bool endless = false;
};

// Serves one connection, one request after another. The member functions that return bool give
// false when the connection should end; a file operation that fails still gives true once its
// status has been sent.
class AfcSession
{
public:
    AfcSession(ServiceConnection &c, const QString &rootPath)
        : c_(c)
        , controls_(c.device().controls())
        , root_(rootPath)
    {
    }

    // Closes the files a client left open when it went away. CLOSE erases its entry, so no
    // descriptor is closed twice.
    ~AfcSession()
    {
        for (auto &entry : files_)
            ::close(entry.second.fd);
    }

    void run();

private:
    // A reply; small header data (status, handle, position) goes with the header, bulk
    // data after it, so the client's single receive of the header data never comes up short.
    bool reply(quint64 op, const QByteArray &headerData, const QByteArray &payload = {});
    bool status(quint64 code) { return reply(OpStatus, u64(code)); }
    // AFC numbers are little-endian on the wire whatever the host's byte order is.
    static QByteArray u64(quint64 value)
    {
        QByteArray bytes(8, Qt::Uninitialized);
        qToLittleEndian(value, bytes.data());
        return bytes;
    }
    // Checks the refusal list, then resolves. error set when the path is not usable.
    MediaRoot::Resolved path(const QString &afcPath, bool followFinal) const;
    // Carries out one request and sends its answer.
    bool handle(quint64 op, const QByteArray &args);
    // handle(), as the device's fault schedule decides (DeviceControls::setRequestFates).
    bool handleAsFated(quint64 op, const QByteArray &args);
    // Null for an unknown handle. The pointer leads into files_ and holds until that entry is
    // erased; opening more files does not move it.
    OpenFile *file(quint64 handle);
    // The request as DeviceControls::holdAnswer names it: the operation and its path.
    QString describe(quint64 op, const QByteArray &args);

    bool readDirectory(const QString &afcPath);
    bool fileInfo(const QString &afcPath);
    bool deviceInfo();
    bool open(quint64 mode, const QString &afcPath);
    bool read(quint64 handle, quint64 length);
    bool write(quint64 handle, const char *data, qint64 length);
    bool makeDirectory(const QString &afcPath);
    bool remove(const QString &afcPath, bool recursive);
    bool rename(const QString &from, const QString &to);
    bool makeLink(quint64 type, const QString &target, const QString &link);
    bool setFileTime(quint64 nanoseconds, const QString &afcPath);
    bool truncatePath(quint64 size, const QString &afcPath);

    ServiceConnection &c_;
    DeviceControls &controls_;
    MediaRoot root_;
    // The fate of the request being carried out: its answer goes out this much later, or never.
    std::chrono::milliseconds answerLate_{0};
    bool answerNever_ = false;
    // The number of the request in progress, set by run() before anything can answer and copied
    // into the reply so that the client can match the two.
    quint64 packetNumber_ = 0;
    std::map<quint64, OpenFile> files_;
    // Starts at 1 and only grows, so 0 is not a valid handle and a closed handle is not given out
    // again in the same session.
    quint64 nextHandle_ = 1;
    QString lastLog_;
};

// Builds the whole packet first, then applies the faults to it: distortion, throttling,
// withholding, delay. A false result means nothing more should be sent on this connection.
bool AfcSession::reply(quint64 op, const QByteArray &headerData, const QByteArray &payload)
{
    QByteArray packet(qsizetype(kHeaderSize), Qt::Uninitialized);
    std::memcpy(packet.data(), kMagic, 8);
    // The first length covers the whole packet, the second stops before the payload. A status
    // reply has 48 and 48; 100 bytes of file data with no header data have 140 and 40.
    qToLittleEndian(quint64(kHeaderSize + headerData.size() + payload.size()), packet.data() + 8);
    qToLittleEndian(quint64(kHeaderSize + headerData.size()), packet.data() + 16);
    qToLittleEndian(packetNumber_, packet.data() + 24);
    qToLittleEndian(op, packet.data() + 32);
    packet.reserve(packet.size() + headerData.size() + payload.size());
    packet += headerData;
    packet += payload;
    // Distorts the finished packet. The wrong length claims 8 bytes, less than the header itself,
    // while the full packet is still sent; garbage keeps the size but replaces each byte, the
    // magic included.
    switch (controls_.malformedReplies()) {
    case MalformedReply::AfcWrongLength:
        qToLittleEndian(quint64(8), packet.data() + 8);
        qToLittleEndian(quint64(8), packet.data() + 16);
        break;
    case MalformedReply::AfcGarbage:
        packet = ServiceConnection::randomBytes(packet.size());
        break;
    default:
        break;
    }
    // Only bulk data counts towards the throttle here, so a status or handle reply is not slowed
    // by it.
    if (!payload.isEmpty() && !c_.applyThrottle(payload.size(), false))
        return false;
    // The operation has already been carried out by now; just its answer is held back.
    if (answerNever_)
        return false;
    // The delay is set to zero before the pause starts, so it is used for one reply at most.
    if (answerLate_.count() > 0 && !c_.pause(std::exchange(answerLate_, std::chrono::milliseconds{0})))
        return false;
    return c_.writeAll(packet.constData(), size_t(packet.size()));
}

// The refusal list is asked about the resolved device path, so different spellings that resolve to
// the same place are refused alike. An error from the resolver is kept as it is. Callers pass
// false for followFinal when they act on a link itself, as REMOVE and RENAME do.
MediaRoot::Resolved AfcSession::path(const QString &afcPath, bool followFinal) const
{
    MediaRoot::Resolved r = root_.resolve(afcPath, followFinal);
    if (r.error == 0 && controls_.isPathRefused(r.devicePath))
        r.error = quint64(AFC_E_PERM_DENIED);
    return r;
}

OpenFile *AfcSession::file(quint64 handle)
{
    auto it = files_.find(handle);
    return it == files_.end() ? nullptr : &it->second;
}

// Reads a request completely before any fault is applied, so after a refusal the stream stands at
// the start of the next header. The faults come in a fixed order: drop, throttle, hold, refusal,
// and last the scheduled fate around the operation itself.
void AfcSession::run()
{
    for (;;) {
        char header[kHeaderSize];
        if (!c_.readExact(header, sizeof header))
            return;
        if (std::memcmp(header, kMagic, 8) != 0) {
            c_.log(QStringLiteral("bad packet magic, closing"));
            return;
        }
        const quint64 entire = qFromLittleEndian<quint64>(header + 8);
        const quint64 thisLength = qFromLittleEndian<quint64>(header + 16);
        packetNumber_ = qFromLittleEndian<quint64>(header + 24);
        const quint64 op = qFromLittleEndian<quint64>(header + 32);
        // The order of the tests matters because the numbers are unsigned: the subtractions cannot
        // wrap once the first two tests have passed. Lengths 148 and 48 mean 8 bytes of header
        // data and 100 of payload.
        if (thisLength < kHeaderSize || entire < thisLength || thisLength - kHeaderSize > kMaxHeaderData
            || entire - thisLength > kMaxPayload) {
            c_.log(QStringLiteral("bad packet lengths %1/%2, closing").arg(entire).arg(thisLength));
            return;
        }
        // Header data and payload land in one buffer and the border between them is not kept. The
        // operations find their arguments by offset, so the data of a WRITE starts at 8, right
        // after the handle.
        QByteArray args(qsizetype(entire - kHeaderSize), Qt::Uninitialized);
        if (!args.isEmpty() && !c_.readExact(args.data(), size_t(args.size())))
            return;
        // The request has been read but not carried out, so a drop here leaves the host folder as
        // it was.
        if (controls_.takeAfcDrop()) {
            c_.log(QStringLiteral("dropping the connection at %1").arg(QLatin1String(opName(op))));
            c_.close();
            return;
        }
        // Counts the arguments of a WRITE, which carry file data; other requests count as zero
        // bytes.
        if (!c_.applyThrottle(op == OpFileWrite ? args.size() : 0, true))
            return;
        // Hold and refusal are given the same text, made before the operation runs and while the
        // handle of a CLOSE can still be looked up.
        const QString request = describe(op, args);
        if (!c_.holdIfAsked(request))
            return;
        if (const std::optional<AfcRefusal> refusal = controls_.takeRefusal(request)) {
            c_.log(QStringLiteral("%1 -> refused (fault)").arg(request));
            if (!status(*refusal == AfcRefusal::Busy ? quint64(AFC_E_OBJECT_BUSY) : quint64(AFC_E_PERM_DENIED)))
                return;
            // Just this request is refused; the connection stays open for the next one.
            continue;
        }
        if (!handleAsFated(op, args))
            return;
    }
}

// Asks the fault schedule once per request and wraps handle() accordingly. Depending on the fate,
// the operation runs at once, after a wait, or not at all, and its answer may come late or be left
// out.
bool AfcSession::handleAsFated(quint64 op, const QByteArray &args)
{
    const RequestFate fate = controls_.fateOf(QStringLiteral("afc"), describe(op, args));
    using Kind = RequestFate::Kind;
    switch (fate.kind) {
    case Kind::Pass:
        return handle(op, args);
    case Kind::HoldThenDo:
        // When the pause reports failure the operation is not carried out.
        return c_.pause(fate.hold) && handle(op, args);
    case Kind::Freeze: {
        controls_.setFrozen(true);
        // The result is kept in a variable so that the frozen state is lifted even if the pause
        // fails.
        const bool on = c_.pause(fate.hold);
        controls_.setFrozen(false);
        return on && handle(op, args);
    }
    case Kind::DoThenAnswerLate: {
        // reply() does the waiting, so the change on the host is made at once and only the answer
        // is late. The reset below covers a reply that returned before it used the delay.
        answerLate_ = fate.hold;
        const bool on = handle(op, args);
        answerLate_ = std::chrono::milliseconds{0};
        return on;
    }
    case Kind::Refuse:
        // The host is not touched; the client gets the status the schedule names.
        return status(fate.status);
    case Kind::DropBefore:
        c_.close();
        return false;
    case Kind::DoThenDrop:
        // reply() now gives false without writing, so the work is done on the host but the client
        // sees the connection close with no answer. The flag is not reset because the session ends
        // here.
        answerNever_ = true;
        (void)handle(op, args);
        c_.close();
        return false;
    }
    // A kind that matches no case is treated like Pass.
    return handle(op, args);
}

// Gives text such as "READ_DIR /DCIM". For requests that carry a path it is the path as the client
// wrote it, while requests on a handle use the resolved device path stored at open. A rename names
// just its source, and an operation without a path gives its name alone.
QString AfcSession::describe(quint64 op, const QByteArray &args)
{
    qsizetype offset = 0;
    QString path;
    switch (op) {
    case OpReadDir:
    case OpGetFileInfo:
    case OpMakeDir:
    case OpRemovePath:
    case OpRemovePathAndContents:
    case OpRenamePath:
        path = readString(args, offset);
        break;
    case OpFileOpen:
    case OpSetFileModTime:
    case OpTruncate:
        // The first 8 bytes hold the mode, time or size, and the path follows them.
        offset = 8;
        path = args.size() > 8 ? readString(args, offset) : QString();
        break;
    case OpFileRead:
    case OpFileWrite:
    case OpFileSeek:
    case OpFileTell:
    case OpFileSetSize:
    case OpFileClose:
    case OpFileLock:
        // A short request or an unknown handle leaves the path empty; the refusal of the bad
        // handle is left to handle().
        if (const OpenFile *f = args.size() >= 8 ? file(readU64(args, 0)) : nullptr)
            path = f->devicePath;
        break;
    default:
        break;
    }
    const QString name = QLatin1String(opName(op));
    return path.isEmpty() ? name : name + QLatin1Char(' ') + path;
}

// Takes the arguments apart and passes them on. Lengths are checked before fixed fields are used,
// because readU64() would turn missing bytes into zeros. A path that is missing arrives as an
// empty string.
bool AfcSession::handle(quint64 op, const QByteArray &args)
{
    const auto need = [&](qsizetype bytes) { return args.size() >= bytes; };
    qsizetype offset = 0;
    switch (op) {
    case OpReadDir:
        return readDirectory(readString(args, offset));
    case OpGetFileInfo:
        return fileInfo(readString(args, offset));
    case OpGetDeviceInfo:
        return deviceInfo();
    case OpMakeDir:
        return makeDirectory(readString(args, offset));
    case OpRemovePath:
        return remove(readString(args, offset), false);
    case OpRemovePathAndContents:
        return remove(readString(args, offset), true);
    case OpRenamePath: {
        const QString from = readString(args, offset);
        // readString() may have moved offset past the end when the first path had no NUL, so the
        // second is read only if bytes remain.
        const QString to = offset < args.size() ? readString(args, offset) : QString();
        return rename(from, to);
    }
    case OpFileOpen:
        // Eight bytes of mode and at least one byte for the path.
        if (!need(9))
            return status(AFC_E_INVALID_ARG);
        offset = 8;
        return open(readU64(args, 0), readString(args, offset));
    case OpFileRead:
        if (!need(16))
            return status(AFC_E_INVALID_ARG);
        return read(readU64(args, 0), readU64(args, 8));
    case OpFileWrite:
        if (!need(8))
            return status(AFC_E_INVALID_ARG);
        return write(readU64(args, 0), args.constData() + 8, args.size() - 8);
    case OpFileSeek: {
        // Handle, whence and offset, 8 bytes each.
        if (!need(24))
            return status(AFC_E_INVALID_ARG);
        OpenFile *f = file(readU64(args, 0));
        const quint64 whence = readU64(args, 8);
        // The offset is signed on the wire: 0xFFFFFFFFFFFFFFF6 means -10, which lets whence 1 and
        // 2 move backwards.
        const qint64 offsetValue = qint64(readU64(args, 16));
        if (!f || whence > 2)
            return status(AFC_E_INVALID_ARG);
        const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
        const quint64 result = ::lseek(f->fd, offsetValue, how) < 0 ? afcError(errno) : quint64(AFC_E_SUCCESS);
        if (c_.isLogging())
            c_.log(QStringLiteral("SEEK %1 %2 whence %3 -> %4").arg(f->devicePath).arg(offsetValue).arg(whence).arg(result));
        return status(result);
    }
    case OpFileTell: {
        OpenFile *f = need(8) ? file(readU64(args, 0)) : nullptr;
        if (!f)
            return status(AFC_E_INVALID_ARG);
        const off_t position = ::lseek(f->fd, 0, SEEK_CUR);
        if (c_.isLogging())
            c_.log(QStringLiteral("TELL %1 -> %2").arg(f->devicePath).arg(position));
        if (position < 0)
            return status(afcError(errno));
        // A position has its own reply type, unlike the plain status that SEEK gets.
        return reply(OpFileTellResult, u64(quint64(position)));
    }
    case OpFileSetSize: {
        OpenFile *f = need(16) ? file(readU64(args, 0)) : nullptr;
        if (!f)
            return status(AFC_E_INVALID_ARG);
        c_.log(QStringLiteral("SET_SIZE %1 %2").arg(f->devicePath).arg(readU64(args, 8)));
        // Growing a file this way adds zero bytes, and the file position stays where it was. On a
        // handle opened just for reading the call fails with EINVAL, which becomes an invalid
        // argument.
        return status(::ftruncate(f->fd, off_t(readU64(args, 8))) != 0 ? afcError(errno) : quint64(AFC_E_SUCCESS));
    }
    case OpFileClose: {
        // A short request falls back to handle 0, which open() does not give out, so it ends as an
        // invalid argument below.
        const quint64 handle = need(8) ? readU64(args, 0) : 0;
        OpenFile *f = file(handle);
        if (!f)
            return status(AFC_E_INVALID_ARG);
        // f points into files_, so the path is logged and the descriptor closed before the entry
        // is erased.
        c_.log(QStringLiteral("CLOSE %1").arg(f->devicePath));
        ::close(f->fd);
        files_.erase(handle);
        return status(AFC_E_SUCCESS);
    }
    case OpFileLock: {
        if (controls_.fileLocksUnsupported())
            return status(AFC_E_OP_NOT_SUPPORTED);
        OpenFile *f = need(16) ? file(readU64(args, 0)) : nullptr;
        // Only 5, 6 and 12 pass the test below: shared, exclusive or unlock, each together with
        // the non-blocking bit. Without that bit flock() could stop this loop until another holder
        // lets go.
        const quint64 operation = need(16) ? readU64(args, 8) : 0;
        // The wire values are flock()'s: shared 1, exclusive 2, non-blocking 4, unlock 8.
        if (!f || (operation != (LOCK_SH | LOCK_NB) && operation != (LOCK_EX | LOCK_NB)
                   && operation != (LOCK_UN | LOCK_NB)))
            return status(AFC_E_INVALID_ARG);
        // The lock belongs to the open file, not to the session, so two handles opened on the same
        // file compete with each other. A lock held elsewhere gives EWOULDBLOCK, sent as "would
        // block". Closing the handle releases it.
        const int result = ::flock(f->fd, int(operation));
        c_.log(QStringLiteral("LOCK %1 %2 -> %3").arg(f->devicePath).arg(operation).arg(result == 0 ? 0 : errno));
        return status(result != 0 ? afcError(errno) : quint64(AFC_E_SUCCESS));
    }
    case OpMakeLink: {
        if (!need(9))
            return status(AFC_E_INVALID_ARG);
        offset = 8;
        // The target comes before the name of the link.
        const QString target = readString(args, offset);
        const QString link = offset < args.size() ? readString(args, offset) : QString();
        return makeLink(readU64(args, 0), target, link);
    }
    case OpSetFileModTime:
        if (!need(9))
            return status(AFC_E_INVALID_ARG);
        offset = 8;
        return setFileTime(readU64(args, 0), readString(args, offset));
    case OpTruncate:
        if (!need(9))
            return status(AFC_E_INVALID_ARG);
        offset = 8;
        return truncatePath(readU64(args, 0), readString(args, offset));
    case OpGetConnectionInfo:
    case OpSetConnectionOptions:
    case OpSetFsBlockSize:
    case OpSetSocketBlockSize:
        // Accepted with success and otherwise ignored: no setting is stored or applied.
        return status(AFC_E_SUCCESS);
    default:
        c_.log(QStringLiteral("unknown operation 0x%1").arg(op, 0, 16));
        // The packet was read completely, so the connection can go on after an unknown operation.
        return status(AFC_E_UNKNOWN_PACKET_TYPE);
    }
}

// Follows a final symlink, so a link to a folder lists that folder.
bool AfcSession::readDirectory(const QString &afcPath)
{
    const MediaRoot::Resolved r = path(afcPath, true);
    c_.log(QStringLiteral("READ_DIR %1 -> %2").arg(afcPath).arg(r.error));
    if (r.error)
        return status(r.error);
    struct stat st{};
    if (::stat(r.hostPath.c_str(), &st) != 0)
        return status(afcError(errno));
    // A path that names something other than a folder gets a read error; opendir() would fail with
    // ENOTDIR, which afcError() reports as not found.
    if (!S_ISDIR(st.st_mode))
        return status(AFC_E_READ_ERROR);
    DIR *dir = ::opendir(r.hostPath.c_str());
    if (!dir)
        return status(afcError(errno));
    std::vector<std::string> names;
    while (dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir() gives names in no fixed order; sorting by bytes makes the listing repeatable.
    std::sort(names.begin(), names.end());
    // The length is given because the text contains NULs: 1 + 1 + 2 + 1 = 5 bytes. The loop above
    // left the dot entries out, so they appear once, at the front.
    QByteArray list(".\0..\0", 5);
    for (const std::string &name : names) {
        list.append(name.data(), qsizetype(name.size()));
        list.append('\0');
    }
    return reply(OpData, {}, list);
}

// Does not follow a final symlink, and uses lstat() for the same reason: the answer describes the
// link itself.
bool AfcSession::fileInfo(const QString &afcPath)
{
    const MediaRoot::Resolved r = path(afcPath, false);
    if (r.error) {
        c_.log(QStringLiteral("FILE_INFO %1 -> %2").arg(afcPath).arg(r.error));
        return status(r.error);
    }
    struct stat st{};
    if (::lstat(r.hostPath.c_str(), &st) != 0) {
        c_.log(QStringLiteral("FILE_INFO %1 -> %2").arg(afcPath).arg(afcError(errno)));
        return status(afcError(errno));
    }
    c_.log(QStringLiteral("FILE_INFO %1").arg(afcPath));
    // Anything that is neither a folder nor a symlink is reported as a regular file.
    const char *type = S_ISDIR(st.st_mode) ? "S_IFDIR" : S_ISLNK(st.st_mode) ? "S_IFLNK" : "S_IFREG";
    const auto ns = [](const timespec &t) { return quint64(t.tv_sec) * 1000000000ull + quint64(t.tv_nsec); };
    QByteArray info;
    // The reply is a flat list of key, NUL, value, NUL, with numbers written as decimal text.
    const auto add = [&info](const char *key, const QByteArray &value) {
        info.append(key);
        info.append('\0');
        info.append(value);
        info.append('\0');
    };
    add("st_size", QByteArray::number(qint64(st.st_size)));
    add("st_blocks", QByteArray::number(qint64(st.st_blocks)));
    add("st_nlink", QByteArray::number(quint64(st.st_nlink)));
    add("st_ifmt", type);
    // Times go out as nanoseconds: 2 s and 5 ns become 2000000005. SET_FILE_TIME can move the
    // modification time back while the change time becomes new, and the smaller of the two keeps
    // the birth time from falling after the modification time.
    add("st_mtime", QByteArray::number(ns(st.st_mtim)));
    // Linux keeps no birth time in stat; the change time stands in for it.
    add("st_birthtime", QByteArray::number(std::min(ns(st.st_ctim), ns(st.st_mtim))));
    if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        // readlink() writes no closing NUL, so its result is the length to use. If it fails, the
        // key is left out and the rest is still sent.
        const ssize_t n = ::readlink(r.hostPath.c_str(), target, sizeof target - 1);
        if (n >= 0)
            add("LinkTarget", QByteArray(target, qsizetype(n)));   // as stored
    }
    return reply(OpData, {}, info);
}

// Reports the values the simulated device is set up with, not the state of the host's disk. A
// missing model becomes an empty string and a missing size 0.
bool AfcSession::deviceInfo()
{
    c_.log(QStringLiteral("DEVICE_INFO"));
    SimulatedDevice &device = c_.device();
    QByteArray info;
    const auto add = [&info](const char *key, const QByteArray &value) {
        info.append(key);
        info.append('\0');
        info.append(value);
        info.append('\0');
    };
    add("Model", device.value({}, QStringLiteral("ProductType")).value_or(QVariant()).toString().toUtf8());
    add("FSTotalBytes", QByteArray::number(device.value(QStringLiteral("com.apple.disk_usage"),
                                                        QStringLiteral("TotalDataCapacity"))
                                               .value_or(QVariant(0))
                                               .toULongLong()));
    add("FSFreeBytes", QByteArray::number(device.value(QStringLiteral("com.apple.disk_usage"),
                                                       QStringLiteral("TotalDataAvailable"))
                                              .value_or(QVariant(0))
                                              .toULongLong()));
    add("FSBlockSize", "4096");
    return reply(OpData, {}, info);
}

// Checks the mode, resolves the path, rules out folders and then opens the file. A handle is made
// only after the open has worked, so a failed request leaves no entry behind.
bool AfcSession::open(quint64 mode, const QString &afcPath)
{
    int flags = 0;
    switch (mode) {
    case AFC_FOPEN_RDONLY: flags = O_RDONLY; break;
    // Read-write creates a missing file but keeps the content of an existing one; the two modes
    // with O_TRUNC empty it at open.
    case AFC_FOPEN_RW: flags = O_RDWR | O_CREAT; break;
    case AFC_FOPEN_WRONLY: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case AFC_FOPEN_WR: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case AFC_FOPEN_APPEND: flags = O_WRONLY | O_APPEND | O_CREAT; break;
    case AFC_FOPEN_RDAPPEND: flags = O_RDWR | O_APPEND | O_CREAT; break;
    default:
        c_.log(QStringLiteral("OPEN %1 with bad mode %2").arg(afcPath).arg(mode));
        return status(AFC_E_INVALID_ARG);
    }
    const MediaRoot::Resolved r = path(afcPath, true);
    if (r.error || r.isRoot) {
        c_.log(QStringLiteral("OPEN %1 mode %2 -> %3").arg(afcPath).arg(mode).arg(r.isRoot ? quint64(AFC_E_OBJECT_IS_DIR) : r.error));
        return status(r.isRoot ? quint64(AFC_E_OBJECT_IS_DIR) : r.error);
    }
    // The device is told before the file is looked at or opened, so whatever it does to the file
    // during this call is done before the descriptor exists. Other modes and other files do not
    // trigger it.
    if (mode == AFC_FOPEN_RDONLY && r.devicePath == QLatin1String("/PhotoData/Photos.sqlite"))
        c_.device().photoLibraryAboutToBeRead();
    // A folder needs its own test because a plain read-only open() of a folder succeeds on Linux.
    struct stat st{};
    if (::stat(r.hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        c_.log(QStringLiteral("OPEN %1 -> is a folder").arg(afcPath));
        return status(AFC_E_OBJECT_IS_DIR);
    }
    // The resolved path has no symlink left; O_NOFOLLOW keeps it so.
    const int fd = ::open(r.hostPath.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        // Taken before the log call, which could change errno.
        const quint64 error = afcError(errno);
        c_.log(QStringLiteral("OPEN %1 mode %2 -> %3").arg(afcPath).arg(mode).arg(error));
        return status(error);
    }
    const quint64 handle = nextHandle_++;
    // The index operator creates the entry with its defaults, and the lines below fill it in.
    OpenFile &f = files_[handle];
    f.fd = fd;
    f.devicePath = r.devicePath;
    // The faults are looked up once per open by the resolved path. Changing them later does not
    // reach a handle that is already open, and a second open starts with fresh counters.
    f.readLimit = controls_.readLimit(r.devicePath);
    f.writeLimit = controls_.writeLimit(r.devicePath);
    f.endless = controls_.isFileEndless(r.devicePath);
    c_.log(QStringLiteral("OPEN %1 mode %2 -> handle %3").arg(afcPath).arg(mode).arg(handle));
    return reply(OpFileOpenResult, u64(handle));
}

// Gives back what is there up to the wanted length. At the end of the file that is a successful
// reply with no data, not an error status.
bool AfcSession::read(quint64 handle, quint64 length)
{
    OpenFile *f = file(handle);
    if (!f)
        return status(AFC_E_INVALID_ARG);
    // With a limit of 1000 and requests of 600 bytes, the first read gives 600, the second is cut
    // to 400 and the third fails here.
    if (f->readLimit && f->bytesRead >= *f->readLimit) {
        c_.log(QStringLiteral("READ %1 fails after %2 bytes (fault)").arg(f->devicePath).arg(f->bytesRead));
        return status(AFC_E_READ_ERROR);
    }
    quint64 wanted = std::min(length, kMaxRead);
    if (f->readLimit)
        wanted = std::min<quint64>(wanted, quint64(*f->readLimit - f->bytesRead));
    QByteArray data(qsizetype(wanted), Qt::Uninitialized);
    qsizetype got = 0;
    // One ::read() may give less than asked for, so it is repeated until the buffer is full or the
    // file ends. An interrupted call is simply tried again.
    while (got < data.size()) {
        const ssize_t n = ::read(f->fd, data.data() + got, size_t(data.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return status(afcError(errno));
        }
        if (n == 0)
            break;
        got += n;
    }
    // Fills up to the wanted size, which the read limit has already cut, so an endless file with a
    // limit still fails in the end. The filler bytes count as read.
    if (f->endless) {
        std::fill(data.begin() + got, data.end(), '\0');
        got = data.size();
    }
    // Cuts off the part of the buffer that was not filled and holds uninitialised bytes.
    data.truncate(got);
    f->bytesRead += got;
    if (c_.isLogging())
        c_.log(QStringLiteral("READ %1 %2 -> %3").arg(f->devicePath).arg(length).arg(got));
    return reply(OpData, {}, data);
}

bool AfcSession::write(quint64 handle, const char *data, qint64 length)
{
    OpenFile *f = file(handle);
    if (!f)
        return status(AFC_E_INVALID_ARG);
    // With a limit of 1000, a first write of 600 bytes passes, and a second one stores 400 and
    // then reports an error. Later ones store nothing, as the clamp stops at 0. What was stored
    // stays in the file.
    qint64 allowed = length;
    if (f->writeLimit)
        allowed = std::clamp<qint64>(*f->writeLimit - f->bytesWritten, 0, length);
    qint64 done = 0;
    // ::write() may take only part of the data, so the rest is offered again.
    while (done < allowed) {
        const ssize_t n = ::write(f->fd, data + done, size_t(allowed - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return status(afcError(errno));
        }
        done += n;
    }
    f->bytesWritten += done;
    if (c_.isLogging())
        c_.log(QStringLiteral("WRITE %1 %2 -> %3").arg(f->devicePath).arg(length).arg(done));
    if (allowed < length) {
        c_.log(QStringLiteral("WRITE %1 fails after %2 bytes (fault)").arg(f->devicePath).arg(f->bytesWritten));
        return status(AFC_E_WRITE_ERROR);
    }
    return status(AFC_E_SUCCESS);
}

bool AfcSession::makeDirectory(const QString &afcPath)
{
    // Like a device, this makes missing parents too, and an existing folder is fine.
    QStringList parts;
    if (!MediaRoot::splitPath(afcPath, parts)) {
        c_.log(QStringLiteral("MKDIR %1 -> refused").arg(afcPath));
        return status(AFC_E_PERM_DENIED);
    }
    QString prefix;
    // Works down from the top: DCIM/100APPLE is tried as /DCIM and then as /DCIM/100APPLE. Each
    // level is resolved anew, so links and refusals count on the way down. A failure further down
    // leaves the folders already made, and a path without parts succeeds without making anything.
    for (const QString &part : parts) {
        prefix += QLatin1Char('/') + part;
        const MediaRoot::Resolved r = path(prefix, true);
        if (r.error) {
            c_.log(QStringLiteral("MKDIR %1 -> %2").arg(afcPath).arg(r.error));
            return status(r.error);
        }
        struct stat st{};
        if (::stat(r.hostPath.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return status(AFC_E_OBJECT_EXISTS);
            continue;
        }
        // EEXIST is accepted because something else may have made the folder since the stat()
        // above.
        if (::mkdir(r.hostPath.c_str(), 0755) != 0 && errno != EEXIST)
            return status(afcError(errno));
    }
    c_.log(QStringLiteral("MKDIR %1").arg(afcPath));
    return status(AFC_E_SUCCESS);
}

// Acts on a final symlink itself rather than on what it leads to, and refuses to delete the root
// of the served folder.
bool AfcSession::remove(const QString &afcPath, bool recursive)
{
    const MediaRoot::Resolved r = path(afcPath, false);
    const char *name = recursive ? "REMOVE_ALL" : "REMOVE";
    if (r.error || r.isRoot) {
        c_.log(QStringLiteral("%1 %2 -> refused").arg(QLatin1String(name), afcPath));
        return status(r.isRoot ? quint64(AFC_E_PERM_DENIED) : r.error);
    }
    struct stat st{};
    // Needed for the recursive case: remove_all() treats a missing path as success, while the
    // client should hear that nothing was there.
    if (::lstat(r.hostPath.c_str(), &st) != 0)
        return status(afcError(errno));
    // Apart from the refusal list in path(), so a file can stay readable while its removal is
    // refused. The question is asked for the named path alone, not for what a recursive removal
    // finds inside it.
    if (controls_.isRemovalRefused(r.devicePath)) {
        c_.log(QStringLiteral("%1 %2 -> refused (fault)").arg(QLatin1String(name), afcPath));
        return status(AFC_E_PERM_DENIED);
    }
    quint64 result = quint64(AFC_E_SUCCESS);
    if (recursive) {
        // remove_all deletes symlinks themselves, never what they point to.
        std::error_code error;
        // The overload with an error code does not throw. On POSIX its value is an errno number,
        // which afcError() understands.
        std::filesystem::remove_all(r.hostPath, error);
        result = error ? afcError(error.value()) : quint64(AFC_E_SUCCESS);
    } else if (S_ISDIR(st.st_mode)) {
        // rmdir() may report a folder with content as EEXIST. Left to afcError(), that would reach
        // the client as "object exists", so both codes are caught here.
        result = ::rmdir(r.hostPath.c_str()) == 0 ? quint64(AFC_E_SUCCESS)
                 : (errno == EEXIST || errno == ENOTEMPTY) ? quint64(AFC_E_DIR_NOT_EMPTY)
                                                            : afcError(errno);
    } else {
        result = ::unlink(r.hostPath.c_str()) == 0 ? quint64(AFC_E_SUCCESS) : afcError(errno);
    }
    c_.log(QStringLiteral("%1 %2 -> %3").arg(QLatin1String(name), afcPath).arg(result));
    return status(result);
}

// Neither path follows a final symlink, so a link is moved as a link and a link at the target is
// replaced.
bool AfcSession::rename(const QString &from, const QString &to)
{
    const MediaRoot::Resolved source = path(from, false);
    const MediaRoot::Resolved target = path(to, false);
    // When both paths are unusable the client gets the error of the source.
    quint64 result = source.error ? source.error : target.error;
    if (!result && (source.isRoot || target.isRoot))
        result = quint64(AFC_E_PERM_DENIED);
    // The leading colons pick the system call over this member of the same name. It replaces an
    // existing target file without asking.
    if (!result && ::rename(source.hostPath.c_str(), target.hostPath.c_str()) != 0)
        result = afcError(errno);
    c_.log(QStringLiteral("RENAME %1 %2 -> %3").arg(from, to).arg(result));
    return status(result);
}

// Collects the outcome in result, where zero is success, so each later step runs only if the
// earlier ones passed and there is one log line for all outcomes.
bool AfcSession::makeLink(quint64 type, const QString &target, const QString &link)
{
    const MediaRoot::Resolved at = path(link, false);
    quint64 result = at.error ? at.error : at.isRoot ? quint64(AFC_E_OBJECT_EXISTS) : quint64(AFC_E_SUCCESS);
    if (!result && type == AFC_SYMLINK) {
        // The target is worked out together with the link's own device path, and the host path
        // that results is what the symlink stores. This way does not pass through path(), so the
        // refusal list has to be asked separately.
        const MediaRoot::Resolved to = root_.linkTarget(at.devicePath, target);
        result = to.error;
        if (!result && controls_.isPathRefused(to.devicePath))
            result = quint64(AFC_E_PERM_DENIED);
        if (!result && ::symlink(to.hostPath.c_str(), at.hostPath.c_str()) != 0)
            result = afcError(errno);
    } else if (!result && type == AFC_HARDLINK) {
        // path() already covers the refusal list here. A final symlink is not followed, so the new
        // name is given to the link itself, as link() does on Linux.
        const MediaRoot::Resolved to = path(target, false);
        // When hard links are switched off, that answer comes before an error in the target path.
        result = controls_.hardLinksUnsupported() ? quint64(AFC_E_OP_NOT_SUPPORTED) : to.error;
        if (!result && ::link(to.hostPath.c_str(), at.hostPath.c_str()) != 0)
            result = afcError(errno);
    } else if (!result) {
        result = quint64(AFC_E_INVALID_ARG);
    }
    c_.log(QStringLiteral("MAKE_LINK %1 %2 -> %3 -> %4").arg(type).arg(link, target).arg(result));
    return status(result);
}

// Sets the modification time alone and follows a final symlink to the file behind it.
bool AfcSession::setFileTime(quint64 nanoseconds, const QString &afcPath)
{
    const MediaRoot::Resolved r = path(afcPath, true);
    quint64 result = r.error;
    if (!result) {
        timespec times[2];
        times[0].tv_sec = 0;
        // Tells utimensat() to leave the access time as it is; the seconds beside it are then
        // ignored.
        times[0].tv_nsec = UTIME_OMIT;
        // Splits the count into seconds and a rest below one second: 1500000000 becomes 1 s and
        // 500000000 ns.
        times[1].tv_sec = time_t(nanoseconds / 1000000000ull);
        times[1].tv_nsec = long(nanoseconds % 1000000000ull);
        if (::utimensat(AT_FDCWD, r.hostPath.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
            result = afcError(errno);
    }
    c_.log(QStringLiteral("SET_FILE_TIME %1 -> %2").arg(afcPath).arg(result));
    return status(result);
}

// Changes the size by path, without an open handle. A size beyond the end extends the file with
// zero bytes, and a missing file is an error rather than created.
bool AfcSession::truncatePath(quint64 size, const QString &afcPath)
{
    const MediaRoot::Resolved r = path(afcPath, true);
    quint64 result = r.error;
    if (!result && r.isRoot)
        result = quint64(AFC_E_OBJECT_IS_DIR);
    if (!result && ::truncate(r.hostPath.c_str(), off_t(size)) != 0)
        result = afcError(errno);
    c_.log(QStringLiteral("TRUNCATE %1 %2 -> %3").arg(afcPath).arg(size).arg(result));
    return status(result);
}

} // namespace

// Serves the device's media folder.
void AfcService::serve(ServiceConnection &connection)
{
    serve(connection, connection.device().mediaPath());
}

// Stays in this call until the session ends; the session's destructor then closes what the client
// left open.
void AfcService::serve(ServiceConnection &connection, const QString &rootPath)
{
    AfcSession session(connection, rootPath);
    session.run();
}

void AfcService::serveCrashLogs(ServiceConnection &connection)
{
    // A device that has not crashed: nothing to copy.
    const QTemporaryDir empty;
    if (!empty.isValid()) {
        connection.log(QStringLiteral("no folder for the crash logs, closing"));
        return;
    }
    // The call returns when the client is done, so the temporary folder lasts for the whole
    // session. It is deleted afterwards along with anything the client put there.
    serve(connection, empty.path());
}

} // namespace devicesim
