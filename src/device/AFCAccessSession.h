#pragma once

// What the parts behind AFCDirectoryAccess share: the one connection, the device it reaches,
// where copy notifications go, and the texts and path helpers of the file operations. Used
// only by those parts (the rest of the system calls AFCDirectoryAccess).

#include "AFCConnection.h"
#include "DeviceFileResult.h"
#include "DeviceNotifications.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class NotificationCenter;

// A value of a device query, or why there is none. No value with a successful result is a
// plain "nothing there" (an empty folder, a missing file asked about by existence).
template <typename T>
struct DeviceFileValue {
    std::optional<T> value;
    DeviceFileResult result;

    DeviceFileValue() = default;
    DeviceFileValue(T v) : value(std::move(v)) {}
    DeviceFileValue(DeviceFileResult failure) : result(std::move(failure)) {}

    explicit operator bool() const { return value.has_value(); }
    const T &operator*() const { return *value; }
    T &operator*() { return *value; }
    const T *operator->() const { return &*value; }
    T *operator->() { return &*value; }
};

// The connection and the settings of one AFCDirectoryAccess. Thread-safe.
class AFCAccessSession {
public:
    // owner: the AFCDirectoryAccess, the sender of its copy notifications.
    AFCAccessSession(std::shared_ptr<AFCConnection> connection, const void *owner);

    // The connection to make a call on; null once closed. One cut off is replaced by a fresh one
    // first (see setReopen) when the device answers: a device counted silent is asked again
    // here, at most once every few seconds (DeviceResponsiveness::mayCall).
    std::shared_ptr<AFCConnection> usableConnection();
    // The connection as it stands, cut or not; null once closed. Opens nothing.
    std::shared_ptr<AFCConnection> current() const;
    // How to open a fresh connection to the same service (starting it on the device).
    void setReopen(std::function<std::shared_ptr<AFCConnection>()> reopen);
    // A fresh connection to the same service, besides this one (see setReopen); null when no way
    // to open one was set or the device refused.
    std::shared_ptr<AFCConnection> openAnother() const;
    // Drops the connection; the previous one (null when already closed).
    std::shared_ptr<AFCConnection> take();

    void setDeviceKey(const QString &key);
    QString deviceKey() const;

    void setNotificationCenter(NotificationCenter *center);
    // The centre set, or the default one.
    NotificationCenter &center() const;
    // The sender of the copy notifications.
    QVariant sender() const;

private:
    mutable std::mutex mutex_;
    // Replaced by usableConnection(), which every part calls before its device calls.
    std::shared_ptr<AFCConnection> connection_;
    std::function<std::shared_ptr<AFCConnection>()> reopen_;
    QString deviceKey_;
    NotificationCenter *center_ = nullptr;
    const void *owner_ = nullptr;
};

namespace afcaccess {

inline const QString kInputPathIsNil = QStringLiteral("Input path is nil");
inline const QString kNotOpen = QStringLiteral("Connection is not open");
inline const QString kWontOverwrite = QStringLiteral("Won't overwrite existing file");
inline const QString kCantOpenInput = QStringLiteral("Can't open input file");
inline const QString kCantOpenOutput = QStringLiteral("Can't open output file");

inline const QString &kCopyBegin = DeviceNotification::AFCFileCopyBegin;
inline const QString &kCopyProgress = DeviceNotification::AFCFileCopyProgress;
inline const QString &kCopyDone = DeviceNotification::AFCFileCopyDone;

inline DeviceFileResult failure(AFCStatus status, const QString &text)
{
    return DeviceFileResult::failure(status, text);
}
inline DeviceFileResult notOpen()
{
    return failure(AFCStatus::ConnectionLost, kNotOpen);
}
inline DeviceFileResult pathIsNil()
{
    return failure(AFCStatus::InvalidArgument, kInputPathIsNil);
}

// The failure of a framework call made on `on` as text ("<call> failed: Return code = 0x…");
// success for a successful call. A call the device gave no answer to says which the device is
// now (DeviceFileResult::noAnswer). logged: whether a failure is a line in the log (an answer
// that is no fault, such as a path that is not there, is not).
DeviceFileResult checkStatus(const AFCConnection &on, const AFCResult<void> &r, const char *call, const QString &path,
                             bool logged = true);
template <typename T>
DeviceFileResult checkStatus(const AFCConnection &on, const AFCResult<T> &r, const char *call, const QString &path,
                             bool logged = true)
{
    return checkStatus(on, r ? AFCResult<void>::success() : AFCResult<void>::failure(r.status, r.code), call, path,
                       logged);
}

QString lastComponent(const QString &path);
QString standardized(const QString &path);
QString joined(const QString &folder, const QString &name);
QString parentOf(const QString &path);
// A listing's entry that is neither refused nor one of this program's files in transit.
bool listed(const QString &name, const QString &folder);
qint64 sizeOf(const std::optional<QVariantMap> &info);

} // namespace afcaccess
