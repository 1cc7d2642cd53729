#pragma once

#include "DeviceControls.h"
#include "DeviceProfile.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace devicesim {

class DeviceKey;
class Simulator;

// One simulated iPhone, iPad or iPod touch on a Simulator: its identity and lockdownd
// values, the folder served as its media area over AFC, its controls and what its
// notification proxy saw. Created with Simulator::addDevice(), owned by the simulator;
// every method is thread-safe.
class SimulatedDevice
{
public:
    SimulatedDevice(const SimulatedDevice &) = delete;
    SimulatedDevice &operator=(const SimulatedDevice &) = delete;
    ~SimulatedDevice();

    [[nodiscard]] QString udid() const { return udid_; }
    [[nodiscard]] QString profileName() const { return profileName_; }
    // The host folder served as the device's media area ("/" over AFC).
    [[nodiscard]] QString mediaPath() const { return mediaPath_; }
    [[nodiscard]] quint32 usbProductId() const { return usbProductId_; }

    // Plug in and unplug. attach() announces the device to usbmuxd listeners with a new
    // DeviceID; detach() announces its removal and closes every tunnel to it, also one
    // in the middle of a handshake or a copy. Both do nothing when already so.
    void attach();
    void detach();
    [[nodiscard]] bool isAttached() const;
    // The usbmuxd DeviceID of the current attachment; 0 when detached.
    [[nodiscard]] quint32 deviceId() const;

    [[nodiscard]] DeviceControls &controls() { return controls_; }

    // lockdownd values; an empty domain is the one without a domain.
    [[nodiscard]] std::optional<QVariant> value(const QString &domain, const QString &key) const;
    [[nodiscard]] std::optional<QVariantMap> domainValues(const QString &domain) const;
    void setValue(const QString &domain, const QString &key, const QVariant &value);
    // The key is then missing: GetValue answers "MissingValue".
    void removeValue(const QString &domain, const QString &key);

    // Notification proxy: names the host posted (PostNotification), in order, and the
    // names some connection observes now.
    [[nodiscard]] QStringList postedNotifications() const;
    [[nodiscard]] QStringList observedNotifications() const;
    // Sends RelayNotification{name} to every proxy connection observing it; returns
    // how many got it.
    int relayNotification(const QString &name);
    // Waits until a proxy connection observes name (or was posted, for the second).
    [[nodiscard]] bool waitForObserver(const QString &name, std::chrono::milliseconds timeout) const;
    [[nodiscard]] bool waitForPostedNotification(const QString &name, std::chrono::milliseconds timeout) const;

    // --- used by the simulator and the services ---------------------------------------
    // The device's RSA key pair, whose public half is "DevicePublicKey"; made on first use.
    // Null when OpenSSL failed. (A "DevicePublicKey" set by hand does not change it.)
    [[nodiscard]] std::shared_ptr<const DeviceKey> deviceKey() const;
    // A new port for a started service; a client may connect to it once.
    [[nodiscard]] quint16 openServicePort(const QString &service);
    // The service behind a port opened by StartService, claiming it.
    [[nodiscard]] std::optional<QString> claimServicePort(quint16 port);
    void recordPostedNotification(const QString &name);
    void observeNotification(int socket, const QString &name);
    // Writes a frame to a notification proxy connection, serialised with relays.
    [[nodiscard]] bool sendNotificationFrame(int socket, const QByteArray &frame);
    void removeNotificationConnection(int socket);
    // The device's one link to the host (its cable), which carries the bytes of every connection
    // at the throttled rate: a transfer that may start at `from` and takes `duration` on the link
    // waits for the transfers already on it. When the transfer is through.
    [[nodiscard]] std::chrono::steady_clock::time_point takeLinkTurn(std::chrono::steady_clock::time_point from,
                                                                     std::chrono::microseconds duration);
    // Runs the simulator's photo-library upkeep for this device (see Simulator).
    void photoLibraryAboutToBeRead();

private:
    friend class Simulator;
    SimulatedDevice(Simulator &simulator, const DeviceProfile &profile, QString mediaPath);
    // Called by the simulator under its mux lock.
    void setAttachment(quint32 deviceId);
    void makePublicKeyIfPending() const; // caller holds mutex_
    void makeKeyIfMissing() const;       // caller holds mutex_

    Simulator &simulator_;
    const QString udid_;
    const QString profileName_;
    const QString mediaPath_;
    const quint32 usbProductId_;
    DeviceControls controls_;

    mutable std::mutex mutex_;
    quint32 deviceId_ = 0;
    mutable QVariantMap values_;
    std::map<QString, QVariantMap> domains_;
    std::map<quint16, QString> servicePorts_;
    quint16 nextPort_ = 49152;
    // The RSA key is made on first use: only pairing and sessions need it.
    mutable bool publicKeyPending_ = true;
    mutable std::shared_ptr<const DeviceKey> key_;

    mutable std::mutex notifyMutex_;
    mutable std::condition_variable notifyChanged_;
    QStringList posted_;
    std::map<int, QStringList> observers_; // proxy socket -> observed names

    std::mutex linkMutex_;
    std::chrono::steady_clock::time_point linkFreeAt_;   // when the link's last transfer is through
};

} // namespace devicesim
