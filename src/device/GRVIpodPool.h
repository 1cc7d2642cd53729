#pragma once

#include "GRVPhotoLibraryRepair.h"
#include "MobileDeviceAccessListener.h"
#include "OperationQueue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class AMDevice;
class GRVIPod;
class MobileDeviceAccess;
class NotificationCenter;

// The pool of connected, loaded devices, keyed by serial number; the one listener
// of the device watcher. For every connected device it posts "Device_Connected"
// (user info "DeviceInfo": the short entry, a std::shared_ptr<GRVBaseInfo>) at
// once, builds the device object on its own queue (at most three at a time),
// finishes or undoes a photo-database change an interrupted clean left on it
// (GRVPhotoLibraryRepair) and posts "ipod_load_complete" (user info
// "IPodUniqueKey") from there; for every
// device that goes it removes the session folder and the object and posts
// "Device_DisConnected" (object: the serial number). A loaded device that stops answering is
// told with "Device_Stopped_Answering" (object: the serial number), and "Device_Answers_Again"
// when it answers again.
class GRVIpodPool : public MobileDeviceAccessListener {
public:
    // The program's pool (DeviceServices) while it lives.
    static GRVIpodPool &singleton();

    // Tests build their own pool over their own watcher, centre and folder (an
    // empty folder means the application-support folder).
    GRVIpodPool(MobileDeviceAccess &watcher, NotificationCenter &center, const QString &appSupportPath = QString());
    ~GRVIpodPool() override;   // waits for builds still running
    GRVIpodPool(const GRVIpodPool &) = delete;
    GRVIpodPool &operator=(const GRVIpodPool &) = delete;

    // The file work that finishes a clean cut after its commit, as the program has it (the junk
    // cleaner's); without it such work waits, with its record, for a program that does it. Set
    // before the pool listens.
    void setFileWork(GRVPhotoLibraryRepair::FileWork work) { fileWork_ = std::move(work); }

    void startListen();
    void stopListen();

    void deviceConnected(const std::shared_ptr<AMDevice> &device) override;
    void deviceDisconnected(const std::shared_ptr<AMDevice> &device) override;

    void addIPodByKey(const std::shared_ptr<GRVIPod> &ipod, const QString &ipodKey);
    void removeIPodByKey(const QString &key);
    std::shared_ptr<GRVIPod> getIPodByKey(const QString &key) const;
    bool checkIPodExsit(const QString &key) const;
    int getConnectedDeviceCount() const;
    // The connected devices in the order of their keys; empty when none.
    QList<std::shared_ptr<GRVIPod>> getAllConnectedIPod() const;
    std::shared_ptr<GRVIPod> getNextConnectedIpod() const;
    // Asks the watcher to connect the device again (after "Device_Pwd_Protected").
    void resConnectDevice(const QString &udid);
    void applicationWillTerminate();

    // No device object is being built (tests, shutdown).
    bool isIdle() const { return queue_.isIdle(); }
    [[nodiscard]] bool waitUntilIdle(int timeoutMs) { return queue_.waitUntilAllOperationsAreFinished(timeoutMs); }

private:
    void createIPodByDevice(const std::shared_ptr<AMDevice> &device, quint64 generation);

    MobileDeviceAccess &watcher_;
    NotificationCenter &center_;
    // The centre as the devices' silence reports reach it, which may come after the pool went.
    struct SilenceReports
    {
        std::mutex mutex;
        NotificationCenter *center = nullptr;
    };
    std::shared_ptr<SilenceReports> silenceReports_ = std::make_shared<SilenceReports>();
    QString appSupportPath_;
    GRVPhotoLibraryRepair::FileWork fileWork_;
    bool listening_ = false;

    mutable std::mutex mutex_;   // never held while a device object is built
    QHash<QString, std::shared_ptr<GRVIPod>> ipodPool_;
    // Serial numbers present now, with the number of their latest attach: a build
    // whose device left (or came again) meanwhile is dropped.
    QHash<QString, quint64> present_;
    quint64 lastGeneration_ = 0;

    OperationQueue queue_{3, QStringLiteral("GRVIpodPool")};
};
