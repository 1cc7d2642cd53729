// The main window over the simulated device: plug in, locked device, unplug.
#include "ShellFakes.h"
#include "../support/ShortDeviceLimits.h"
#include "../support/WindowDeviceFixture.h"

#include "AMDevice.h"
#include "DeviceNotifications.h"
#include "NotificationCenter.h"
#include "DeviceSimFixture.h"
#include "GRVIPod.h"
#include "GRVIpodPool.h"
#include "GRVFileSystem.h"
#include "GRVMainWindow.h"
#include "GRVSelecedDeviceBtn.h"
#include "PhotoLibraryGenerator.h"
#include "StringTable.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Mode = GRVMainWindowController::WindowMode;

// The keys of the devices told as answering again ("Device_Answers_Again") while it lives.
struct AnswersAgainLog
{
    QStringList keys;
    NotificationCenter::Token token = NotificationCenter::defaultCenter().addObserver(
        DeviceNotification::DeviceAnswersAgain, [this](const Notification &note) { keys << note.object.toString(); });
    ~AnswersAgainLog() { NotificationCenter::defaultCenter().removeObserver(token); }
};

class MainWindowDeviceTest : public WindowDeviceFixture
{
protected:
    devicesim::SimulatedDevice &demoDevice(const QString &profile = QStringLiteral("iphone-9.3.5"))
    {
        auto &device = addDevice(profile, false);
        QString error;
        EXPECT_TRUE(photolibgen::writeDemoLibrary(device.mediaPath(), &error)) << error.toStdString();
        return device;
    }
    void openWindow()
    {
        GRVMainWindow::Services services;
        services.questions = &questions;
        services.desktop = &desktop;
        window = std::make_unique<GRVMainWindow>(services);
        window->setAnimated(false);
        window->show();
    }
    // The demo device plugged in and its page shown; its loaded object (null when it failed).
    std::shared_ptr<GRVIPod> plugInAndShow(devicesim::SimulatedDevice &device)
    {
        openWindow();
        device.attach();
        if (!shownWithRing())
            return nullptr;
        return GRVIpodPool::singleton().getIPodByKey(window->controller().shownKey());
    }
    // What a silent device's page asks.
    static QString stoppedAnsweringText()
    {
        return StringTable::localizedString(QStringLiteral("Device_Stopped_Answering_Text"))
            .arg(QStringLiteral("Corvo iPhone"));
    }
    // The device freezes under a value read (off the GUI thread, as the pages read); true once its
    // page asked for a replug.
    bool freezeUnderARead(devicesim::SimulatedDevice &device, const std::shared_ptr<GRVIPod> &ipod)
    {
        device.controls().setFrozen(true);
        std::thread read([ipod] { (void)ipod->deviceHandle()->deviceValueForKey(QStringLiteral("DeviceName")); });
        const bool told = QTest::qWaitFor([&] { return questions.warnings.contains(stoppedAnsweringText()); }, 60000);
        read.join();
        return told;
    }
    bool shownWithRing(int timeoutMs = 60000)
    {
        return QTest::qWaitFor(
            [&] { return window->controller().windowMode() == Mode::Device && window->controller().ring().arc; },
            timeoutMs);
    }


    FakeQuestions questions;
    FakeDesktop desktop;
};

TEST_F(MainWindowDeviceTest, PluggedDeviceShowsItsNameAndRingAndUnplugBringsBackTheNoDeviceView)
{
    auto &device = demoDevice();
    openWindow();
    EXPECT_EQ(window->controller().windowMode(), Mode::NoDevice);
    device.attach();
    ASSERT_TRUE(shownWithRing());
    EXPECT_EQ(window->deviceBtn()->titleStr(), QStringLiteral("Corvo iPhone"));
    EXPECT_FALSE(window->controller().ring().sizeFieldStr.isEmpty());
    EXPECT_TRUE(window->controller().loadResult(window->controller().shownKey())->ok());
    device.detach();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->controller().windowMode() == Mode::NoDevice; }, 60000));
    EXPECT_TRUE(window->controller().allDevice().isEmpty());
}

TEST_F(MainWindowDeviceTest, LockedDeviceAsksToUnlockThenLoadsOnceTrusted)
{
    auto &device = demoDevice();
    device.controls().setPairingOutcome(devicesim::PairingOutcome::PasscodeSet, -1);
    openWindow();
    device.attach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !questions.unlockAlerts.empty(); }, 60000));
    EXPECT_EQ(questions.unlockAlerts.front().udid, device.udid());
    EXPECT_EQ(window->controller().windowMode(), Mode::NoDevice);
    device.controls().setPairingOutcome(devicesim::PairingOutcome::Trusted, 1);
    questions.unlockAlerts.back().onContinue();
    ASSERT_TRUE(shownWithRing());
    EXPECT_EQ(window->deviceBtn()->titleStr(), QStringLiteral("Corvo iPhone"));
}

