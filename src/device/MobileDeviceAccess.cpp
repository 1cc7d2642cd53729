/*
 * Turns device attach and detach events into connected device objects. Notify gives a new USB
 * attach a generation number and startConnect opens the device on a worker thread; finishConnect,
 * queued back to this object's thread, lists the device and tells the listener, or drops the
 * result when the generation has moved on. A device that gives no answer is tried again after a
 * delay while it stays attached. The attach and connect bookkeeping has no lock and belongs to
 * this object's thread; m_devicesMutex guards the device list and the connected device.
 */
#include "MobileDeviceAccess.h"

#include "AMDevice.h"
#include "DeviceLog.h"
#include "DeviceNotifications.h"
#include "DeviceReach.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <utility>

MobileDeviceAccess &MobileDeviceAccess::singleton()
{
    // Kept until the process ends; lives on the main thread.
    static MobileDeviceAccess *instance = [] {
        auto *access = new MobileDeviceAccess(NotificationCenter::defaultCenter());
        // The first caller may be on another thread; after the move, queued calls and timers of
        // this object run on the application's thread.
        if (QCoreApplication *app = QCoreApplication::instance())
            access->moveToThread(app->thread());
        return access;
    }();
    return *instance;
}

QString MobileDeviceAccess::devicePwdProtectedNotification()
{
    return DeviceNotification::DevicePwdProtected;
}

MobileDeviceAccess::MobileDeviceAccess(NotificationCenter &notificationCenter, QObject *parent)
    : QObject(parent)
    , m_center(notificationCenter)
{
    // At most four connects run side by side; further ones wait in the pool's queue.
    m_connectPool.setMaxThreadCount(4);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MobileDeviceAccess::applicationWillTerminate);
}

MobileDeviceAccess::~MobileDeviceAccess()
{
    // The subscription goes first because its callback uses this object; the workers use it as
    // well, so they are waited for next.
    m_notification.reset();
    // Every connect ends within the library's own time limits.
    m_connectPool.waitForDone();
}

bool MobileDeviceAccess::setListener(MobileDeviceAccessListener *listener)
{
    m_listener = listener;
    // The subscription is made once and outlives a change of listener: a later call only swaps the
    // pointer.
    if (m_listener && !m_notification) {
        const AMDResult result = AMDeviceNotificationSubscribe(
            [this](const AMDeviceNotificationInfo &info) { Notify(info); }, m_notification, this);
        if (!result.ok())
            qCWarning(lcDevice, "AMDeviceNotificationSubscribe failed: %d", result.libraryCode);
    }
    return true;
}

bool MobileDeviceAccess::stopListener()
{
    if (!m_listener)
        return true;
    if (m_notification) {
        const AMDResult result = AMDeviceNotificationUnsubscribe(m_notification);
        if (!result.ok())
            qCWarning(lcDevice, "AMDeviceNotificationUnsubscribe failed: %d", result.libraryCode);
    }
    // Without events the attachments known so far can go stale; connects still running
    // are dropped when they finish.
    m_attached.clear();
    for (const AMDeviceRef &ref : std::as_const(m_unanswered))
        AMDeviceStopAskingAgain(ref);
    m_unanswered.clear();
    // The set is emptied before the first notification goes out, so the loop walks its own copy
    // and code reacting to a notification already sees nobody marked as silent.
    for (const QString &udid : std::exchange(m_toldSilent, {}))
        m_center.postNotification(DeviceNotification::DeviceSilentAtConnectEnded, udid);
    m_attachEvents.forget();
    m_listener = nullptr;
    return true;
}

void MobileDeviceAccess::Notify(const AMDeviceNotificationInfo &info)
{
    const QString udid = info.device.udid();
    const AMDInterfaceType type = AMDeviceGetInterfaceType(info.device);
    switch (info.message) {
    case AMDeviceNotificationMessage::Attached:
        if (type == AMDInterfaceType::USB) {
            if (m_attached.contains(udid)) {
                qCDebug(lcDevice) << "attach of an attached device ignored" << udid;
                break;
            }
            // The number tells one plugging-in from the next. If an attach gets 1 and the device
            // is unplugged and plugged in again, the new attach gets 2, and a connect started
            // under 1 no longer matches when it finishes.
            const quint64 generation = ++m_lastGeneration;
            m_attached.insert(udid, generation);
            m_attachEvents.note(udid, true);
            // When a connect from an earlier attach is still running, only the new generation is
            // recorded; finishConnect sees the mismatch and starts the connect for it.
            if (!m_connecting.contains(udid) && !listedDevice(udid))
                startConnect(udid, generation);
        } else if (type == AMDInterfaceType::WiFi) {
            // Devices on Wi-Fi are not supported.
            qCDebug(lcDevice) << "Wi-Fi device ignored" << udid;
        } else {
            qCInfo(lcDevice) << "device on an unknown interface ignored" << udid;
        }
        break;
    case AMDeviceNotificationMessage::Detached:
        if (type == AMDInterfaceType::USB)
            deviceDetached(udid);
        break;
    case AMDeviceNotificationMessage::Ended:
        break;
    case AMDeviceNotificationMessage::Paired:
        qCDebug(lcDevice) << "device paired" << udid;
        break;
    default:
        qCInfo(lcDevice, "Ignoring unknown message: %d", int(info.message));
        break;
    }
    // Sent for ignored messages too, so waitForConnection wakes on whatever event comes first.
    Q_EMIT deviceEventHandled();
}

