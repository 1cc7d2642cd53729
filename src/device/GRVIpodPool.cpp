#include "GRVIpodPool.h"

#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "DeviceLog.h"
#include "DeviceNotifications.h"
#include "DeviceReach.h"
#include "DeviceServices.h"
#include "GRVBaseInfo.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVIPod.h"
#include "GRVPhotoLibraryRepair.h"
#include "GRVRunNotices.h"
#include "GRVSession.h"
#include "MobileDeviceAccess.h"
#include "NotificationCenter.h"

#include <QCoreApplication>

#include <algorithm>

GRVIpodPool &GRVIpodPool::singleton()
{
    if (DeviceServices *services = DeviceServices::current())
        return services->pool();
    // A process without device services of its own (a test, a tool) gets one pool for its whole
    // life, never freed: nothing of it is left for the exit handlers.
    static GRVIpodPool *const pool = [] {
        auto *made = new GRVIpodPool(MobileDeviceAccess::singleton(), NotificationCenter::defaultCenter());
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [made] { made->applicationWillTerminate(); });
        return made;
    }();
    return *pool;
}

GRVIpodPool::GRVIpodPool(MobileDeviceAccess &watcher, NotificationCenter &center, const QString &appSupportPath)
    : watcher_(watcher), center_(center), appSupportPath_(appSupportPath)
{
    silenceReports_->center = &center_;
}

GRVIpodPool::~GRVIpodPool()
{
    if (listening_)
        stopListen();   // the watcher must not call a pool that is gone
    queue_.waitUntilAllOperationsAreFinished();
    const std::lock_guard lock(silenceReports_->mutex);
    silenceReports_->center = nullptr;
}

void GRVIpodPool::startListen()
{
    listening_ = watcher_.setListener(this);
}

void GRVIpodPool::stopListen()
{
    (void)watcher_.stopListener();
    listening_ = false;
}

void GRVIpodPool::deviceConnected(const std::shared_ptr<AMDevice> &device)
{
    // The watcher calls on the main thread.
    if (!device || device->deviceName().isEmpty()) {
        qCInfo(lcDevice) << "a device without a name is neither announced nor loaded";
        return;
    }
    const QString key = device->serialNumber();
    if (key.isEmpty()) {
        qCWarning(lcDevice) << "device" << device->udid() << "gave no serial number; it is not loaded";
        return;
    }
    quint64 generation = 0;
    {
        std::lock_guard lock(mutex_);
        generation = ++lastGeneration_;
        present_.insert(key, generation);
    }
    queue_.addOperation([this, device, generation] { createIPodByDevice(device, generation); });
    const std::shared_ptr<GRVBaseInfo> entry = GRVBaseInfo::fromDevice(*device);
    center_.postNotification(DeviceNotification::DeviceConnected, QVariant(),
                             {{DeviceNotification::DeviceInfo, QVariant::fromValue(entry)}});
}

