/*
 * Wraps one open device file so that its operations report through a plain return value, with the
 * last status and error text kept in the object. The operations first pass checkOpen(), then make
 * one or more calls on file_, then hand status and code to check(), which fills lastStatus_ and
 * lasterror_. Those two fields describe the most recent recorded outcome, so read them before the
 * next operation. readUpTo() builds on readN().
 */
#include "AFCFileReference.h"

#include "DeviceFileResult.h"
#include "DeviceLog.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <limits>

// Success updates lastStatus_ but leaves lasterror_ alone, so old error text can outlive a later
// good call; judge by the status. A failure reads like "AFCFileRefRead failed: 7", and a timeout
// passes that text through noAnswer().
bool AFCFileReference::check(AFCStatus status, int code, const char *call)
{
    lastStatus_ = status;
    if (status == AFCStatus::Success)
        return true;
    lasterror_ = QStringLiteral("%1 failed: %2").arg(QLatin1String(call)).arg(code);
    if (status == AFCStatus::TimedOut)
        lasterror_ = DeviceFileResult::noAnswer(lasterror_, file_.deviceCountsSilent()).error;
    return false;
}

bool AFCFileReference::checkOpen()
{
    if (isOpen())
        return true;
    lastStatus_ = AFCStatus::InvalidArgument;
    lasterror_ = QStringLiteral("File is not open");
    return false;
}

qint64 AFCFileReference::readN(qint64 count, char *buffer)
{
    if (!checkOpen())
        return -1;
    if (count <= 0)
        return 0;
    // The device call takes a 32-bit length, so a larger count is cut: 5368709120 becomes
    // 4294967295. Callers must accept fewer bytes than they asked for.
    const auto length = static_cast<uint32_t>(std::min<qint64>(count, std::numeric_limits<uint32_t>::max()));
    const AFCResult<uint32_t> r = file_.AFCFileRefRead(buffer, length);
    if (!check(r.status, r.code, "AFCFileRefRead"))
        return -1;
    return r.value;
}

std::optional<QByteArray> AFCFileReference::readUpTo(qint64 length)
{
    if (length < 0)
        return std::nullopt;
    // The buffer can stay uninitialized because truncate() below cuts off whatever was not filled.
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 got = 0;
    while (got < length) {
        const qint64 n = readN(length - got, bytes.data() + got);
        // A failure drops the bytes already read, so a partial result is not mistaken for a short
        // file.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

bool AFCFileReference::writeN(qint64 count, const char *bytes)
{
    if (!checkOpen())
        return false;
    if (count <= 0)
        return true;
    qint64 done = 0;
    while (done < count) {
        // Data goes out in pieces of at most 64 MiB: 150 MiB is offered as 64, 64 and 22. Progress
        // follows the count the device reports, so a short write resumes at the right byte.
        const auto piece = static_cast<uint32_t>(std::min<qint64>(count - done, 64 * 1024 * 1024));
        const AFCResult<uint32_t> r = file_.AFCFileRefWrite(bytes + done, piece);
        if (!check(r.status, r.code, "AFCFileRefWrite"))
            return false;
        done += r.value;
    }
    return true;
}

bool AFCFileReference::seek(qint64 offset, int whence)
{
    if (!checkOpen())
        return false;
    const AFCResult<void> r = file_.AFCFileRefSeek(offset, whence);
    return check(r.status, r.code, "AFCFileRefSeek");
}

bool AFCFileReference::tell(qint64 *position)
{
    if (!checkOpen())
        return false;
    const AFCResult<uint64_t> r = file_.AFCFileRefTell();
    if (!check(r.status, r.code, "AFCFileRefTell"))
        return false;
    if (position)
        *position = static_cast<qint64>(r.value);
    return true;
}

bool AFCFileReference::setFileSize(qint64 size)
{
    if (!checkOpen())
        return false;
    // Clamping comes before the cast, since -1 as unsigned would ask for 18446744073709551615
    // bytes. A negative size therefore empties the file.
    const AFCResult<void> r = file_.AFCFileRefSetFileSize(static_cast<uint64_t>(std::max<qint64>(size, 0)));
    return check(r.status, r.code, "AFCFileRefSetFileSize");
}

bool AFCFileReference::lock(int attempts, std::chrono::milliseconds pause, const std::atomic<bool> *stop)
{
    if (attempts <= 0 || !checkOpen())
        return false;
    for (int i = 0; i < attempts; ++i) {
        if (stop && stop->load())
            return false;
        const AFCResult<void> r = file_.AFCFileRefLock();
        if (check(r.status, r.code, "AFCFileRefLock"))
            return true;
        // Only a lock held elsewhere is worth waiting for; a lost link is not.
        if (r.status != AFCStatus::Busy)
            return false;
        // No pause follows the last attempt, so three attempts wait twice.
        if (i + 1 == attempts)
            break;
        // Wait in short slices so a stop request is honoured promptly.
        QDeadlineTimer deadline(pause);
        while (!deadline.hasExpired()) {
            if (stop && stop->load())
                return false;
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(deadline.remainingTime(), 20)));
        }
    }
    qCWarning(lcDevice) << "file lock not taken after" << attempts << "attempts:" << lasterror_;
    return false;
}

bool AFCFileReference::unLock()
{
    if (!checkOpen())
        return false;
    const AFCResult<void> r = file_.AFCFileRefUnlock();
    return check(r.status, r.code, "AFCFileRefUnlock");
}

bool AFCFileReference::closeFile()
{
    if (!checkOpen())
        return false;
    const AFCResult<void> r = file_.AFCFileRefClose();
    return check(r.status, r.code, "AFCFileRefClose");
}