void MobileDeviceAccess::connectDevice(const QString &udid)
{
    // The maps below have no lock, so a call from another thread is queued to this object's thread
    // and returns before anything is decided.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, udid] { connectDevice(udid); }, Qt::QueuedConnection);
        return;
    }
    // 0 stands for "not attached"; generations are counted up before use, so a real one differs
    // from it.
    const quint64 generation = m_attached.value(udid, 0);
    if (generation == 0) {
        qCInfo(lcDevice) << "connect of a device that is not attached ignored" << udid;
        return;
    }
    if (m_connecting.contains(udid) || listedDevice(udid)) {
        qCDebug(lcDevice) << "device already connecting or connected" << udid;
        return;
    }
    startConnect(udid, generation);
}

void MobileDeviceAccess::startConnect(const QString &udid, quint64 generation)
{
    if (m_connectsStopped) {
        qCInfo(lcDevice) << "the program quits: no connect of" << udid;
        return;
    }
    // Marked before the worker starts and unmarked in finishConnect; the callers check this mark,
    // which keeps a device to one connect at a time.
    m_connecting.insert(udid);
    // A device whose last connect went unanswered is tried on the same handle: one that counts as
    // silent is asked its quick question, not waited for.
    const auto unanswered = m_unanswered.constFind(udid);
    const AMDeviceRef ref = unanswered != m_unanswered.cend() ? *unanswered : AMDeviceRef(udid, AMDInterfaceType::USB);
    // The worker uses only its captured copies and hands the outcome back through a queued call,
    // so the bookkeeping is never touched from the pool's threads.
    m_connectPool.start([this, udid, generation, ref] {
        AMDStatus status = kAMDSuccess;
        std::shared_ptr<AMDevice> device = AMDevice::deviceFrom(ref, nullptr, &status);
        const bool unanswered = !device && AMDevice::endedUnanswered(ref, status);
        QMetaObject::invokeMethod(
            this,
            [this, udid, generation, ref, device, unanswered] { finishConnect(udid, generation, ref, device, unanswered); },
            Qt::QueuedConnection);
    });
}

// Expects the device's handle to be in m_unanswered already, since the delay is read from that
// handle's limits.
void MobileDeviceAccess::tryAgainLater(const QString &udid, quint64 generation)
{
    const auto after =
        std::chrono::duration_cast<std::chrono::milliseconds>(AMDeviceLimits(m_unanswered.value(udid)).askAgainAfter);
    QTimer::singleShot(after, this, [this, udid, generation] {
        // Checked again when the timer fires: meanwhile the device may have left, come back under
        // a new generation, or been connected through connectDevice.
        if (m_attached.value(udid, 0) == generation && !m_connecting.contains(udid) && !listedDevice(udid))
            startConnect(udid, generation);
    });
}

void MobileDeviceAccess::finishConnect(const QString &udid, quint64 generation, const AMDeviceRef &ref,
                                       std::shared_ptr<AMDevice> device, bool unanswered)
{
    // Unmarked before anything else, because the branches below may start or schedule another
    // connect for the same device.
    m_connecting.remove(udid);
    if (m_attached.value(udid, 0) != generation) {
        // Unplugged (perhaps plugged in again) while connecting: nothing of this connect is kept.
        qCInfo(lcDevice) << "device left during its connect; result dropped" << udid;
        device.reset();
        // Plugged in again meanwhile: that attach gets its own connect now.
        if (const quint64 current = m_attached.value(udid, 0); current != 0 && !listedDevice(udid))
            startConnect(udid, current);
        Q_EMIT connectFinished(udid);
        return;
    }
    if (!device && unanswered) {
        // A device that does not answer is neither locked nor untrusted: asking its user to
        // unlock it would not help. It is told once, by the name it had when it last connected
        // (if it did), and tried again while it stays attached: it loads once it answers.
        qCInfo(lcDevice) << "device did not answer during its connect; tried again later" << udid;
        m_unanswered.insert(udid, ref);
        // Retries that also go unanswered stay quiet: the mark lasts until the device connects,
        // detaches or the listener is stopped.
        if (!m_toldSilent.contains(udid)) {
            m_toldSilent.insert(udid);
            QVariantMap info;
            if (const QString name = m_names.value(udid); !name.isEmpty())
                info.insert(DeviceNotification::DeviceName, name);
            m_center.postNotification(DeviceNotification::DeviceSilentAtConnect, udid, info);
        }
        tryAgainLater(udid, generation);
    } else if (!device) {
        // The device did answer but gave no device object, so its handle is not kept for another
        // try and the user is told through the password notification.
        m_unanswered.remove(udid);
        m_center.postNotification(devicePwdProtectedNotification(), udid);
    } else if (device->getDeviceRet() == kAMDDeviceGoneError) {
        qCDebug(lcDevice) << "device gone during its connect; dropped" << udid;
    } else {
        m_unanswered.remove(udid);
        endSilentAtConnect(udid);
        if (!device->deviceName().isEmpty())
            m_names.insert(udid, device->deviceName());
        device->setIsWifiConnection(false);
        {
            // The lock ends with this block, before the listener is called, so the listener can
            // call devices(), which takes the same mutex.
            std::lock_guard lock(m_devicesMutex);
            m_devices.append(device);
        }
        if (m_listener)
            m_listener->deviceConnected(device);
    }
    Q_EMIT connectFinished(udid);
}

