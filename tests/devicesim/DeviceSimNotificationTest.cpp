// The notification proxy of the simulated device, through libimobiledevice's np_* calls.
#include "DeviceSimFixture.h"
#include "LibraryHandles.h"

#include <condition_variable>
#include <mutex>

using namespace devicesim;
using namespace devicesim::test;
using namespace std::chrono_literals;

namespace {

// Notifications the library hands over on its own thread.
struct Received
{
    // Guards `names`, which is written on the library's thread and read on the test's.
    std::mutex mutex;
    std::condition_variable changed;
    QStringList names;

    static void callback(const char *name, void *self)
    {
        auto *r = static_cast<Received *>(self);
        {
            std::lock_guard lock(r->mutex);
            // Copies the name, which is the library's and may be gone once the callback returns.
            r->names << QString::fromUtf8(name);
        }
        r->changed.notify_all();
    }
    // Waits up to ten seconds. Names are not removed, so a notification that came in before the
    // call is found at once.
    bool waitFor(const QString &name)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return names.contains(name); });
    }
};

} // namespace

class DeviceSimNotificationTest : public DeviceSimFixture
{
protected:
    // Opens the device and starts its notification proxy. On failure the result is empty and the
    // reason goes to `error`, if the caller passed one.
    NpPtr startProxy(SimulatedDevice &dev, np_error_t *error = nullptr)
    {
        device_ = openDevice(dev.udid());
        np_client_t client = nullptr;
        const np_error_t e = np_client_start_service(device_.get(), &client, "devicesim-test");
        if (error)
            *error = e;
        return NpPtr(client);
    }
    // Kept in the fixture so that the device handle stays open after startProxy returns. A further
    // call replaces it.
    DevicePtr device_;
};

TEST_F(DeviceSimNotificationTest, RelaysObservedNotificationsToTheHost)
{
    SimulatedDevice &dev = addDevice();
    // Declared before the client: np_client_free() stops the callback thread first.
    Received received;
    NpPtr np = startProxy(dev);
    ASSERT_TRUE(np);
    ASSERT_EQ(np_set_notify_callback(np.get(), &Received::callback, &received), NP_E_SUCCESS);
    // The library takes no count and reads the list up to the null at its end.
    const char *names[] = {NP_SYNC_CANCEL_REQUEST, NP_DEVICE_NAME_CHANGED, nullptr};
    ASSERT_EQ(np_observe_notifications(np.get(), names), NP_E_SUCCESS);
    // np_observe_notifications sends its requests without waiting for an answer. Relaying before
    // the device has registered them would reach nobody and return 0 instead of 1.
    ASSERT_TRUE(dev.waitForObserver(NP_SYNC_CANCEL_REQUEST, 60s));
    ASSERT_TRUE(dev.waitForObserver(NP_DEVICE_NAME_CHANGED, 60s));

    // The result is the number of clients the notification went to: 1 for the observing client
    // here, 0 for a name nobody observes or an unknown UDID.
    EXPECT_EQ(sim().relayNotification(dev.udid(), NP_SYNC_CANCEL_REQUEST), 1);
    EXPECT_TRUE(received.waitFor(NP_SYNC_CANCEL_REQUEST));
    EXPECT_EQ(sim().relayNotification(dev.udid(), "com.example.unobserved"), 0);
    EXPECT_EQ(sim().relayNotification("no-such-udid", NP_SYNC_CANCEL_REQUEST), 0);
}

TEST_F(DeviceSimNotificationTest, RecordsPostedNotificationsAndAnswersShutdown)
{
    SimulatedDevice &dev = addDevice();
    NpPtr np = startProxy(dev);
    ASSERT_TRUE(np);
    // np_post_notification sends the post and Shutdown, then waits for ProxyDeath.
    EXPECT_EQ(np_post_notification(np.get(), NP_SYNC_WILL_START), NP_E_SUCCESS);
    EXPECT_TRUE(dev.waitForPostedNotification(NP_SYNC_WILL_START, 60s));

    // The first client has shut down its proxy session with the post, so the second post needs a
    // client of its own.
    NpPtr again = startProxy(dev);
    ASSERT_TRUE(again);
    EXPECT_EQ(np_post_notification(again.get(), NP_SYNC_DID_FINISH), NP_E_SUCCESS);
    EXPECT_TRUE(dev.waitForPostedNotification(NP_SYNC_DID_FINISH, 60s));
    // The device's list must span both proxy sessions and keep the order of posting.
    EXPECT_EQ(sim().postedNotifications(dev.udid()), (QStringList{NP_SYNC_WILL_START, NP_SYNC_DID_FINISH}));
}

TEST_F(DeviceSimNotificationTest, ARefusedProxyCannotBeStarted)
{
    SimulatedDevice &dev = addDevice();
    // Refused without an error text, so the test below checks just that starting fails, not with
    // which code.
    dev.controls().refuseService(NP_SERVICE_NAME);
    np_error_t error{};
    EXPECT_FALSE(startProxy(dev, &error));
    EXPECT_NE(error, NP_E_SUCCESS);
}
