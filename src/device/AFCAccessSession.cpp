/*
 * Holds the one connection the file operations share, with the device key, the notification centre
 * and the way to open a replacement, all behind one mutex. usableConnection() swaps a cut
 * connection for a fresh one before handing it out; take() empties the session, after which
 * usableConnection() and current() return null. The mutex is held just to copy or change members,
 * not while a connection is being opened. The afcaccess helpers turn call results into failure
 * texts and take device paths apart.
 */
#include "AFCAccessSession.h"

#include "DeviceLog.h"
#include "DevicePathName.h"
#include "NotificationCenter.h"

#include <QDir>

AFCAccessSession::AFCAccessSession(std::shared_ptr<AFCConnection> connection, const void *owner)
    : connection_(std::move(connection)), owner_(owner)
{
}

std::shared_ptr<AFCConnection> AFCAccessSession::current() const
{
    std::lock_guard lock(mutex_);
    return connection_;
}

std::shared_ptr<AFCConnection> AFCAccessSession::usableConnection()
{
    std::shared_ptr<AFCConnection> current;
    std::function<std::shared_ptr<AFCConnection>()> reopen;
    {
        std::lock_guard lock(mutex_);
        current = connection_;
        reopen = reopen_;
    }
    // Reopening needs a connection that was cut, a way to open another and a device that may be
    // called now. Otherwise the caller gets the connection as it stands, which can be null or
    // still cut.
    if (!current || !current->wasCut() || !reopen || !current->responsiveness()->mayCall())
        return current;
    // A slow answer cut the connection off; the device answered on a fresh one since. Opened
    // without the lock: it takes the device's bracket, which a caller of this may hold.
    std::shared_ptr<AFCConnection> fresh = reopen();
    std::lock_guard lock(mutex_);
    // While the lock was free, another thread may have swapped the connection or take() may have
    // closed the session. The fresh one is then dropped, so a closed session stays closed and the
    // first swap wins.
    if (fresh && connection_ == current) {
        qCInfo(lcDevice) << "a connection cut off on a device that still answers was opened again";
        connection_ = std::move(fresh);
    }
    return connection_;
}

void AFCAccessSession::setReopen(std::function<std::shared_ptr<AFCConnection>()> reopen)
{
    std::lock_guard lock(mutex_);
    reopen_ = std::move(reopen);
}

std::shared_ptr<AFCConnection> AFCAccessSession::openAnother() const
{
    std::function<std::shared_ptr<AFCConnection>()> reopen;
    {
        std::lock_guard lock(mutex_);
        reopen = reopen_;
    }
    // Opened without the lock, as usableConnection() does.
    return reopen ? reopen() : nullptr;
}

std::shared_ptr<AFCConnection> AFCAccessSession::take()
{
    std::lock_guard lock(mutex_);
    std::shared_ptr<AFCConnection> c = std::move(connection_);
    connection_.reset();
    return c;
}

void AFCAccessSession::setDeviceKey(const QString &key)
{
    std::lock_guard lock(mutex_);
    deviceKey_ = key;
}

QString AFCAccessSession::deviceKey() const
{
    std::lock_guard lock(mutex_);
    return deviceKey_;
}

void AFCAccessSession::setNotificationCenter(NotificationCenter *center)
{
    std::lock_guard lock(mutex_);
    center_ = center;
}

NotificationCenter &AFCAccessSession::center() const
{
    std::lock_guard lock(mutex_);
    return center_ ? *center_ : NotificationCenter::defaultCenter();
}

QVariant AFCAccessSession::sender() const
{
    return QVariant::fromValue(const_cast<void *>(owner_));
}

namespace afcaccess {

DeviceFileResult checkStatus(const AFCConnection &on, const AFCResult<void> &r, const char *call, const QString &path,
                             bool logged)
{
    if (r)
        return DeviceFileResult::success();
    // The code is written as at least four upper-case hex digits: 10 becomes 0x000A.
    const QString text = QStringLiteral("%1 failed: Return code = 0x%2")
                             .arg(QLatin1String(call))
                             .arg(QString::number(r.code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    const DeviceFileResult result = r.status == AFCStatus::TimedOut
                                        ? DeviceFileResult::noAnswer(text, on.deviceCountsSilent())
                                        : failure(r.status, text);
    if (logged)
        qCDebug(lcDevice) << result.error << path;
    return result;
}

// Trailing slashes do not count: "/DCIM/100/" gives "100". The root "/" gives an empty name.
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

// "/DCIM/a.jpg" gives "/DCIM", "/DCIM" gives "/", and the root is its own parent. A bare name
// without a slash gives an empty string.
QString parentOf(const QString &path)
{
    const QString p = standardized(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

bool listed(const QString &name, const QString &folder)
{
    return DevicePathName::check(name, folder) == DevicePathName::Verdict::Use
           && !DevicePathName::isTransferTemporary(name);
}

qint64 sizeOf(const std::optional<QVariantMap> &info)
{
    return info ? info->value(QStringLiteral("st_size")).toLongLong() : 0;
}

} // namespace afcaccess