void MobileDeviceAccess::endSilentAtConnect(const QString &udid)
{
    // remove is true only for a device that was reported silent, so an end is posted only after a
    // matching start.
    if (m_toldSilent.remove(udid))
        m_center.postNotification(DeviceNotification::DeviceSilentAtConnectEnded, udid);
}

void MobileDeviceAccess::deviceDetached(const QString &udid)
{
    // Removed first, so a connect still running for this device is recognised as outdated when it
    // finishes.
    m_attached.remove(udid);
    if (const auto unanswered = m_unanswered.constFind(udid); unanswered != m_unanswered.cend()) {
        AMDeviceStopAskingAgain(*unanswered);
        m_unanswered.erase(unanswered);
    }
    endSilentAtConnect(udid);
    m_attachEvents.note(udid, false);
    // No listed device means its connect never completed, so the listener was not told of it and
    // needs no disconnect.
    const std::shared_ptr<AMDevice> device = listedDevice(udid);
    if (!device)
        return;
    qCInfo(lcDevice) << "Device udid:" << device->udid();
    qCInfo(lcDevice) << "Device serialNumber:" << device->serialNumber();
    device->forgetDevice();
    if (m_listener)
        m_listener->deviceDisconnected(device);
    // Taken off the list only after the listener returns, so devices() still contains the device
    // during deviceDisconnected.
    detachDevice(device);
}

void MobileDeviceAccess::detachDevice(const std::shared_ptr<AMDevice> &device)
{
    std::lock_guard lock(m_devicesMutex);
    m_devices.removeOne(device);
}

std::shared_ptr<AMDevice> MobileDeviceAccess::listedDevice(const QString &udid) const
{
    std::lock_guard lock(m_devicesMutex);
    for (const std::shared_ptr<AMDevice> &device : m_devices) {
        if (device->isDevice(udid))
            return device;
    }
    return nullptr;
}

QList<std::shared_ptr<AMDevice>> MobileDeviceAccess::devices() const
{
    // The caller gets its own copy of the list and can walk it without the lock while devices come
    // and go.
    std::lock_guard lock(m_devicesMutex);
    return m_devices;
}

std::shared_ptr<AMDevice> MobileDeviceAccess::ConnectedDevice() const
{
    std::lock_guard lock(m_devicesMutex);
    return m_connectedDevice;
}

void MobileDeviceAccess::setConnectedDevice(const std::shared_ptr<AMDevice> &device)
{
    std::lock_guard lock(m_devicesMutex);
    m_connectedDevice = device;
}

bool MobileDeviceAccess::waitForConnection(int timeoutMs)
{
    // Without a subscription no event can arrive, so waiting would only use up the timeout.
    if (!m_notification)
        return false;
    qCInfo(lcDevice) << "waiting for a device event, plug a device in now";
    // The nested loop keeps this thread handling events while it waits. Both the event and the
    // timeout quit it, and eventCame tells them apart: with 5000 and no event, the call returns
    // false after about five seconds.
    QEventLoop loop;
    bool eventCame = false;
    const QMetaObject::Connection connection = connect(this, &MobileDeviceAccess::deviceEventHandled, &loop, [&] {
        eventCame = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(connection);
    qCInfo(lcDevice) << "back from waiting for a device event";
    return eventCame;
}

bool MobileDeviceAccess::isIdle() const
{
    return m_connecting.isEmpty();
}

bool MobileDeviceAccess::stopConnects(int timeoutMs)
{
    // Set before the wait, so a retry timer or a late attach cannot add a connect behind it; it is
    // not cleared again, so this is for quitting only.
    m_connectsStopped = true;
    // A connect may be in its pairing, which makes keys with libcrypto: it must not go on while
    // the process ends and takes the library down under it.
    if (m_connectPool.waitForDone(timeoutMs))
        return true;
    qCWarning(lcDevice) << "quit: a device's connect is still running after" << timeoutMs << "ms";
    return false;
}

void MobileDeviceAccess::applicationWillTerminate()
{
    // devices() returns a copy, so the mutex is not held while each device does its closing work.
    for (const std::shared_ptr<AMDevice> &device : devices())
        device->applicationWillTerminate();
    // Nothing of a device's quick question is left running.
    AMDeviceEndQuestions();
}
