#pragma once
#include "DeviceReach.h"
#include "MobileDevice.h"
#include "MobileDeviceAccessListener.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <mutex>

class AMDevice;
class NotificationCenter;

// The process-wide watcher of device arrival and departure. It subscribes to the device
// notifications once a listener is set, connects each attached USB device on a background
// thread, keeps the list of connected devices and tells its listener of every device that
// came or went. A device that cannot be connected because it refused (locked, not trusted, or
// any other refusal in the connect sequence) is announced with "Device_Pwd_Protected", whose
// object is the device's UDID; connectDevice(udid) tries again. One that did not answer (a step
// left unanswered twice, its connection broken on a device usbmuxd lists, or the device counts as
// silent) is never told locked: it is announced once with "Device_Silent_At_Connect" (object: the
// UDID; DeviceName: its name when it connected before), and connected again every little while
// as long as it stays attached, so that it loads once it answers; "Device_Silent_At_Connect_Ended"
// (object: the UDID) follows when it connected or went.
//
// Lives on the main thread: device events, the outcome of every connect, the listener's
// calls and "Device_Pwd_Protected" all happen there, so an unplug during a connect is
// decided in one place: the connect's result is dropped when its device left meanwhile.
class MobileDeviceAccess : public QObject
{
    Q_OBJECT
public:
    static MobileDeviceAccess &singleton();

    // Tests make their own watcher with their own notification centre.
    explicit MobileDeviceAccess(NotificationCenter &notificationCenter, QObject *parent = nullptr);
    ~MobileDeviceAccess() override;

    // Stores the listener (not owned); subscribes when there is one and no subscription yet.
    bool setListener(MobileDeviceAccessListener *listener);
    // Unsubscribes and drops the listener; nothing without a listener.
    bool stopListener();
    bool isSubscribed() const { return static_cast<bool>(m_notification); }

    // Entry of every device event (main thread).
    void Notify(const AMDeviceNotificationInfo &info);

    // Connects an attached device on a background thread; the retry after
    // "Device_Pwd_Protected". Ignored for a device this watcher does not see attached, one
    // already connected and one whose connect is running. Any thread.
    void connectDevice(const QString &udid);
    // Removes the device from the list.
    void detachDevice(const std::shared_ptr<AMDevice> &device);

    QList<std::shared_ptr<AMDevice>> devices() const;
    std::shared_ptr<AMDevice> ConnectedDevice() const;
    void setConnectedDevice(const std::shared_ptr<AMDevice> &device);

    // Runs the event loop until the next device event or the time limit; false without a
    // subscription or when the time ran out.
    bool waitForConnection(int timeoutMs);

    // No connect is running or waiting to report (for tests and shutdown).
    bool isIdle() const;

    // The program quits: no connect starts from now on, and those running are waited for, at
    // most `timeoutMs`, so that none goes on while the process ends. False when one still runs.
    [[nodiscard]] bool stopConnects(int timeoutMs);

    // Ends the session and connection of every listed device.
    void applicationWillTerminate();

    static QString devicePwdProtectedNotification();   // "Device_Pwd_Protected"

Q_SIGNALS:
    // After every device event has been handled (for waitForConnection and tests).
    void deviceEventHandled();
    // After a connect's outcome was handled (connected, announced as protected, or dropped).
    void connectFinished(const QString &udid);

private:
    void startConnect(const QString &udid, quint64 generation);
    void finishConnect(const QString &udid, quint64 generation, const AMDeviceRef &ref, std::shared_ptr<AMDevice> device,
                       bool unanswered);
    // Connects the device again after its wait to be asked again, if it is still attached under
    // this attach and neither connecting nor connected.
    void tryAgainLater(const QString &udid, quint64 generation);
    // The device told as silent at its connect connected or went: "Device_Silent_At_Connect_Ended".
    void endSilentAtConnect(const QString &udid);
    void deviceDetached(const QString &udid);
    std::shared_ptr<AMDevice> listedDevice(const QString &udid) const;

    NotificationCenter &m_center;
    MobileDeviceAccessListener *m_listener = nullptr;
    AMDeviceNotificationRef m_notification;

    // Main thread only: attached devices by UDID with the number of their attach, and the
    // UDIDs whose connect is running.
    QHash<QString, quint64> m_attached;
    quint64 m_lastGeneration = 0;
    QSet<QString> m_connecting;
    bool m_connectsStopped = false;
    // What the device events told of each device's attachment, for the questions asked here.
    DeviceAttachEvents m_attachEvents;
    // Main thread only: the handles of attached devices whose last connect went unanswered (the
    // next try uses it), the devices told as silent at this attach, and the names of devices
    // connected before, by UDID.
    QHash<QString, AMDeviceRef> m_unanswered;
    QSet<QString> m_toldSilent;
    QHash<QString, QString> m_names;

    mutable std::mutex m_devicesMutex;   // the list is read from any thread
    QList<std::shared_ptr<AMDevice>> m_devices;
    std::shared_ptr<AMDevice> m_connectedDevice;

    QThreadPool m_connectPool;
};
