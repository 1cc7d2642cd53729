/*
 * Holds the state of one simulated device: its lockdown values and key, the ports opened for
 * services, its notification observers and the timing of its link. Connection threads share it, so
 * mutex_ guards the values, key, ports and device id, notifyMutex_ the observers and posted names,
 * and linkMutex_ the link. A service port is opened under a service's name and claimed once by the
 * client that connects to it. Notifications are recorded and relayed under notifyMutex_, and
 * changes wake the threads waiting on notifyChanged_.
 */
#include "SimulatedDevice.h"

#include "DeviceKey.h"
#include "PlistValue.h"
#include "Simulator.h"
#include "SocketIo.h"

#include <QDir>
#include <QtEndian>

#include <algorithm>

namespace devicesim {

SimulatedDevice::SimulatedDevice(Simulator &simulator, const DeviceProfile &profile, QString mediaPath)
    : simulator_(simulator)
    , udid_(profile.udid())
    , profileName_(profile.name)
    , mediaPath_(std::move(mediaPath))
    , usbProductId_(profile.usbProductId)
    , values_(profile.values)
{
    for (auto it = profile.domains.cbegin(); it != profile.domains.cend(); ++it)
        domains_[it.key()] = it.value();
    // A profile that brings its own public key keeps it; otherwise one is made when it is first
    // needed.
    publicKeyPending_ = !values_.contains(QStringLiteral("DevicePublicKey"));
    QDir().mkpath(mediaPath_);
    controls_.setDropHandler([this] { simulator_.closeTunnels(*this); });
}

SimulatedDevice::~SimulatedDevice()
{
    // The handler captured this, so it is taken out before the members go away.
    controls_.setDropHandler({});
}

void SimulatedDevice::attach()
{
    simulator_.attachDevice(*this);
}

void SimulatedDevice::detach()
{
    // A hold armed for this attachment is not left for the next one.
    controls_.disarmHold();
    simulator_.detachDevice(*this);
}

bool SimulatedDevice::isAttached() const
{
    // Device id 0 stands for not attached.
    return deviceId() != 0;
}

quint32 SimulatedDevice::deviceId() const
{
    std::lock_guard lock(mutex_);
    return deviceId_;
}

void SimulatedDevice::setAttachment(quint32 deviceId)
{
    std::lock_guard lock(mutex_);
    deviceId_ = deviceId;
    // Ports opened but not yet claimed end with the attachment.
    if (deviceId == 0)
        servicePorts_.clear();
}

std::optional<QVariant> SimulatedDevice::value(const QString &domain, const QString &key) const
{
    std::lock_guard lock(mutex_);
    if (domain.isEmpty()) {
        // Making the key is put off until a value of the main domain is read, and happens under
        // the lock so that two readers cannot both make one.
        makePublicKeyIfPending();
        auto it = values_.constFind(key);
        if (it == values_.constEnd())
            return std::nullopt;
        return it.value();
    }
    auto d = domains_.find(domain);
    if (d == domains_.end())
        return std::nullopt;
    auto it = d->second.constFind(key);
    if (it == d->second.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<QVariantMap> SimulatedDevice::domainValues(const QString &domain) const
{
    std::lock_guard lock(mutex_);
    if (domain.isEmpty()) {
        makePublicKeyIfPending();
        return values_;
    }
    auto d = domains_.find(domain);
    if (d == domains_.end())
        return std::nullopt;
    return d->second;
}

void SimulatedDevice::setValue(const QString &domain, const QString &key, const QVariant &value)
{
    std::lock_guard lock(mutex_);
    // A value set by hand wins: without clearing the flag, the next read would overwrite it with
    // the generated key.
    if (domain.isEmpty() && key == QLatin1String("DevicePublicKey"))
        publicKeyPending_ = false;
    if (domain.isEmpty())
        values_[key] = value;
    else
        domains_[domain][key] = value;
}

void SimulatedDevice::removeValue(const QString &domain, const QString &key)
{
    std::lock_guard lock(mutex_);
    if (domain.isEmpty()) {
        // Clearing the flag keeps a removed key from coming back at the next read.
        if (key == QLatin1String("DevicePublicKey"))
            publicKeyPending_ = false;
        values_.remove(key);
        return;
    }
    auto d = domains_.find(domain);
    if (d != domains_.end())
        d->second.remove(key);
}

// The caller must hold mutex_. The flag is cleared before the key is made, so after a failure the
// value stays an empty byte array and is not made again.
void SimulatedDevice::makePublicKeyIfPending() const
{
    if (!publicKeyPending_)
        return;
    publicKeyPending_ = false;
    makeKeyIfMissing();
    values_[QStringLiteral("DevicePublicKey")] = key_ ? key_->publicKeyPem() : QByteArray();
}

void SimulatedDevice::makeKeyIfMissing() const
{
    // 1024 bits like the devices of these iOS versions, and quick to make.
    if (!key_)
        key_ = DeviceKey::generate(1024);
}

std::shared_ptr<const DeviceKey> SimulatedDevice::deviceKey() const
{
    std::lock_guard lock(mutex_);
    makePublicKeyIfPending();
    // Needed when the public key came from the profile or setValue: nothing is pending then, and
    // key_ may still be null.
    makeKeyIfMissing();
    return key_;
}

quint16 SimulatedDevice::openServicePort(const QString &service)
{
    std::lock_guard lock(mutex_);
    // Ports 49152-65535 in turn, skipping ones still waiting for their client.
    for (int tries = 0; tries < 16384; ++tries) {
        const quint16 port = nextPort_;
        // Wraps from 65535 to 49152. The range has 16384 ports, so the loop tries each one once,
        // and 0 is returned when all are waiting.
        nextPort_ = nextPort_ == 65535 ? 49152 : quint16(nextPort_ + 1);
        if (servicePorts_.count(port) == 0) {
            servicePorts_[port] = service;
            return port;
        }
    }
    return 0;
}

std::optional<QString> SimulatedDevice::claimServicePort(quint16 port)
{
    std::lock_guard lock(mutex_);
    auto it = servicePorts_.find(port);
    if (it == servicePorts_.end())
        return std::nullopt;
    QString service = it->second;
    // A port serves a single client; a second claim of the same number finds nothing until it is
    // opened again.
    servicePorts_.erase(it);
    return service;
}

QStringList SimulatedDevice::postedNotifications() const
{
    std::lock_guard lock(notifyMutex_);
    return posted_;
}

QStringList SimulatedDevice::observedNotifications() const
{
    std::lock_guard lock(notifyMutex_);
    QStringList names;
    // A name observed by several connections is listed once.
    for (const auto &entry : observers_) {
        for (const QString &name : entry.second) {
            if (!names.contains(name))
                names << name;
        }
    }
    return names;
}

int SimulatedDevice::relayNotification(const QString &name)
{
    PlistPtr message(plist_new_dict());
    PlistValue::setString(message.get(), "Command", QStringLiteral("RelayNotification"));
    PlistValue::setString(message.get(), "Name", name);
    const QByteArray xml = PlistValue::toXml(message.get());
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(xml.size()), frame.data());
    frame += xml;

    // Holding the lock while writing keeps the proxy connection (and its socket) alive.
    std::lock_guard lock(notifyMutex_);
    int sent = 0;
    for (const auto &entry : observers_) {
        // Only connections that observe the name are written to, and only successful writes are
        // counted.
        if (entry.second.contains(name) && io::writeAll(entry.first, frame.constData(), size_t(frame.size())))
            ++sent;
    }
    simulator_.log(udid_.left(8) + QStringLiteral(" notification_proxy relay ") + name
                   + QStringLiteral(" -> %1 connection(s)").arg(sent));
    return sent;
}

bool SimulatedDevice::waitForObserver(const QString &name, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(notifyMutex_);
    // The condition is tested before waiting, so an observer already there returns true at once,
    // and a timeout returns false.
    return notifyChanged_.wait_for(lock, timeout, [&] {
        for (const auto &entry : observers_) {
            if (entry.second.contains(name))
                return true;
        }
        return false;
    });
}

bool SimulatedDevice::waitForPostedNotification(const QString &name, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(notifyMutex_);
    // Posted names are kept, so one posted before this call counts too.
    return notifyChanged_.wait_for(lock, timeout, [&] { return posted_.contains(name); });
}

void SimulatedDevice::recordPostedNotification(const QString &name)
{
    {
        std::lock_guard lock(notifyMutex_);
        posted_ << name;
    }
    notifyChanged_.notify_all();
}

void SimulatedDevice::observeNotification(int socket, const QString &name)
{
    {
        std::lock_guard lock(notifyMutex_);
        QStringList &names = observers_[socket];
        if (!names.contains(name))
            names << name;
    }
    notifyChanged_.notify_all();
}

bool SimulatedDevice::sendNotificationFrame(int socket, const QByteArray &frame)
{
    // The same lock as in relayNotification, so a reply and a relayed frame cannot mix on one
    // socket.
    std::lock_guard lock(notifyMutex_);
    return io::writeAll(socket, frame.constData(), size_t(frame.size()));
}

void SimulatedDevice::removeNotificationConnection(int socket)
{
    {
        // Waits for a relay in progress to finish; once the entry is gone, later relays no longer
        // write to this socket, so it can be closed.
        std::lock_guard lock(notifyMutex_);
        observers_.erase(socket);
    }
    notifyChanged_.notify_all();
}

std::chrono::steady_clock::time_point SimulatedDevice::takeLinkTurn(std::chrono::steady_clock::time_point from,
                                                                    std::chrono::microseconds duration)
{
    std::lock_guard lock(linkMutex_);
    // A turn starts when the link is free or at from, whichever is later. If the link is free at
    // 100 ms, a 30 ms turn asked from 40 ends at 130, and one then asked from 200 ends at 230.
    linkFreeAt_ = std::max(linkFreeAt_, from) + duration;
    return linkFreeAt_;
}

void SimulatedDevice::photoLibraryAboutToBeRead()
{
    Simulator::PhotoLibraryUpkeep upkeep;
    {
        std::lock_guard lock(simulator_.upkeepMutex_);
        // Copied under the lock and called outside it, so a long upkeep does not hold up other
        // threads that need the mutex.
        upkeep = simulator_.photoLibraryUpkeep_;
    }
    if (upkeep)
        upkeep(*this);
}

} // namespace devicesim