void GRVIpodPool::createIPodByDevice(const std::shared_ptr<AMDevice> &device, quint64 generation)
{
    const QString key = device->serialNumber();
    std::shared_ptr<GRVIPod> ipod = GRVIPod::initWithDevice(device, appSupportPath_);
    ipod->setUniqueKey(key);
    // A change of the photo database cut short on this device (an unplug mid-clean) is
    // finished or undone before anything reads the library.
    // Its file work asks its many questions side by side, as a clean does.
    const GRVPhotoLibraryRepair::Result repaired = GRVPhotoLibraryRepair::repairOnConnect(
        ipod->fileSystem(), {key, GRVPhotoLibraryRepair::backupRootIn(appSupportPath_), fileWork_},
        AFCLanes::openerFor(device, AFCMediaDirectory::kServiceName));
    // What it found and did is told once, on the device's next page.
    if (repaired.worthTelling())
        GRVRunNotices::singleton().leave(key, {repaired.message, repaired.hostCopy, {}});
    bool current = false;
    {
        std::lock_guard lock(mutex_);
        current = present_.value(key) == generation;
        if (current)
            ipodPool_.insert(key, ipod);
    }
    if (!current) {
        // The device went away (or came again) while it was being built: no ghost
        // entry, and the folder goes unless a newer attach of the same device has it.
        bool stillPresent = false;
        {
            std::lock_guard lock(mutex_);
            stillPresent = present_.contains(key);
        }
        if (!stillPresent)
            (void)GRVSession::removeSessionFolder(appSupportPath_, key);
        qCInfo(lcDevice) << "device" << key << "left while it was loaded; dropped";
        return;
    }
    const auto report = [reports = silenceReports_, key](const QString &name) {
        return [reports, key, name] {
            const std::lock_guard lock(reports->mutex);
            if (reports->center)
                reports->center->postNotification(name, key);
        };
    };
    device->whenStopsAnswering([told = report(DeviceNotification::DeviceStoppedAnswering), key, udid = device->udid()] {
        // A device unplugged while a call waited past its limit did not stop answering: it went,
        // and its page goes with it.
        if (DeviceReachRule::decide(udid, true) != DeviceReach::Silent) {
            qCInfo(lcDevice) << "device" << key << "went while a call waited for it; not told as silent";
            return;
        }
        told();
    });
    device->whenAnswersAgain(report(DeviceNotification::DeviceAnswersAgain));
    center_.postNotification(DeviceNotification::LoadComplete, QVariant(), {{DeviceNotification::IPodUniqueKey, key}});
}

void GRVIpodPool::deviceDisconnected(const std::shared_ptr<AMDevice> &device)
{
    if (!device)
        return;
    const QString key = device->serialNumber();
    {
        std::lock_guard lock(mutex_);
        present_.remove(key);
    }
    removeIPodByKey(key);
    center_.postNotification(DeviceNotification::DeviceDisConnected, key);
}

void GRVIpodPool::addIPodByKey(const std::shared_ptr<GRVIPod> &ipod, const QString &ipodKey)
{
    if (!ipod || ipodKey.isEmpty())
        return;
    std::lock_guard lock(mutex_);
    ipodPool_.insert(ipodKey, ipod);
}

void GRVIpodPool::removeIPodByKey(const QString &key)
{
    if (key.isEmpty())
        return;
    std::shared_ptr<GRVIPod> ipod;
    {
        std::lock_guard lock(mutex_);
        ipod = ipodPool_.take(key);
    }
    if (!ipod)
        return;
    (void)GRVSession::removeSessionFolder(appSupportPath_, key);
}

std::shared_ptr<GRVIPod> GRVIpodPool::getIPodByKey(const QString &key) const
{
    std::lock_guard lock(mutex_);
    return ipodPool_.value(key);
}

bool GRVIpodPool::checkIPodExsit(const QString &key) const
{
    std::lock_guard lock(mutex_);
    return ipodPool_.contains(key);
}

int GRVIpodPool::getConnectedDeviceCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(ipodPool_.size());
}

QList<std::shared_ptr<GRVIPod>> GRVIpodPool::getAllConnectedIPod() const
{
    std::lock_guard lock(mutex_);
    QStringList keys = ipodPool_.keys();
    std::sort(keys.begin(), keys.end());
    QList<std::shared_ptr<GRVIPod>> all;
    for (const QString &k : keys)
        all.append(ipodPool_.value(k));
    qCDebug(lcDevice) << "connected devices:" << keys;
    return all;
}

std::shared_ptr<GRVIPod> GRVIpodPool::getNextConnectedIpod() const
{
    const QList<std::shared_ptr<GRVIPod>> all = getAllConnectedIPod();
    for (const std::shared_ptr<GRVIPod> &ipod : all)
        if (ipod->deviceInfo().isIOSDevice())
            return ipod;
    return all.isEmpty() ? nullptr : all.last();
}

void GRVIpodPool::resConnectDevice(const QString &udid)
{
    watcher_.connectDevice(udid);
}

void GRVIpodPool::applicationWillTerminate()
{
    std::lock_guard lock(mutex_);
    ipodPool_.clear();
}
