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

MobileDeviceAccess &MobileDeviceAccess::singleton()
{
    // Kept until the process ends; lives on the main thread.
    static MobileDeviceAccess *instance = [] {
        auto *access = new MobileDeviceAccess(NotificationCenter::defaultCenter());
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
    m_connectPool.setMaxThreadCount(4);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MobileDeviceAccess::applicationWillTerminate);
}

MobileDeviceAccess::~MobileDeviceAccess()
{
    m_notification.reset();
    // Every connect ends within the library's own time limits.
    m_connectPool.waitForDone();
}

bool MobileDeviceAccess::setListener(MobileDeviceAccessListener *listener)
{
    m_listener = listener;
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
            const quint64 generation = ++m_lastGeneration;
            m_attached.insert(udid, generation);
            m_attachEvents.note(udid, true);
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
    Q_EMIT deviceEventHandled();
}

void MobileDeviceAccess::connectDevice(const QString &udid)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, udid] { connectDevice(udid); }, Qt::QueuedConnection);
        return;
    }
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
    m_connecting.insert(udid);
    m_connectPool.start([this, udid, generation] {
        const AMDeviceRef ref(udid, AMDInterfaceType::USB);
        AMDStatus status = kAMDSuccess;
        std::shared_ptr<AMDevice> device = AMDevice::deviceFrom(ref, nullptr, &status);
        const bool unanswered = !device && AMDevice::endedUnanswered(ref, status);
        QMetaObject::invokeMethod(
            this, [this, udid, generation, device, unanswered] { finishConnect(udid, generation, device, unanswered); },
            Qt::QueuedConnection);
    });
}

void MobileDeviceAccess::finishConnect(const QString &udid, quint64 generation, std::shared_ptr<AMDevice> device, bool unanswered)
{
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
        // unlock it would not help, a replug may.
        qCInfo(lcDevice) << "device did not answer during its connect" << udid;
        m_center.postNotification(DeviceNotification::DeviceSilentAtConnect, udid);
    } else if (!device) {
        m_center.postNotification(devicePwdProtectedNotification(), udid);
    } else if (device->getDeviceRet() == kAMDDeviceGoneError) {
        qCDebug(lcDevice) << "device gone during its connect; dropped" << udid;
    } else {
        device->setIsWifiConnection(false);
        {
            std::lock_guard lock(m_devicesMutex);
            m_devices.append(device);
        }
        if (m_listener)
            m_listener->deviceConnected(device);
    }
    Q_EMIT connectFinished(udid);
}

void MobileDeviceAccess::deviceDetached(const QString &udid)
{
    m_attached.remove(udid);
    m_attachEvents.note(udid, false);
    const std::shared_ptr<AMDevice> device = listedDevice(udid);
    if (!device)
        return;
    qCInfo(lcDevice) << "Device udid:" << device->udid();
    qCInfo(lcDevice) << "Device serialNumber:" << device->serialNumber();
    device->forgetDevice();
    if (m_listener)
        m_listener->deviceDisconnected(device);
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
    if (!m_notification)
        return false;
    qCInfo(lcDevice) << "waiting for a device event, plug a device in now";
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
    for (const std::shared_ptr<AMDevice> &device : devices())
        device->applicationWillTerminate();
    // Nothing of a device's quick question is left running.
    AMDeviceEndQuestions();
}
