// The watcher's handling of device events that need no device behind them.
#include "AMDevice.h"
#include "MobileDeviceAccess.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Feeds hand-built notifications straight into a watcher and checks that none of them starts a
// connect, lists a device, reaches the listener or posts anything. One watcher takes the whole
// table of cases in turn, so what an earlier event left behind would show up in a later case. The
// listener and a catch-all observer count what gets out, and those totals are checked once after
// the loop.
struct CountingListener : MobileDeviceAccessListener {
    int connected = 0;
    int disconnected = 0;
    void deviceConnected(const std::shared_ptr<AMDevice> &) override { ++connected; }
    void deviceDisconnected(const std::shared_ptr<AMDevice> &) override { ++disconnected; }
};

TEST(MobileDeviceAccessEvents, EventsThatChangeNothing)
{
    NotificationCenter center;
    int posted = 0;
    // The empty name subscribes to notifications of whatever name, so a post under an unexpected
    // name counts too.
    center.addObserver({}, [&](const Notification &) { ++posted; });
    MobileDeviceAccess access(center);
    CountingListener listener;
    // No usbmuxd behind the subscription: the events below are fed in directly.
    QTemporaryDir dir;
    // Set before setListener, which is the call that subscribes.
    qputenv("USBMUXD_SOCKET_ADDRESS", "UNIX:" + dir.filePath(QStringLiteral("none.sock")).toUtf8());
    access.setListener(&listener);

    const QString udid = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    const struct {
        const char *name;
        AMDeviceNotificationInfo info;
    } cases[] = {
        {"Wi-Fi attach", {AMDeviceRef(udid, AMDInterfaceType::WiFi), AMDeviceNotificationMessage::Attached}},
        {"attach on an unknown interface", {AMDeviceRef(udid, AMDInterfaceType::Unknown), AMDeviceNotificationMessage::Attached}},
        {"detach of a device never connected", {AMDeviceRef(udid), AMDeviceNotificationMessage::Detached}},
        {"ended", {AMDeviceRef(udid), AMDeviceNotificationMessage::Ended}},
        {"paired", {AMDeviceRef(udid), AMDeviceNotificationMessage::Paired}},
        {"unknown message", {AMDeviceRef(udid), static_cast<AMDeviceNotificationMessage>(9)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        access.Notify(c.info);
        EXPECT_TRUE(access.isIdle());   // no connect started
        EXPECT_TRUE(access.devices().isEmpty());
    }
    // Delivers calls queued to this thread during the loop; without it a late report would escape
    // the zero counts below.
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.connected, 0);
    EXPECT_EQ(listener.disconnected, 0);
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(access.stopListener());
}

} // namespace
