#pragma once

#include "DeviceProfile.h"
#include "RequestLog.h"
#include "ServiceRegistry.h"
#include "SimulatedDevice.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace devicesim {

// A usbmuxd on a Unix socket with simulated devices behind it, speaking the wire
// protocols a real device speaks (usbmuxd, lockdownd with its sessions over TLS, AFC,
// notification proxy), so libimobiledevice and the tools built on it work unchanged. Point them at it
// with USBMUXD_SOCKET_ADDRESS=UNIX:<socketPath>.
//
//   devicesim::Simulator sim("/tmp/x/usbmuxd.sock");
//   auto &dev = sim.addDevice(devicesim::profile("iphone-9.3.5"), "/tmp/x/media");
//   dev.attach();
//   dev.controls().setPairingOutcome(devicesim::PairingOutcome::TrustPending, 2);
//   ...
//   dev.detach();
//
// One thread per connection with blocking IO; no Qt event loop is needed. The
// destructor closes every socket and joins every thread.
class Simulator
{
public:
    struct Options
    {
        // Pair records (and the system BUID) are kept in memory; with a folder they
        // are also loaded from and saved there ("<UDID>.plist", "SystemBUID").
        QString pairRecordDir;
    };

    // Listens on socketPath (a stale socket there is replaced). Throws
    // std::runtime_error when the socket cannot be created.
    explicit Simulator(const QString &socketPath);
    Simulator(const QString &socketPath, const Options &options);
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    [[nodiscard]] QString socketPath() const { return socketPath_; }
    // The value for USBMUXD_SOCKET_ADDRESS: "UNIX:<socketPath>".
    [[nodiscard]] QString usbmuxdAddress() const { return QStringLiteral("UNIX:") + socketPath_; }

    // A new device, detached; mediaPath is created when missing. A device whose UDID is
    // already present replaces nothing: the existing one is returned.
    SimulatedDevice &addDevice(const DeviceProfile &profile, const QString &mediaPath);
    [[nodiscard]] SimulatedDevice *device(const QString &udid) const;
    [[nodiscard]] std::vector<SimulatedDevice *> devices() const;

    // Shorthands for the device's notification proxy (empty / 0 for an unknown UDID).
    [[nodiscard]] QStringList postedNotifications(const QString &udid) const;
    int relayNotification(const QString &udid, const QString &name);

    // Services StartService can start; add more (e.g. "com.apple.atc") at any time.
    [[nodiscard]] ServiceRegistry &services() { return services_; }

    // usbmuxd's pair records, by UDID.
    [[nodiscard]] std::optional<QByteArray> pairRecord(const QString &udid) const;
    void setPairRecord(const QString &udid, const QByteArray &record);
    void removePairRecord(const QString &udid);
    [[nodiscard]] QString systemBuid() const { return systemBuid_; }
    // The next `reads` requests for a pair record (ReadPairRecord) get no answer: their usbmuxd
    // connection closes, as a usbmuxd that is busy or restarting. The records stay as they are.
    void leavePairRecordReadsUnanswered(int reads);
    // As if a host had paired with the device already: stores a pair record for udid (HostID,
    // SystemBUID and the pairing's certificates and keys, which the session's TLS uses) and has
    // the device trust the HostID, so hosts skip pairing (and its costly key generation: the
    // host keys of preset pairings are made once per process). The device must have been added
    // first, or the record has no certificates. Returns the HostID.
    QString presetPairing(const QString &udid);

    // The device's photo library catching up with its camera folder: runs on the AFC
    // thread before a host opens "PhotoData/Photos.sqlite" for reading, so a photo removed
    // through the camera interface is gone from the library the host reads next. Empty:
    // the library is served as it is on disk.
    using PhotoLibraryUpkeep = std::function<void(SimulatedDevice &)>;
    void setPhotoLibraryUpkeep(PhotoLibraryUpkeep upkeep);

    // The request log (off by default).
    [[nodiscard]] RequestLog &requestLog() { return requestLog_; }
    [[nodiscard]] const RequestLog &requestLog() const { return requestLog_; }

    // Connections being served now (mux requests, listeners and tunnels).
    [[nodiscard]] int activeConnectionCount() const;

    // Sleeps up to `duration`, waking early when the simulator stops; false then.
    [[nodiscard]] bool pause(std::chrono::microseconds duration) const;
    [[nodiscard]] bool isStopping() const { return stopping_; }

private:
    friend class SimulatedDevice;
    struct Connection;

    void acceptLoop();
    void reapFinished();
    void serveMux(Connection *connection);
    // Returns false when the connection is done with (Listen and Connect take it over).
    bool handleMuxMessage(Connection *connection, quint32 tag, const QByteArray &body);
    bool sendMux(Connection *connection, quint32 tag, const QByteArray &xml);
    bool sendResult(Connection *connection, quint32 tag, quint64 number);
    void serveListener(Connection *connection, quint32 tag);
    void serveTunnel(Connection *connection, quint32 tag, quint64 deviceId, quint16 port);
    void attachDevice(SimulatedDevice &device);
    void detachDevice(SimulatedDevice &device);
    void closeTunnels(SimulatedDevice &device);
    void broadcast(const QByteArray &xml); // to listeners; caller holds muxMutex_
    [[nodiscard]] QByteArray deviceRecord(const SimulatedDevice &device, quint32 id) const;
    void loadPairRecords();
    void savePairRecordFile(const QString &udid, const QByteArray *record) const;
    void log(const QString &line) { requestLog_.add(line); }

    const QString socketPath_;
    const Options options_;
    QString systemBuid_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;

    // Guards connections, attachment states and listener pushes.
    mutable std::mutex muxMutex_;
    std::list<std::unique_ptr<Connection>> connections_;
    quint32 nextDeviceId_ = 1;

    mutable std::mutex devicesMutex_;
    std::vector<std::unique_ptr<SimulatedDevice>> devices_;

    mutable std::mutex pairMutex_;
    int unansweredPairRecordReads_ = 0;   // under pairMutex_
    std::map<QString, QByteArray> pairRecords_;

    mutable std::mutex stopMutex_;
    mutable std::condition_variable stopCondition_;

    ServiceRegistry services_;
    mutable std::mutex upkeepMutex_;
    PhotoLibraryUpkeep photoLibraryUpkeep_;
    RequestLog requestLog_;
};

} // namespace devicesim
