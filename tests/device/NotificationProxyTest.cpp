// The notification proxy client against the simulated device.
#include "AMNotificationProxy.h"

#include "DeviceSimHelpers.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 60000;   // a bound for a loaded machine, not an expected time

class NotificationProxyTest : public devicesim::DeviceSimFixture {};

TEST_F(NotificationProxyTest, PostsAndDeliversOncePerObserverOnTheMainThread)
{
    devicesim::SimulatedDevice &dev = addDevice();
    std::shared_ptr<AMDevice> device = connectedDevice(dev);
    ASSERT_TRUE(device);
    std::unique_ptr<AMNotificationProxy> proxy = AMNotificationProxy::initWithAMDevice(*device);
    ASSERT_TRUE(proxy);

    ASSERT_TRUE(proxy->postNotification(QStringLiteral("com.apple.itunes-mobdev.syncWillStart")));
    EXPECT_TRUE(dev.waitForPostedNotification(QStringLiteral("com.apple.itunes-mobdev.syncWillStart"),
                                              std::chrono::milliseconds(kWaitMs)));

    QObject first;
    QObject second;
    // The handlers add to both lists in step, so got[i] arrived on threads[i]. Neither list has a
    // lock, which holds up because delivery is expected on the main thread, the one that reads
    // them here.
    QStringList got;
    QList<QThread *> threads;
    const QString name = QStringLiteral("com.apple.itunes-mobdev.syncDidFinish");
    auto handler = [&](const QString &tag) {
        return [&, tag](const QString &n) {
            got << tag + QLatin1Char(':') + n;
            threads << QThread::currentThread();
        };
    };
    proxy->addObserver(&first, handler(QStringLiteral("first")), name);
    proxy->addObserver(&first, handler(QStringLiteral("again")), name);   // same observer: not added twice
    proxy->addObserver(&second, handler(QStringLiteral("second")), name);
    // Relaying before the device knows the name would reach no observer, so the test waits for the
    // registration first.
    ASSERT_TRUE(dev.waitForObserver(name, std::chrono::milliseconds(kWaitMs)));

    // The result is 1 although two observers wait for the name: the device relays once and the
    // proxy hands it to both.
    EXPECT_EQ(dev.relayNotification(name), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() >= 2; }, kWaitMs));
    // The wait above ends at the second entry. This extra round lets a surplus delivery that is
    // already queued arrive, so that the exact comparison below would catch an "again:" entry.
    QCoreApplication::processEvents();
    EXPECT_EQ(got, (QStringList{QStringLiteral("first:") + name, QStringLiteral("second:") + name}));
    for (QThread *t : threads)
        EXPECT_EQ(t, QCoreApplication::instance()->thread());
}

TEST_F(NotificationProxyTest, RefusedServiceGivesNoProxy)
{
    devicesim::SimulatedDevice &dev = addDevice();
    // The refusal has to be in place before initWithAMDevice asks for the service.
    dev.controls().refuseService(AMNotificationProxy::kServiceName);
    std::shared_ptr<AMDevice> device = connectedDevice(dev);
    ASSERT_TRUE(device);
    EXPECT_FALSE(AMNotificationProxy::initWithAMDevice(*device));
}

} // namespace