// A phone busy at plug-in (one answer of its connect held past the limit) loads without asking
// anything; one frozen before it was plugged in is told as one that stopped answering. Neither
// is ever asked to unlock.
TEST_F(MainWindowDeviceTest, ABusyOrFrozenPhoneAtPlugInIsNeverAskedToUnlock)
{
    const ShortDeviceLimits shortLimits;
    const QString silentText = StringTable::localizedString(QStringLiteral("Device_Silent_At_Connect_Text"));
    EXPECT_TRUE(silentText.contains(QStringLiteral("Unplug it from this computer, then plug it in again.")))
        << silentText.toStdString();
    auto &device = demoDevice();
    openWindow();
    const struct
    {
        const char *name;
        std::function<void()> before;
        bool loads;
    } cases[] = {
        {"the session's start held past the limit",
         [&] { device.controls().holdAnswer(QStringLiteral("StartSession"), 2 * ShortDeviceLimits::kNoAnswer); }, true},
        {"frozen before it is plugged in", [&] { device.controls().setFrozen(true); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        questions.warnings.clear();
        c.before();
        device.attach();
        if (c.loads) {
            ASSERT_TRUE(shownWithRing());
            EXPECT_TRUE(window->controller().loadResult(window->controller().shownKey())->ok());
            EXPECT_TRUE(questions.warnings.isEmpty()) << questions.warnings.join(QLatin1Char('\n')).toStdString();
        } else {
            // Connected in the row before: told by its name.
            EXPECT_TRUE(QTest::qWaitFor([&] { return questions.warnings.contains(stoppedAnsweringText()); }, 60000))
                << questions.warnings.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(window->controller().windowMode(), Mode::NoDevice);
        }
        EXPECT_TRUE(questions.unlockAlerts.empty());
        device.controls().clearFaults();
        device.detach();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->controller().windowMode() == Mode::NoDevice; }, 60000));
    }
}

// A device that does not answer while it is connected is told by the name it had when it last
// connected, and its notice goes by itself when it loads once it answers again (without a replug)
// or when it is unplugged: it never stays over the page of the loaded device.
TEST_F(MainWindowDeviceTest, ANoticeOfADeviceSilentAtPlugInNamesItAndGoesWhenItLoadsOrGoes)
{
    const ShortDeviceLimits shortLimits;
    auto &device = demoDevice();
    ASSERT_TRUE(plugInAndShow(device));
    device.detach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->controller().windowMode() == Mode::NoDevice; }, 60000));
    const QString told = stoppedAnsweringText();
    for (const bool thawed : {true, false}) {
        SCOPED_TRACE(thawed ? "thawed: it loads" : "unplugged");
        questions.warnings.clear();
        questions.withdrawnWarnings.clear();
        device.controls().setFrozen(true);
        device.attach();
        ASSERT_TRUE(QTest::qWaitFor([&] { return questions.warnings.contains(told); }, 60000))
            << questions.warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(questions.withdrawnWarnings.contains(told));
        if (thawed) {
            device.controls().setFrozen(false);
            ASSERT_TRUE(shownWithRing());
        } else {
            device.detach();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return questions.withdrawnWarnings.contains(told); }, 60000))
            << questions.withdrawnWarnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(questions.warnings.count(told), 1);
        EXPECT_TRUE(questions.unlockAlerts.empty());
        device.controls().clearFaults();
        if (thawed)
            device.detach();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->controller().windowMode() == Mode::NoDevice; }, 60000));
    }
}

// A device that stops answering stays listed; its page asks the user to plug it in again, and the
// device plugged in again is read afresh without asking.
TEST_F(MainWindowDeviceTest, ASilentDevicesPageAsksToPlugItInAgain)
{
    const ShortDeviceLimits shortLimits;
    auto &device = demoDevice();
    const std::shared_ptr<GRVIPod> ipod = plugInAndShow(device);
    ASSERT_TRUE(ipod);
    const QString asked = stoppedAnsweringText();
    EXPECT_TRUE(asked.contains(QStringLiteral("plug it in again"))) << asked.toStdString();
    EXPECT_FALSE(questions.warnings.contains(asked));

    EXPECT_TRUE(freezeUnderARead(device, ipod)) << questions.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window->controller().windowMode(), Mode::Device);

    // Unplugged and plugged in again, it is read afresh and nothing more is asked.
    questions.warnings.clear();
    device.controls().clearFaults();
    device.detach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->controller().windowMode() == Mode::NoDevice; }, 60000));
    device.attach();
    ASSERT_TRUE(shownWithRing());
    EXPECT_TRUE(window->controller().loadResult(window->controller().shownKey())->ok());
    EXPECT_TRUE(questions.warnings.isEmpty()) << questions.warnings.join(QLatin1Char('\n')).toStdString();
}

