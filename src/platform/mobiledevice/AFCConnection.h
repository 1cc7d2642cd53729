#pragma once

#include "AFCFileRef.h"
#include "AFCStatus.h"
#include "AMServiceRef.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

enum class AFCFileMode {
    Read,            // read only
    WriteTruncate,   // write; creates the file or empties it
    ReadWrite,       // read and write; creates the file, keeps its content
};

enum class AFCLinkType { Hard, Symbolic };

// Key/value pairs as the file service lists them ("st_size", "st_ifmt", ...).
using AFCKeyValues = QList<QPair<QString, QString>>;

// The pairs of a NULL-ended list of key, value, key, value, ... strings as the library hands
// out the service's answers; an odd last key has no value and is dropped.
AFCKeyValues AFCKeyValuesFromList(char **list);

// One connection to the device's file service. Owns the library client; open
// files keep it alive until they are closed. Calls on the client take turns, so one
// connection may be used from several threads. Calls that should answer at once
// (information, listings, names, open, close) wait DeviceResponsiveness::kNoAnswer at
// most; reads, writes and removals the library's own limit.
class AFCConnection {
public:
    // Opens the file service on a started service (device link and descriptor).
    static AFCResult<std::shared_ptr<AFCConnection>> AFCConnectionOpen(idevice_private *device,
                                                                       lockdownd_service_descriptor *service);
    // The same on a started service, which the connection then keeps for as long
    // as the client (or any of its open files) lives.
    static AFCResult<std::shared_ptr<AFCConnection>> AFCConnectionOpen(AMServiceRef service);
    ~AFCConnection();
    AFCConnection(const AFCConnection &) = delete;
    AFCConnection &operator=(const AFCConnection &) = delete;

    AFCResult<AFCKeyValues> AFCDeviceInfoOpen();
    AFCResult<AFCKeyValues> AFCFileInfoOpen(const QString &path);
    // The names of a folder, "." and ".." included; NotADirectory for a file.
    AFCResult<QStringList> AFCDirectoryOpen(const QString &path);
    AFCResult<void> AFCDirectoryCreate(const QString &path);
    AFCResult<void> AFCRemovePath(const QString &path);
    AFCResult<void> AFCRenamePath(const QString &from, const QString &to);
    AFCResult<void> AFCLinkPath(AFCLinkType type, const QString &target, const QString &link);
    AFCResult<void> AFCSetModTime(const QString &path, uint64_t nanosecondsSince1970);
    AFCResult<AFCFileRef> AFCFileRefOpen(const QString &path, AFCFileMode mode);

    // Whether the device still answers (shared with its other services).
    const DeviceResponsivenessPtr &responsiveness() const { return responsiveness_; }
    // The device counts as silent now (see DeviceResponsiveness::isUnresponsive).
    bool deviceCountsSilent() const { return responsiveness_ && responsiveness_->isUnresponsive(); }
    // A call on this connection went unanswered: the connection is of no use any more, though
    // the device may still answer on a fresh one.
    bool wasCut() const { return client_->unanswered.load(); }

private:
    AFCConnection(std::shared_ptr<AFCClient> client, DeviceResponsivenessPtr responsiveness);
    // A call that may work long, and one that should answer at once (see AFCClient).
    template <typename Call>
    int guarded(Call &&call);
    template <typename Call>
    int quick(Call &&call);
    static AFCResult<std::shared_ptr<AFCConnection>> openWith(idevice_private *device, lockdownd_service_descriptor *service,
                                                              std::shared_ptr<AMServiceRef> keepAlive);
    std::shared_ptr<AFCClient> client_;
    DeviceResponsivenessPtr responsiveness_;
};
