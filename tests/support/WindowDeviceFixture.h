#pragma once

// The real main window over the simulated device: a settings home of the test's own and the
// English string table. At the end the devices leave first, so that the window and the device
// pool let them go before the simulator stops; then the pool, which outlives the window, stops
// listening while the simulator is still there. Otherwise its subscription would outlive the
// simulator and this test: libusbmuxd's listener would go on into the next test, and the next
// window's pool, still subscribed, would not subscribe again. So fixtures run one after another
// in one process as well as each alone.
#include <DeviceSimFixture.h>
#include <GRVIpodPool.h>
#include <GRVMainWindow.h>
#include <GRVMainWindowController.h>
#include <GRVRunNotices.h>
#include <SimulatedDevice.h>
#include <StringTable.h>

#include <QTemporaryDir>
#include <QTest>

#include <memory>

class WindowDeviceFixture : public devicesim::DeviceSimFixture
{
protected:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        ASSERT_TRUE(home.isValid());
        qputenv("CORVO_HOME", home.path().toLocal8Bit());
        StringTable::loadLanguage(QStringLiteral("en"));
    }
    void TearDown() override
    {
        letTheWindowGo();
        DeviceSimFixture::TearDown();
    }
    // The main window, shown, without its fades.
    void openWindow()
    {
        window = std::make_unique<GRVMainWindow>();
        window->setAnimated(false);
        window->show();
    }
    // Unplugs every device, waits (bounded) for the window's no-device view and closes the window.
    void letTheWindowGo()
    {
        for (devicesim::SimulatedDevice *device : sim().devices())
            device->detach();
        if (window)
            (void)QTest::qWaitFor(
                [&] { return window->controller().windowMode() == GRVMainWindowController::WindowMode::NoDevice; },
                60000);
        window.reset();
        GRVIpodPool::singleton().stopListen();
        // A result on a page when its device left waits for the device's next page: not for
        // the next test's.
        for (devicesim::SimulatedDevice *device : sim().devices())
            (void)GRVRunNotices::singleton().take(device->value({}, QStringLiteral("SerialNumber")).value_or(QVariant()).toString());
    }

    QTemporaryDir home;
    std::unique_ptr<GRVMainWindow> window;
};