// The demo device, with short limits, plugged in and shown, then frozen under a read until its
// page asked for a replug.
class FrozenDeviceTest : public MainWindowDeviceTest
{
protected:
    void SetUp() override
    {
        MainWindowDeviceTest::SetUp();
        device = &demoDevice();
        ipod = plugInAndShow(*device);
        ASSERT_TRUE(ipod);
        key = window->controller().shownKey();
        ASSERT_TRUE(freezeUnderARead(*device, ipod)) << questions.warnings.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(ipod->deviceHandle()->hasStoppedAnswering());
    }

    const ShortDeviceLimits shortLimits;
    const AnswersAgainLog answeredAgain;
    devicesim::SimulatedDevice *device = nullptr;
    std::shared_ptr<GRVIPod> ipod;
    QString key;
};

// A device that froze and then answers again is used again without a replug: a later read gets
// its value, and the window learns it answers again ("Device_Answers_Again").
TEST_F(FrozenDeviceTest, ASilentDeviceThatAnswersAgainIsUsedWithoutAReplug)
{
    // Thawed: a later read asks it again and gets its value, without a replug.
    device->controls().setFrozen(false);
    std::atomic<bool> readAgain{false};
    std::thread again([ipod = ipod, &readAgain] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!readAgain && std::chrono::steady_clock::now() < deadline) {
            readAgain = ipod->deviceHandle()->deviceValueForKey(QStringLiteral("DeviceName")).has_value();
            if (!readAgain)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return readAgain && answeredAgain.keys.contains(key); }, 60000))
        << answeredAgain.keys.join(QLatin1Char(' ')).toStdString();
    again.join();
    EXPECT_TRUE(readAgain);
    EXPECT_FALSE(ipod->deviceHandle()->hasStoppedAnswering());
    EXPECT_EQ(window->controller().windowMode(), Mode::Device);
}

// A silent device nothing calls any more (the page idle) is asked again by itself: thawed, it is
// told as answering again and its notice goes without a click, and it counts as answering.
TEST_F(FrozenDeviceTest, AnIdleSilentDeviceThatAnswersAgainTakesItsNoticeAway)
{
    // Still frozen for a few rounds of asking: still silent, still told.
    QTest::qWait(3 * int(ShortDeviceLimits::kAskAgainAfter.count()));
    EXPECT_TRUE(ipod->deviceHandle()->hasStoppedAnswering());
    EXPECT_TRUE(questions.withdrawnWarnings.isEmpty());

    device->controls().setFrozen(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return questions.withdrawnWarnings.contains(stoppedAnsweringText()); }, 30000))
        << answeredAgain.keys.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(answeredAgain.keys.contains(key));
    EXPECT_FALSE(ipod->deviceHandle()->hasStoppedAnswering());
    EXPECT_EQ(window->controller().windowMode(), Mode::Device);
}

// A device unplugged while a call already waited past its limit went: it is never told as one
// that stopped answering, neither in the window nor to the runs that ask its file service.
TEST_F(MainWindowDeviceTest, ADeviceUnpluggedDuringALongCallIsNotToldSilent)
{
    using namespace std::chrono_literals;
    auto &device = demoDevice();
    const std::shared_ptr<GRVIPod> ipod = plugInAndShow(device);
    ASSERT_TRUE(ipod);
    const QString asked = stoppedAnsweringText();

    // Every answer now takes longer than a call may wait: the read is cut, and the cable comes
    // out while the device holds the quick question that follows.
    const int before = device.controls().delayedRequests();
    device.controls().setThrottle(0, 8s);
    std::thread read([ipod] { (void)ipod->deviceHandle()->deviceValueForKey(QStringLiteral("DeviceName")); });
    const bool questionHeld = QTest::qWaitFor([&] { return device.controls().delayedRequests() >= before + 2; }, 60000);
    device.detach();
    read.join();
    ASSERT_TRUE(questionHeld) << "the device never held the quick question";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->controller().windowMode() == Mode::NoDevice; }, 60000));
    QCoreApplication::processEvents();

    EXPECT_FALSE(questions.warnings.contains(asked)) << questions.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ipod->fileSystem().hasLeft());
    EXPECT_FALSE(ipod->fileSystem().hasStoppedAnswering());
    device.controls().clearFaults();
}

} // namespace
