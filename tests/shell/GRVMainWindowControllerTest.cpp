/*
 * Drives the main window's controller through notifications and button calls, with fakes in place
 * of devices, questions, the desktop, worker threads and pages. The fixture plugs in and loads
 * devices, and the fake pages write their calls into one shared log, which the tests search for
 * calls and their order. Loads wait until the workers are drained, so a test can act in the middle
 * of one. Later parts cover the bottom bar, the destination pop-up, with a loaded device as its
 * starting point, and the arc that shows used space.
 */
#include "ShellFakes.h"

#include "GRVAbstractProgress.h"
#include "GRVPhotoEntity.h"
#include "MyHelper.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

// Looks the text up as the window does, so expectations follow the string table and not a copied
// wording. The language must be loaded first, which SetUp() does.
QString tr(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

class MainWindowControllerTest : public ::testing::Test
{
protected:
    // The page makers are set before the controller is built with the factory, and awakeFromNib()
    // comes last, so the window starts with short timings and the fake workers already in place.
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        StringTable::loadLanguage(QStringLiteral("en"));
        // Keeps the load outcome that came with the page, so that tests can check what a failed
        // load tells it.
        factory.setPhotoPageMaker([this](const std::shared_ptr<GRVIPod> &, const GRVPhotoLoadResult &load,
                                         GRVMainWindowDelegate *) {
            auto page = std::make_shared<FakePage>(QStringLiteral("photo"), &log);
            page->lastLoad = load;
            photoPages.push_back(page);
            return page;
        });
        factory.setImportPageMaker([this](const std::shared_ptr<GRVIPod> &, GRVMainWindowDelegate *) {
            return remember(std::make_shared<FakePage>(QStringLiteral("import"), &log));
        });
        factory.setConvertPageMaker([this](const std::shared_ptr<GRVIPod> &, GRVMainWindowDelegate *) {
            return remember(std::make_shared<FakePage>(QStringLiteral("convert"), &log));
        });
        factory.setPhotoJunkPageMaker([this](const std::shared_ptr<GRVIPod> &, GRVMainWindowDelegate *) {
            return remember(std::make_shared<FakePage>(QStringLiteral("junk"), &log));
        });
        controller = std::make_unique<GRVMainWindowController>(center, devices, questions, desktop, factory);
        // Zero delays let settle() get through the delayed steps within a few milliseconds.
        controller->setTimings({0, 0, 0, 100});
        // Work handed to this runner waits for drain(), which gives the tests a point between the
        // start and the end of a load.
        controller->setWorkerRunner(workers.runner());
        controller->awakeFromNib();
    }

    // Holds on to the page after the controller lets go of it, so its teardown count can still be
    // read.
    std::shared_ptr<FakePage> remember(std::shared_ptr<FakePage> page)
    {
        otherPages.push_back(page);
        return page;
    }

    // Announces a device as connected but not yet built. The returned entry is shared with the
    // notification, so a test can watch its flags change.
    std::shared_ptr<GRVBaseInfo> plug(const QString &key, const QString &name = QStringLiteral("iPhone"))
    {
        auto entry = std::make_shared<GRVBaseInfo>();
        entry->uniqueKey = key;
        entry->deviceName = name;
        // 16 GiB. The LL suffix is needed because the shifted value does not fit in 32 bits.
        entry->allDiskCapacity = 16LL << 30;
        // The key is marked as connected before the notice goes out, so a listener that asks
        // during the notice finds the device there.
        devices.connected.insert(key);
        center.postNotification(QStringLiteral("Device_Connected"), {},
                                {{QStringLiteral("DeviceInfo"), QVariant::fromValue(entry)}});
        return entry;
    }
    // Reports that the device can be read now. Its library load is only queued by this and ends at
    // the next drain().
    void built(const QString &key)
    {
        center.postNotification(QStringLiteral("ipod_load_complete"), {}, {{QStringLiteral("IPodUniqueKey"), key}});
    }
    // Plugged in, built and its library loaded.
    std::shared_ptr<GRVBaseInfo> arrive(const QString &key, const QString &name = QStringLiteral("iPhone"))
    {
        auto entry = plug(key, name);
        built(key);
        workers.drain();
        settle();
        return entry;
    }
    // The reverse of plug(): the key goes from the connected set first. This notice carries the
    // key as its object and not in the user info.
    void unplug(const QString &key)
    {
        devices.connected.remove(key);
        center.postNotification(QStringLiteral("Device_DisConnected"), key);
        settle();
    }
    // Lets zero-delay timers (delayed steps, page releases) run.
    void settle()
    {
        // Several rounds are needed because a step that runs in one round may queue another for
        // the next. The workers are drained last.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(1);
        }
        workers.drain();
    }
    // The newest photo page, or null while none has been made.
    FakePage *photo() const { return photoPages.empty() ? nullptr : photoPages.back().get(); }
    FakePage *page(const QString &kind) const
    {
        // Searches from the back, so a page made again after a teardown is found before its older
        // namesake.
        for (auto it = otherPages.rbegin(); it != otherPages.rend(); ++it) {
            if ((*it)->kind() == kind)
                return it->get();
        }
        return nullptr;
    }

    // The order of these members matters. The fake devices take the path of this folder, so it has
    // to be built first; and because destruction runs backwards, the controller goes before the
    // fakes, the pages and the log it works with.
    QTemporaryDir config;
    NotificationCenter center;
    FakeDevices devices{config.path()};
    FakeQuestions questions;
    FakeDesktop desktop;
    FakeWorkers workers;
    GRVPageFactory factory;
    QStringList log;
    std::vector<std::shared_ptr<FakePage>> photoPages;
    std::vector<std::shared_ptr<FakePage>> otherPages;
    std::unique_ptr<GRVMainWindowController> controller;
};

using Mode = GRVMainWindowController::WindowMode;

TEST_F(MainWindowControllerTest, StartsOnTheNoDeviceViewAndListens)
{
    EXPECT_EQ(controller->windowMode(), Mode::NoDevice);
    // Listening starts once, during the set-up.
    EXPECT_EQ(devices.listenCalls, 1);
    EXPECT_EQ(controller->signBtn()->titleStr(), tr("MainButton_Export"));
    EXPECT_TRUE(controller->trashTotalSizeTextField()->isHidden());
}

TEST_F(MainWindowControllerTest, FirstDeviceLoadsThenShowsItsPhotoPage)
{
    plug("A", "Anna's iPhone");
    EXPECT_EQ(controller->windowMode(), Mode::Loading);
    // Until the library is loaded the ring shows dots where the size will be.
    EXPECT_EQ(controller->ring().sizeFieldStr, QStringLiteral("..."));
    built("A");
    EXPECT_EQ(controller->windowMode(), Mode::Loading) << "the library is still loading";
    workers.drain();
    settle();
    EXPECT_EQ(controller->windowMode(), Mode::Device);
    EXPECT_EQ(controller->deviceButtonTitle(), QStringLiteral("Anna's iPhone"));
    ASSERT_NE(photo(), nullptr);
    // One fake class serves as each kind of page, so the cast picks its photo page side to get an
    // address that can be compared.
    EXPECT_EQ(controller->shownPage(), static_cast<GRVPhotoPage *>(photo()));
    ASSERT_TRUE(controller->ring().arc.has_value());
    EXPECT_EQ(controller->ring().freeFieldStr, QStringLiteral("Free"));
    // The text beside the word Free is for 1 GiB, not for the 16 GiB capacity that plug() gives
    // the device.
    EXPECT_EQ(controller->ring().sizeFieldStr, MyHelper::getFileSizeString(1LL << 30, 1));
}

TEST_F(MainWindowControllerTest, FailedLibraryLoadShowsTheDeviceAndWhy)
{
    // Has to be stored before the device arrives, because the load runs inside arrive().
    devices.loadResults.insert("A", {GRVPhotoLoadResult::Status::NotSupported, QStringLiteral("not supported")});
    arrive("A");
    // A failed load still leads to the device view, and the photo page is handed the status and
    // the message to explain it.
    EXPECT_EQ(controller->windowMode(), Mode::Device);
    ASSERT_NE(photo(), nullptr);
    EXPECT_EQ(photo()->lastLoad.status, GRVPhotoLoadResult::Status::NotSupported);
    EXPECT_EQ(photo()->lastLoad.message, QStringLiteral("not supported"));
}

TEST_F(MainWindowControllerTest, SecondDeviceIsChoosableOnlyOnceLoaded)
{
    arrive("A");
    auto second = plug("B", "Bob's iPad");
    // B's load is queued but not drained yet, so the click below meets a device that is listed and
    // not ready.
    built("B");
    controller->changeDevice();
    EXPECT_TRUE(controller->isChooserShown());
    controller->onItemClicked("B");
    EXPECT_EQ(controller->shownKey(), QStringLiteral("A")) << "not loaded yet";
    workers.drain();
    settle();
    EXPECT_TRUE(second->isLoadingCompleted);
    EXPECT_EQ(controller->windowMode(), Mode::Device);
    EXPECT_EQ(controller->shownKey(), QStringLiteral("A")) << "a further device is not shown by itself";
    // Opens a second page for A, so that the change to B has something to tear down.
    controller->signThreeBtn();
    ASSERT_NE(page("convert"), nullptr);
    controller->onItemClicked("B");
    settle();
    EXPECT_EQ(controller->shownKey(), QStringLiteral("B"));
    EXPECT_EQ(controller->deviceButtonTitle(), QStringLiteral("Bob's iPad"));
    EXPECT_FALSE(controller->isChooserShown());
    EXPECT_EQ(controller->swicthView(), GRVPageCode::Photo);
    // A page that belongs to the old device must not stay behind, so the convert page is dropped
    // and torn down exactly once.
    EXPECT_EQ(controller->backUpController(), nullptr);
    EXPECT_EQ(page("convert")->teardowns, 1);
    EXPECT_EQ(photoPages.size(), 1u) << "the photo page is kept and reloaded";
    EXPECT_TRUE(log.contains("photo.retLoadNewDataiPod"));
}

TEST_F(MainWindowControllerTest, ChangeDeviceTogglesAndIsRefusedWhileBusyOrRunning)
{
    arrive("A");
    controller->changeDevice();
    EXPECT_TRUE(controller->isChooserShown());
    controller->changeDevice();
    EXPECT_FALSE(controller->isChooserShown());
    // Despite its name this flag means busy here: while it is set, the chooser stays shut.
    controller->setIsCanTagAllBtn(true);
    controller->changeDevice();
    EXPECT_FALSE(controller->isChooserShown());
    controller->setIsCanTagAllBtn(false);
    controller->setToMacPageState(GRVPageState::Running);
    controller->changeDevice();
    EXPECT_FALSE(controller->isChooserShown());
}

struct UnplugCase
{
    const char *name;
    QStringList plugged;
    QString unplugged;
    Mode mode;
    QString shown;
    // True when the shown device leaves, because the open import page belongs to it. Losing a
    // hidden device must leave that page alone.
    bool secondaryTornDown;
};

class UnplugTest : public MainWindowControllerTest, public ::testing::WithParamInterface<UnplugCase>
{
};

TEST_P(UnplugTest, LeavesTheWindowAsExpected)
{
    const UnplugCase &c = GetParam();
    for (const QString &key : c.plugged)
        arrive(key);
    // Opens the import page for the shown device before the unplug. The plain pointer below stays
    // valid because the fixture keeps the page.
    controller->signTwoBtn();
    FakePage *import = page("import");
    ASSERT_NE(import, nullptr);
    unplug(c.unplugged);
    EXPECT_EQ(controller->windowMode(), c.mode);
    EXPECT_EQ(controller->shownKey(), c.shown);
    EXPECT_EQ(devices.information(c.unplugged), nullptr) << "the device's photo model is dropped";
    EXPECT_EQ(import->teardowns, c.secondaryTornDown ? 1 : 0);
    if (c.secondaryTornDown && c.mode == Mode::Device) {
        EXPECT_EQ(controller->swicthView(), GRVPageCode::Photo);
        // The pictures folder at index 0 shows that the pop-up was filled for export again and no
        // longer holds the import page's albums.
        EXPECT_EQ(controller->getPopUpButton()->indexOfTag(GRVBarPopUp::kPictures), 0) << "export folders offered";
    }
    if (c.mode == Mode::NoDevice) {
        // With no device left, the import page is told about the disconnection as well.
        EXPECT_TRUE(log.contains("import.disdevice"));
        EXPECT_EQ(controller->photoViewController(), nullptr);
        EXPECT_EQ(controller->ring().arc, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, UnplugTest,
    ::testing::Values(UnplugCase{"hidden", {"A", "B"}, "B", Mode::Device, "A", false},
                      UnplugCase{"shown", {"A", "B"}, "A", Mode::Device, "B", true},
                      UnplugCase{"last", {"A"}, "A", Mode::NoDevice, QString(), true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowControllerTest, UnplugDuringTheLoadDropsTheModelAndShowsNothing)
{
    plug("A");
    built("A");
    // The load is still queued when the unplug is announced, so its end finds no entry to belong
    // to. It must neither show a page nor leave the photo model behind.
    unplug("A");
    workers.drain();
    settle();
    EXPECT_EQ(controller->windowMode(), Mode::NoDevice);
    EXPECT_EQ(photo(), nullptr);
    EXPECT_EQ(devices.information("A"), nullptr);
}

TEST_F(MainWindowControllerTest, LoadReportBeforeArrivalIsHonouredOnArrival)
{
    // Marked as connected by hand, since plug() comes later in this test and the early report
    // needs a device that is there.
    devices.connected.insert("A");
    built("A");
    EXPECT_EQ(controller->windowMode(), Mode::NoDevice);
    // No second load report follows, so reaching the device view shows that the early one was
    // remembered.
    plug("A");
    workers.drain();
    settle();
    EXPECT_EQ(controller->windowMode(), Mode::Device);
    EXPECT_EQ(controller->shownKey(), QStringLiteral("A"));
}

TEST_F(MainWindowControllerTest, ReplugDuringTheLoadDropsTheOldLoadResult)
{
    plug("A");
    built("A");
    unplug("A");
    // The same key arrives again with a new entry and has no load report of its own yet.
    plug("A");
    workers.drain();   // the first load ends for an entry that is gone
    settle();
    // The outcome of the first load must not count for the new entry. The window stays on loading
    // until the second report and load.
    EXPECT_EQ(controller->windowMode(), Mode::Loading);
    built("A");
    workers.drain();
    settle();
    EXPECT_EQ(controller->windowMode(), Mode::Device);
}

TEST_F(MainWindowControllerTest, ShownDeviceLeavesWhileTheNextStillLoads)
{
    arrive("A");
    // B is connected but not built, so A leaves while the only remaining device has nothing to
    // show yet.
    plug("B");
    unplug("A");
    EXPECT_EQ(controller->windowMode(), Mode::Loading) << "not an empty library";
    built("B");
    workers.drain();
    settle();
    EXPECT_EQ(controller->windowMode(), Mode::Device);
    EXPECT_EQ(controller->shownKey(), QStringLiteral("B"));
}

struct EjectCase
{
    const char *name;
    QStringList plugged;
    QString ejected;
    bool yes;
    Mode mode;
    QString shown;
    // How many devices are listed after the answer.
    int listed;
};

class EjectTest : public MainWindowControllerTest, public ::testing::WithParamInterface<EjectCase>
{
};

TEST_P(EjectTest, AsksAndActsOnTheAnswer)
{
    const EjectCase &c = GetParam();
    for (const QString &key : c.plugged)
        arrive(key);
    // Only asks. The fake keeps the callback, so the test decides when and how the question is
    // answered.
    controller->backdrive(c.ejected);
    EXPECT_TRUE(controller->isCanTagAllBtn()) << "busy while the question is up";
    // Calling an empty std::function would throw, so the test stops here if no question was put.
    ASSERT_TRUE(questions.ejectAnswer);
    EXPECT_EQ(questions.asked.last(), tr("Show_Exit_Device_Text"));
    questions.ejectAnswer(c.yes);
    settle();
    EXPECT_FALSE(controller->isCanTagAllBtn());
    EXPECT_EQ(controller->windowMode(), c.mode);
    EXPECT_EQ(controller->shownKey(), c.shown);
    EXPECT_EQ(controller->allDevice().size(), c.listed);
    EXPECT_FALSE(log.contains("import.disdevice"));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, EjectTest,
    ::testing::Values(EjectCase{"no", {"A", "B"}, "A", false, Mode::Device, "A", 2},
                      EjectCase{"yesHidden", {"A", "B"}, "B", true, Mode::Device, "A", 1},
                      EjectCase{"yesShown", {"A", "B"}, "A", true, Mode::Device, "B", 1},
                      EjectCase{"yesLast", {"A"}, "A", true, Mode::NoDevice, QString(), 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowControllerTest, EjectAnsweredAfterTheDeviceLeftOnlyClearsTheBusyFlag)
{
    arrive("A");
    arrive("B");
    controller->backdrive("B");
    // The device leaves while its eject question is still up. The unplug itself brings the list
    // down to one.
    unplug("B");
    // A late yes finds nothing to eject. It must still clear the busy flag, or the window would
    // stay blocked.
    questions.ejectAnswer(true);
    EXPECT_FALSE(controller->isCanTagAllBtn());
    EXPECT_EQ(controller->shownKey(), QStringLiteral("A"));
    EXPECT_EQ(controller->allDevice().size(), 1);
}

TEST_F(MainWindowControllerTest, TwoLockedDevicesEachGetTheirOwnAlert)
{
    center.postNotification(QStringLiteral("Device_Pwd_Protected"), QStringLiteral("UDID-1"));
    center.postNotification(QStringLiteral("Device_Pwd_Protected"), QStringLiteral("UDID-2"));
    // Both alerts are up at the same time, so the second must not replace the first.
    ASSERT_EQ(questions.unlockAlerts.size(), 2u);
    // Each callback has to reconnect the device it was made for, not the one that was reported
    // last.
    questions.unlockAlerts[0].onContinue();
    questions.unlockAlerts[1].onContinue();
    EXPECT_EQ(devices.reconnects, (QStringList{"UDID-1", "UDID-2"}));
}

struct CloseCase
{
    const char *name;
    // The page whose work is running, or none.
    std::optional<GRVPageCode> runningPage;
    bool busy;
    bool answer;
    // Whether the question is put. Only running work leads to it; the busy flag alone does not.
    bool asks;
    bool closes;
    // Whether the pages are torn down before the window closes.
    bool stopsWork;
};

class CloseTest : public MainWindowControllerTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseTest, AsksOnlyWhileRunningAndStopsWorkFirst)
{
    const CloseCase &c = GetParam();
    arrive("A");
    questions.closeAnswer = c.answer;
    // Written into the same log as the page calls, so one search tells whether the question came
    // up.
    questions.onCloseQuestion = [this] { log << "asked"; };
    if (c.runningPage == GRVPageCode::Photo)
        controller->setToMacPageState(GRVPageState::Running);
    if (c.runningPage == GRVPageCode::Import)
        controller->setImportPageState(GRVPageState::Running);
    controller->setIsCanTagAllBtn(c.busy);
    QSignalSpy accepted(controller.get(), &GRVMainWindowController::closeAccepted);
    // Drops what the arrival logged, so the checks see only the calls made by closing.
    log.clear();
    EXPECT_EQ(controller->closeWindow(), c.closes);
    EXPECT_EQ(log.contains("asked"), c.asks);
    EXPECT_EQ(accepted.size(), c.closes ? 1 : 0);
    EXPECT_EQ(log.contains("photo.teardown"), c.stopsWork);
    if (c.stopsWork) {
        // The page is told to stop before it is waited for. Waiting first could last until the
        // work ended by itself.
        EXPECT_LT(log.indexOf("photo.teardown"), log.indexOf("photo.waitUntilSafe"));
    }
}

// The runningYes row has the import running and still expects the photo page to be torn down, so
// stopping is not limited to the page at work. The onlyBusy row closes without a question but
// stops the work too.
INSTANTIATE_TEST_SUITE_P(Window, CloseTest,
                         ::testing::Values(CloseCase{"idle", std::nullopt, false, false, false, true, false},
                                           CloseCase{"runningNo", GRVPageCode::Photo, false, false, true, false, false},
                                           CloseCase{"runningYes", GRVPageCode::Import, false, true, true, true, true},
                                           CloseCase{"onlyBusy", std::nullopt, true, false, false, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The close question warned about work that runs: once no work runs any longer (it ended while
// the question was up), the question goes, and the window stays with the work's result.
TEST_F(MainWindowControllerTest, TheCloseQuestionGoesWhenTheWorkItWarnedAboutEnds)
{
    using Setter = void (GRVMainWindowController::*)(GRVPageState);
    struct Case
    {
        const char *name;
        // A pointer to the member that sets the state, so one loop serves the four pages.
        Setter running;
        Setter other;   // another page's work that keeps running, or none
        bool withdrawn;
    };
    const Case cases[] = {
        {"the export", &GRVMainWindowController::setToMacPageState, nullptr, true},
        {"the import", &GRVMainWindowController::setImportPageState, nullptr, true},
        {"the conversion", &GRVMainWindowController::setConvertPageState, nullptr, true},
        {"the clean", &GRVMainWindowController::setCleanPageState, nullptr, true},
        {"the clean, while an export still runs", &GRVMainWindowController::setCleanPageState,
         &GRVMainWindowController::setToMacPageState, false},
    };
    arrive("A");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The count is kept by the shared fake, so each case starts it from zero.
        questions.closeQuestionsWithdrawn = 0;
        (controller.get()->*c.running)(GRVPageState::Running);
        if (c.other)
            (controller.get()->*c.other)(GRVPageState::Running);
        // The answer is no, so the window stays open and the next case can use it.
        questions.closeAnswer = false;
        int withdrawnWhileAsked = 0;
        // Runs while the question is up and ends the work at that point. The count is read right
        // there, since later calls could still change it.
        questions.onCloseQuestion = [&] {
            (controller.get()->*c.running)(GRVPageState::Finished);
            withdrawnWhileAsked = questions.closeQuestionsWithdrawn;
        };
        EXPECT_FALSE(controller->closeWindow());
        EXPECT_EQ(withdrawnWhileAsked > 0, c.withdrawn);
        // Puts the states back to idle, because work left running would keep the next case's
        // question from going.
        if (c.other)
            (controller.get()->*c.other)(GRVPageState::Idle);
        (controller.get()->*c.running)(GRVPageState::Idle);
    }
}

// The "stopped answering" notice says what to do about a silent device: it goes when the device
// answers again, and when it is unplugged.
TEST_F(MainWindowControllerTest, TheStoppedAnsweringNoticeGoesWithItsReason)
{
    // Both rounds use the same window, so each has to end with the device unplugged and the fake's
    // lists are cleared at the start.
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the device answers again" : "the device is unplugged");
        questions.warnings.clear();
        questions.withdrawnWarnings.clear();
        arrive("A", QStringLiteral("Kim's iPhone"));
        // The notice names the device. The same text is expected in the list of withdrawn notices,
        // which shows that this notice was the one taken down.
        const QString told = tr("Device_Stopped_Answering_Text").arg(QStringLiteral("Kim's iPhone"));
        center.postNotification(QStringLiteral("Device_Stopped_Answering"), QStringLiteral("A"));
        settle();
        ASSERT_EQ(questions.warnings, QStringList{told});
        EXPECT_TRUE(questions.withdrawnWarnings.isEmpty());
        if (answers)
            center.postNotification(QStringLiteral("Device_Answers_Again"), QStringLiteral("A"));
        else
            unplug("A");
        settle();
        EXPECT_EQ(questions.withdrawnWarnings, QStringList{told});
        // After an answer the device is still connected and would be plugged in twice in the next
        // round. In the other round it has already left.
        if (answers)
            unplug("A");
    }
}

TEST_F(MainWindowControllerTest, NavigationIsRefusedWhileRunningOrBusy)
{
    arrive("A");
    controller->setToMacPageState(GRVPageState::Running);
    // A refused switch returns false and leaves both the page and the pressed navigation button as
    // they were.
    EXPECT_FALSE(controller->signThreeBtn());
    EXPECT_EQ(controller->swicthView(), GRVPageCode::Photo);
    EXPECT_TRUE(controller->isNavigationDown(GRVPageCode::Photo));
    EXPECT_FALSE(controller->isNavigationDown(GRVPageCode::Convert));
    controller->setToMacPageState(GRVPageState::Idle);
    controller->setIsCanTagAllBtn(true);
    EXPECT_FALSE(controller->signTwoBtn());
    EXPECT_FALSE(controller->signFourBtn());
    // The refusal comes before the page is made, so no import page exists.
    EXPECT_EQ(controller->importView(), nullptr);
    controller->setIsCanTagAllBtn(false);
    EXPECT_TRUE(controller->signFourBtn());
    EXPECT_EQ(controller->swicthView(), GRVPageCode::PhotoJunk);
}

TEST_F(MainWindowControllerTest, ReturningToAFinishedPageShowsItsResult)
{
    arrive("A");
    // The export ends while its page is shown. The finished state has to survive the visit to the
    // import page that follows.
    controller->setToMacPageState(GRVPageState::Finished);
    controller->signTwoBtn();
    EXPECT_TRUE(controller->isQuickListLabelHidden());
    controller->signOneBtn();
    // On return the button offers the way back from the result, and the controls for choosing
    // photos and a destination stay hidden.
    EXPECT_EQ(controller->signBtn()->titleStr(), tr("MainButton_Back"));
    EXPECT_TRUE(controller->isQuickListLabelHidden());
    EXPECT_TRUE(controller->getSelectPhotoLabel()->isHidden());
    EXPECT_TRUE(controller->getPopUpButton()->isHidden());
}

TEST_F(MainWindowControllerTest, FirstSwitchToImportResetsTheSelectionSummary)
{
    arrive("A");
    controller->signTwoBtn();
    // The import page starts with nothing chosen, so a count from the photo page must not stay in
    // the label.
    EXPECT_EQ(controller->getSelectPhotoLabel()->text(), GRVMainWindowController::selectionSummary(0, "other"));
    EXPECT_FALSE(controller->isChooseBtnHidden());
}

struct DispatchCase
{
    GRVPageCode page;
    const char *title;
    // The call as the fake page logs it, in the form page.method, with an argument after a colon.
    const char *call;   // empty: nothing
};

class DispatchTest : public MainWindowControllerTest, public ::testing::WithParamInterface<DispatchCase>
{
};

TEST_P(DispatchTest, ActionButtonCallsThePagesActionForItsTitle)
{
    const DispatchCase &c = GetParam();
    arrive("A");
    switch (c.page) {
    case GRVPageCode::Import: controller->signTwoBtn(); break;
    case GRVPageCode::Convert: controller->signThreeBtn(); break;
    case GRVPageCode::PhotoJunk: controller->signFourBtn(); break;
    default: break;
    }
    // Switching pages logs calls as well, so the log is emptied before the button is pressed.
    log.clear();
    // A question mark stands for a title that matches none of the known texts.
    controller->signBtn()->setTitleStr(c.title[0] == '?' ? QStringLiteral("no such title") : tr(c.title));
    // The button is pressed twice. The first press, while busy, must reach no page; the second,
    // after the flag is cleared, must reach the expected one.
    controller->setIsCanTagAllBtn(true);
    controller->selectiveMode();
    EXPECT_TRUE(log.isEmpty()) << "the busy flag blocks the action button";
    controller->setIsCanTagAllBtn(false);
    controller->selectiveMode();
    if (QByteArray(c.call).isEmpty())
        EXPECT_TRUE(log.isEmpty()) << log.join(' ').toStdString();
    else
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.call))) << log.join(' ').toStdString();
}

// A title counts only on a page that has an action for it: Import does nothing on the photo page.
// No name function is given, so the tests are numbered.
INSTANTIATE_TEST_SUITE_P(
    Rows, DispatchTest,
    ::testing::Values(DispatchCase{GRVPageCode::Photo, "MainButton_Export", "photo.exportToMac"},
                      DispatchCase{GRVPageCode::Photo, "MainButton_Stop", "photo.stopbtn"},
                      DispatchCase{GRVPageCode::Photo, "MainButton_Back", "photo.backView:Back"},
                      DispatchCase{GRVPageCode::Photo, "MainButton_Import", ""},
                      DispatchCase{GRVPageCode::Import, "MainButton_Import", "import.addPhoto"},
                      DispatchCase{GRVPageCode::Import, "MainButton_Stop", "import.stopbtn"},
                      DispatchCase{GRVPageCode::Import, "MainButton_Back", "import.backView:Back"},
                      DispatchCase{GRVPageCode::Convert, "MainButton_Convert", "convert.convertToMac"},
                      DispatchCase{GRVPageCode::Convert, "MainButton_Stop", "convert.stopbtn"},
                      DispatchCase{GRVPageCode::Convert, "MainButton_Back", "convert.backView:Back"},
                      DispatchCase{GRVPageCode::PhotoJunk, "MainButton_Scan", "junk.scanPhotoTrash"},
                      DispatchCase{GRVPageCode::PhotoJunk, "MainButton_Stop", "junk.stopScanPhotoTrash"},
                      DispatchCase{GRVPageCode::PhotoJunk, "MainButton_Back", "junk.backView:Back"},
                      DispatchCase{GRVPageCode::PhotoJunk, "MainButton_Clean", "junk.cleanPhotoTrash"},
                      DispatchCase{GRVPageCode::PhotoJunk, "?", ""}));

TEST_F(MainWindowControllerTest, TransferCompletionSetsItsPagesStateAndIgnoresOtherDevices)
{
    arrive("A");
    arrive("B");
    controller->setToMacPageState(GRVPageState::Running);
    controller->signBtn()->setTitleStr(tr("MainButton_Stop"));
    // Posts the end of a transfer for one device and one kind of run, then lets the delayed steps
    // finish.
    auto complete = [this](const QString &key, const QString &type) {
        center.postNotification(GRVTransferNotification::Complete, {},
                                {{GRVTransferNotification::IPodUniqueKey, key}, {GRVTransferNotification::Type, type}});
        settle();
    };
    // B is connected but not shown, so the end of its export says nothing about the page on
    // screen.
    complete("B", "export");
    EXPECT_EQ(controller->toMacPageState(), GRVPageState::Running) << "another device's run";
    EXPECT_EQ(controller->signBtn()->titleStr(), tr("MainButton_Stop"));
    // The state belongs to the page that ran the work, while the button belongs to the page on
    // show. The import page is marked as finished and the button keeps its title.
    complete("A", "import");
    EXPECT_EQ(controller->importPageState(), GRVPageState::Finished);
    EXPECT_EQ(controller->signBtn()->titleStr(), tr("MainButton_Stop")) << "the import page is not shown";
    complete("A", "export");
    EXPECT_EQ(controller->toMacPageState(), GRVPageState::Finished);
    EXPECT_EQ(controller->signBtn()->titleStr(), tr("MainButton_Back"));
}

TEST_F(MainWindowControllerTest, ALateCompletionOfARunFromBeforeAReplugLeavesThePageAlone)
{
    arrive("A");
    controller->setToMacPageState(GRVPageState::Running);
    controller->signBtn()->setTitleStr(tr("MainButton_Stop"));
    // Unplugging and plugging in again brings back the same key with a new entry and idle pages.
    unplug("A");
    arrive("A");
    ASSERT_EQ(controller->shownKey(), QStringLiteral("A"));
    // The export that ran when the device was unplugged ends only now.
    center.postNotification(GRVTransferNotification::Complete, {},
                            {{GRVTransferNotification::IPodUniqueKey, QStringLiteral("A")},
                             {GRVTransferNotification::Type, QStringLiteral("export")}});
    settle();
    // The late notice names the shown key, so the key alone cannot tell the old run from a new
    // one. Accepting it would show a result page for work that the new entry never began.
    EXPECT_EQ(controller->toMacPageState(), GRVPageState::Idle);
    EXPECT_EQ(controller->signBtn()->titleStr(), tr("MainButton_Export"));
    EXPECT_FALSE(controller->getPupoBtnHeadTo()->isHidden()) << "the destination's label stays";
}

struct SummaryCase
{
    int count;
    const char *tagType;
    const char *first;    // a key, or a number as text
    const char *second;
};

TEST_F(MainWindowControllerTest, SelectionSummaries)
{
    const SummaryCase cases[] = {{0, "other", "Show_No_Selected", "Show_No_Photo_Selected"},
                                 {1, "album", "1", "Show_No_Album_Selected"},
                                 {2, "album", "2", "Show_Albums_Selected"},
                                 {5, "other", "5", "Show_Photos_Selected"}};
    for (const SummaryCase &c : cases) {
        SCOPED_TRACE(c.count);
        center.postNotification(QStringLiteral("Statistics_Count"), {},
                                {{QStringLiteral("TotalCount"), c.count}, {QStringLiteral("tagType"), c.tagType}});
        const QString text = controller->getSelectPhotoLabel()->text();
        // A first part that begins with a digit is the count itself, so "5" is looked for as it
        // stands. Otherwise it is a key and its text is looked up.
        const QString first = QChar::fromLatin1(c.first[0]).isDigit() ? QString::fromLatin1(c.first) : tr(c.first);
        // The label holds rich text, so the expected words are escaped the same way before the
        // search.
        EXPECT_TRUE(text.contains(first.toHtmlEscaped())) << text.toStdString();
        EXPECT_TRUE(text.contains(tr(c.second).toHtmlEscaped())) << text.toStdString();
        // The count, or the word in its place, has to come before the noun.
        EXPECT_LT(text.indexOf(first.toHtmlEscaped()), text.indexOf(tr(c.second).toHtmlEscaped()));
    }
    const QString before = controller->getSelectPhotoLabel()->text();
    // A notice without user info carries no count, and reading it as zero would wipe a correct
    // summary.
    center.postNotification(QStringLiteral("Statistics_Count"));
    EXPECT_EQ(controller->getSelectPhotoLabel()->text(), before) << "no user info: ignored";
}

TEST_F(MainWindowControllerTest, SizeSummaryEnablesTheActionButtonAboveZero)
{
    // One byte, nothing, a negative size and 5 GiB, which needs 64 bits. Only the sizes above zero
    // leave something to act on.
    for (qint64 size : {qint64(1), qint64(0), qint64(-5), qint64(5) << 30}) {
        SCOPED_TRACE(size);
        center.postNotification(QStringLiteral("Statistics_Size"), {}, {{QStringLiteral("TotalSize"), size}});
        EXPECT_EQ(controller->signBtn()->isEnabled(), size > 0);
        EXPECT_TRUE(controller->trashTotalSizeTextField()->text().contains(MyHelper::getFileSizeString(size, 1)));
    }
}

// The bar as a page's request can change it.
struct BarState
{
    QString title;
    bool actionEnabled, selectionHidden, popUpHidden, popUpEnabled, popUpLabelHidden, quickListEnabled, quickListHidden,
        quickListLabelHidden;
    QString sizeText;
    bool sizeHidden;
    // Compares each field, so a field added here takes part in the tests without further work.
    bool operator==(const BarState &) const = default;
};

// Names each field in a failure message, since a row of bare truth values would not show which one
// differs.
void PrintTo(const BarState &b, std::ostream *os)
{
    *os << "{title " << b.title.toStdString() << ", action enabled " << b.actionEnabled << ", selection hidden "
        << b.selectionHidden << ", pop-up hidden " << b.popUpHidden << ", pop-up enabled " << b.popUpEnabled
        << ", pop-up label hidden " << b.popUpLabelHidden << ", quick list enabled " << b.quickListEnabled
        << ", quick list hidden " << b.quickListHidden << ", its label hidden " << b.quickListLabelHidden << ", size summary "
        << b.sizeText.toStdString() << ", size summary hidden " << b.sizeHidden << "}";
}

// Fills the struct by position, so the order here must follow the order of its fields. Most of
// them are flags, and a swap would still compile.
BarState barOf(GRVMainWindowController &c)
{
    return {c.signBtn()->titleStr(),
            c.signBtn()->isEnabled(),
            c.getSelectPhotoLabel()->isHidden(),
            c.getPopUpButton()->isHidden(),
            c.getPopUpButton()->isEnabled(),
            c.getPupoBtnHeadTo()->isHidden(),
            c.getQuickListBtn()->isEnabled(),
            c.getQuickListBtn()->isHidden(),
            c.isQuickListLabelHidden(),
            c.trashTotalSizeTextField()->text(),
            c.trashTotalSizeTextField()->isHidden()};
}

TEST_F(MainWindowControllerTest, ApplyBarChangesOnlyWhatTheRequestNames)
{
    arrive("A");
    struct Case
    {
        const char *name;
        // Built from the present state, so the request can ask for the opposite of what is set.
        // Asking for the value already there would prove nothing.
        std::function<GRVBarRequest(const BarState &)> request;
        // Makes the same change on a copy of the state, which is then what the bar must look like.
        std::function<void(BarState &)> expect;
        // True for a request that only brings the action button to the front, which changes none
        // of the compared fields.
        bool raises = false;
    };
    const Case cases[] = {
        {"title", [](const BarState &) { return GRVBarRequest().withActionTitle(QStringLiteral("MainButton_Back")); },
         [](BarState &b) { b.title = tr("MainButton_Back"); }},
        {"action enabled", [](const BarState &b) { return GRVBarRequest().withActionEnabled(!b.actionEnabled); },
         [](BarState &b) { b.actionEnabled = !b.actionEnabled; }},
        {"raise", [](const BarState &) { return GRVBarRequest::raise(); }, [](BarState &) {}, true},
        {"selection hidden", [](const BarState &b) { return GRVBarRequest().withSelectionHidden(!b.selectionHidden); },
         [](BarState &b) { b.selectionHidden = !b.selectionHidden; }},
        {"pop-up hidden", [](const BarState &b) { return GRVBarRequest().withPopUpHidden(!b.popUpHidden); },
         [](BarState &b) { b.popUpHidden = !b.popUpHidden; }},
        {"pop-up enabled", [](const BarState &b) { return GRVBarRequest().withPopUpEnabled(!b.popUpEnabled); },
         [](BarState &b) { b.popUpEnabled = !b.popUpEnabled; }},
        {"pop-up label hidden", [](const BarState &b) { return GRVBarRequest().withPopUpLabelHidden(!b.popUpLabelHidden); },
         [](BarState &b) { b.popUpLabelHidden = !b.popUpLabelHidden; }},
        {"quick list enabled", [](const BarState &b) { return GRVBarRequest().withQuickListEnabled(!b.quickListEnabled); },
         [](BarState &b) { b.quickListEnabled = !b.quickListEnabled; }},
        {"quick list hidden, with its label",
         [](const BarState &b) { return GRVBarRequest().withQuickListHidden(!b.quickListHidden); },
         [](BarState &b) {
             // The label has no request of its own here and follows the quick list button, so both
             // fields are expected to change.
             b.quickListHidden = !b.quickListHidden;
             b.quickListLabelHidden = b.quickListHidden;
         }},
        {"size summary", [](const BarState &) { return GRVBarRequest().withSizeSummary(QStringLiteral("<b>12 MB</b>")); },
         [](BarState &b) { b.sizeText = QStringLiteral("<b>12 MB</b>"); }},
        {"size summary hidden", [](const BarState &b) { return GRVBarRequest().withSizeSummaryHidden(!b.sizeHidden); },
         [](BarState &b) { b.sizeHidden = !b.sizeHidden; }},
        {"nothing", [](const BarState &) { return GRVBarRequest(); }, [](BarState &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Read again for each case, because the changes of earlier cases stay on the bar.
        const BarState before = barOf(*controller);
        BarState expected = before;
        c.expect(expected);
        const bool changes = !(expected == before);
        // Checks the table itself: a case that names a field but expects no change would pass
        // without testing anything.
        ASSERT_EQ(changes, !c.raises && std::string_view(c.name) != "nothing") << "each field case changes its field";
        QSignalSpy raised(controller->signBtn(), &GRVBarButton::raised);
        controller->applyBar(c.request(before));
        EXPECT_EQ(barOf(*controller), expected);
        EXPECT_EQ(raised.count(), c.raises ? 1 : 0);
    }
}

TEST_F(MainWindowControllerTest, ApplyBarRaisesTheActionButtonAfterTheOtherChanges)
{
    arrive("A");
    std::optional<BarState> atRaise;
    QObject::connect(controller->signBtn(), &GRVBarButton::raised, controller.get(), [this, &atRaise] {
        // Keeps the state at the first raise, so a later one cannot cover up a wrong order.
        if (!atRaise)
            atRaise = barOf(*controller);
    });
    // Starts from the ready-made request for running work and adds two more changes, so a raise
    // that came too early would miss some of them.
    controller->applyBar(GRVBarRequest::running().withSelectionHidden(true).withSizeSummary(QStringLiteral("x")));
    ASSERT_TRUE(atRaise);
    EXPECT_EQ(atRaise->title, tr("MainButton_Stop"));
    EXPECT_FALSE(atRaise->popUpEnabled);
    EXPECT_FALSE(atRaise->quickListEnabled);
    EXPECT_TRUE(atRaise->selectionHidden);
    EXPECT_EQ(atRaise->sizeText, QStringLiteral("x"));
    // Nothing may change after the raise, so the state seen then equals the final one.
    EXPECT_EQ(*atRaise, barOf(*controller));
}

TEST_F(MainWindowControllerTest, SelectedPopUpChoiceIsTheSelectedEntry)
{
    // An index of -1 selects nothing, and the choice must then be empty and not the first entry.
    controller->getPopUpButton()->setItems({}, -1);
    EXPECT_FALSE(controller->selectedPopUpChoice());
    // Index 1 selects the second entry, the one with tag 7.
    controller->getPopUpButton()->setItems(
        {{GRVBarPopUp::kPhotoLibrary, QStringLiteral("Photo Library"), {}}, {7, QStringLiteral("Trips"), QStringLiteral("tip")}},
        1);
    const auto choice = controller->selectedPopUpChoice();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->tag, 7);
    EXPECT_EQ(choice->title, QStringLiteral("Trips"));
}

TEST_F(MainWindowControllerTest, QuickListToggleTellsTheShownPageAndSaves)
{
    arrive("A");
    // Setting the state does not tell anyone; the handler called next reads it, as after a real
    // click.
    controller->getQuickListBtn()->setState(1);
    controller->isQiuckList();
    EXPECT_TRUE(log.contains("photo.hiddenQuickListVeiw:1"));
    // The setting is kept per device, so the file to look for is the one of A's record.
    EXPECT_TRUE(QFileInfo::exists(devices.information("A")->configurationFilePath()));
}

TEST_F(MainWindowControllerTest, GuideAndLinkOpenTheirPages)
{
    controller->toguideBtn();
    controller->textViewClickedOnLink();
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[0], QUrl(tr("url_corvo_guide")));
    EXPECT_EQ(desktop.opened[1], GRVMainWindowController::unrecognisedDeviceSupportUrl());
}

TEST_F(MainWindowControllerTest, NoDeviceLinkIsTheFirstClickHere)
{
    const auto link = GRVMainWindowController::noDeviceLinkText();
    EXPECT_GT(link.linkLength, 0);
    // Start and length have to cut exactly the words that are shown as a link, or the wrong part
    // of the sentence could be clicked.
    EXPECT_EQ(link.text.mid(link.linkStart, link.linkLength), QStringLiteral("click here"));
    EXPECT_EQ(link.text.indexOf(QStringLiteral("click here")), link.linkStart);
}

// --- destination pop-up ---------------------------------------------------------------------

class PopUpTest : public MainWindowControllerTest
{
protected:
    // Replaces the base version, so that one must be called first; without it there would be no
    // controller to plug a device into.
    void SetUp() override
    {
        MainWindowControllerTest::SetUp();
        arrive("A");
        record = devices.information("A");
        ASSERT_NE(record, nullptr);
    }
    // Makes an album with the three values the import fill looks at: its key, which becomes the
    // entry's tag, its title and its type.
    static GRVPhotoEntityPtr album(int key, const QString &title, int type)
    {
        auto entity = std::make_shared<GRVPhotoEntity>();
        entity->setAlbumZpk(key);
        entity->setAlbumTitle(title);
        entity->setAlbumType(type);
        return entity;
    }
    QList<int> tags() const
    {
        QList<int> result;
        for (const auto &item : controller->getPopUpButton()->items())
            result << item.tag;
        return result;
    }
    // Empty when nothing is selected, so a comparison fails instead of reading a missing entry.
    QString selectedTitle() const
    {
        const auto item = controller->getPopUpButton()->selectedItem();
        return item ? item->title : QString();
    }
    std::shared_ptr<GRVInformation> record;
};

TEST_F(PopUpTest, ExportFillOffersAChosenFolderOnlyWhileItExists)
{
    QTemporaryDir chosen;
    record->setSaveExportPath(chosen.path());
    record->setCurrentExportPath(chosen.path());
    controller->addMenuItemToPopUpBtn(0);
    // The six standard entries keep their order, and the chosen folder's tag -210 comes last.
    EXPECT_EQ(tags(), (QList<int>{-201, -202, -203, -204, -205, -206, -210}));
    EXPECT_EQ(controller->getPopUpButton()->selectedItem()->tag, GRVBarPopUp::kChosenFolder);
    // This folder does not exist, so the refill must drop the entry instead of offering a place
    // that cannot take files.
    record->setSaveExportPath(chosen.path() + QStringLiteral("/gone"));
    controller->addMenuItemToPopUpBtn(2);
    EXPECT_EQ(tags(), (QList<int>{-201, -202, -203, -204, -205, -206}));
}

TEST_F(PopUpTest, AChosenFolderNamedLikeAStandardOneIsSelectedByPath)
{
    QTemporaryDir parent;
    // A folder outside the home folder with the name of a standard one, so the title alone does
    // not say which of the two is meant.
    const QString documents = parent.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));
    questions.folder = documents;
    controller->addMenuItemToPopUpBtn(0);
    // The entry for other folders opens the chooser, which the fake answers with the folder set
    // above.
    controller->doPopUpBtn(controller->getPopUpButton()->indexOfTag(GRVBarPopUp::kOther));
    EXPECT_EQ(controller->getPopUpButton()->selectedItem()->toolTip, documents);
    EXPECT_EQ(record->currentExportPath(), documents);
    EXPECT_EQ(record->saveExportPath(), documents);
    // The refill has to find the choice again from the recorded path. Matching by title would move
    // the selection to the user's own documents folder.
    controller->addMenuItemToPopUpBtn(0);
    EXPECT_EQ(controller->getPopUpButton()->selectedItem()->tag, GRVBarPopUp::kChosenFolder);
    EXPECT_EQ(controller->getPopUpButton()->selectedItem()->toolTip, documents);
}

TEST_F(PopUpTest, CancelledFolderChooserKeepsTheChoice)
{
    controller->addMenuItemToPopUpBtn(0);
    const QString before = record->currentExportPath();
    const QString selected = selectedTitle();
    controller->doPopUpBtn(controller->getPopUpButton()->indexOfTag(GRVBarPopUp::kOther));
    // No folder was set in the fake, which counts as a cancelled chooser. The question has to have
    // been put, or the unchanged path would prove nothing.
    EXPECT_EQ(questions.folderQuestions, 1);
    EXPECT_EQ(record->currentExportPath(), before);
    EXPECT_EQ(selectedTitle(), selected);
    EXPECT_TRUE(controller->getPopUpButton()->isEnabled());
}

TEST_F(PopUpTest, ImportFillListsSyncedAlbumsOnly)
{
    // The albums have types 7, 8 and 9. Only the two of type 7, with keys 5 and 9, are expected in
    // the list.
    record->setMyAlbumsArray(std::make_shared<const GRVPhotoList>(
        GRVPhotoList{album(5, "Trip", 7), album(6, "Smart", 8), album(-100, "Bursts", 9), album(9, "Family", 7)}));
    controller->signTwoBtn();
    // Two fixed entries and a separator with tag 0 come before the albums, whose tags are their
    // keys.
    EXPECT_EQ(tags(), (QList<int>{-101, -102, 0, 5, 9}));
    record->setMyAlbumsArray(std::make_shared<const GRVPhotoList>(GRVPhotoList{album(6, "Smart", 8)}));
    controller->addMenuItemToPopUpBtn(1);
    EXPECT_EQ(tags(), (QList<int>{-101, -102, 0})) << "separator without albums";
}

struct AlbumNameCase
{
    const char *name;
    std::optional<QString> answer;
    int selectedTag;
    QString current;   // empty: unchanged
};

TEST_F(PopUpTest, NewAlbumNamesAreTrimmedEmptyRefusedAndExistingAlbumsSelected)
{
    record->setMyAlbumsArray(std::make_shared<const GRVPhotoList>(GRVPhotoList{album(5, "Trip", 7)}));
    const QString library = tr("Show_PhotoLibrary_Btn");
    record->setCurrentImportPath(library);
    controller->signTwoBtn();
    // The cases run one after the other on the same pop-up, so each begins where the last one
    // ended. Winter replaces the entry that Summer added, and Trip leads to the listed album with
    // key 5 instead of a new entry.
    const AlbumNameCase cases[] = {{"cancel", std::nullopt, GRVBarPopUp::kPhotoLibrary, library},
                                   {"blank", QStringLiteral("   "), GRVBarPopUp::kPhotoLibrary, library},
                                   {"new", QStringLiteral("  Summer  "), GRVBarPopUp::kNewAlbumName, "Summer"},
                                   {"again", QStringLiteral("Winter"), GRVBarPopUp::kNewAlbumName, "Winter"},
                                   {"existing", QStringLiteral("Trip"), 5, "Trip"}};
    for (const AlbumNameCase &c : cases) {
        SCOPED_TRACE(c.name);
        questions.albumName = c.answer;
        // Runs while the name is being asked for. A change of device at that moment would leave
        // the answer with the wrong one.
        questions.duringAlbumQuestion = [this] {
            EXPECT_TRUE(controller->isCanTagAllBtn());
            EXPECT_TRUE(controller->isDeviceButtonDisabled());
            controller->changeDevice();
            EXPECT_FALSE(controller->isChooserShown()) << "the chooser stays shut during the question";
        };
        controller->doPopUpBtn(controller->getPopUpButton()->indexOfTag(GRVBarPopUp::kNewAlbum));
        EXPECT_EQ(controller->getPopUpButton()->selectedItem()->tag, c.selectedTag);
        EXPECT_EQ(record->currentImportPath(), c.current);
        EXPECT_FALSE(controller->isCanTagAllBtn());
        // A second new name takes the place of the first, so at most one such entry may be listed.
        EXPECT_LE(tags().count(GRVBarPopUp::kNewAlbumName), 1);
    }
}

TEST_F(PopUpTest, WidthsFollowTheTitle)
{
    QTemporaryDir parent;
    const QString shortName = parent.filePath(QStringLiteral("a"));
    // Sixty wide letters make a title well beyond the upper limit.
    const QString longName = parent.filePath(QString(60, QLatin1Char('L')));
    ASSERT_TRUE(QDir().mkpath(shortName));
    ASSERT_TRUE(QDir().mkpath(longName));
    questions.folder = shortName;
    controller->doPopUpBtn(controller->getPopUpButton()->indexOfTag(GRVBarPopUp::kOther));
    EXPECT_EQ(controller->getPopUpButton()->width(), 50) << "a choice is at least 50 wide";
    controller->addMenuItemToPopUpBtn(0);
    EXPECT_EQ(controller->getPopUpButton()->width(),
              std::min(180, GRVMainWindowController::popUpTitleWidth(QStringLiteral("a"))))
        << "a refill may go below 50";
    // Makes sure that the refill really went below the lower limit. If the short title were 50
    // wide or more, the comparison above would show no difference between the two ways.
    EXPECT_LT(controller->getPopUpButton()->width(), 50);
    questions.folder = longName;
    controller->doPopUpBtn(controller->getPopUpButton()->indexOfTag(GRVBarPopUp::kOther));
    // The upper limit of 180 holds for a choice as well as for a refill.
    EXPECT_EQ(controller->getPopUpButton()->width(), 180);
}

TEST_F(PopUpTest, AStandardExportEntryIsSavedAsTheDeviceSetting)
{
    controller->addMenuItemToPopUpBtn(0);
    const int desktopIndex = controller->getPopUpButton()->indexOfTag(GRVBarPopUp::kDesktop);
    controller->doPopUpBtn(desktopIndex);
    EXPECT_EQ(record->currentExportPath(), QDir::home().filePath(QStringLiteral("Desktop")));
    // Picking a standard folder changes the default along with the current path, and the device's
    // settings file is written.
    EXPECT_EQ(record->defautExportPath(), QDir::home().filePath(QStringLiteral("Desktop")));
    EXPECT_TRUE(QFileInfo::exists(record->configurationFilePath()));
}

// A home of its own whose desktop names its folders in another language, for one test.
class ForeignHome
{
public:
    ForeignHome()
        : m_oldHome(qgetenv("HOME"))
        , m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        // The environment belongs to the whole process, so the old values are kept and put back in
        // the destructor for the tests that follow.
        qputenv("HOME", m_home.path().toLocal8Bit());
        // Set as well, because a value from the real session would win over the new home when the
        // folder names are looked up.
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toLocal8Bit());
        QDir(m_home.path()).mkpath(".config");
        QFile dirs(m_home.path() + "/.config/user-dirs.dirs");
        // Documents and downloads are left out on purpose, so those two have to fall back to their
        // usual names.
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                       "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    }
    ~ForeignHome()
    {
        qputenv("HOME", m_oldHome);
        // An unset variable was read as empty, so it is removed again instead of being left behind
        // with an empty value.
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    QString path(const char *name) const { return m_home.path() + "/" + name; }

private:
    // Goes after the destructor body has run, so the variables no longer point to this folder when
    // it is deleted.
    QTemporaryDir m_home;
    QByteArray m_oldHome, m_oldConfig;
};

TEST_F(PopUpTest, StandardEntriesAreTheUsersOwnFoldersInTheirFixedOrder)
{
    // Made after the fixture, so the fill below has to look up the folders at that moment and not
    // use names remembered from the start.
    ForeignHome home;
    controller->addMenuItemToPopUpBtn(0);
    QStringList titles, paths;
    for (const auto &item : controller->getPopUpButton()->items()) {
        titles << item.title;
        paths << item.toolTip;
    }
    EXPECT_EQ(tags(), (QList<int>{-201, -202, -203, -204, -205, -206}));
    // The titles are the folders' own names, while the order stays that of the tags.
    EXPECT_EQ(titles, (QStringList{"Bilder", "Schreibtisch", "Documents", "Videos", "Downloads", "Other"}));
    EXPECT_EQ(paths, (QStringList{home.path("Bilder"), home.path("Schreibtisch"), home.path("Documents"),
                                  home.path("Videos"), home.path("Downloads"), "Other"}));

    // The chooser opens where exports go now, or at home when that folder is gone.
    QTemporaryDir current;
    record->setCurrentExportPath(current.path());
    // The fake cancels here, so the record is not changed and only the folder the chooser opens in
    // is noted.
    controller->doPopUpBtn(controller->getPopUpButton()->indexOfTag(GRVBarPopUp::kOther));
    record->setCurrentExportPath(current.path() + "/gone");
    controller->doPopUpBtn(controller->getPopUpButton()->indexOfTag(GRVBarPopUp::kOther));
    EXPECT_EQ(questions.folderStarts, (QStringList{current.path(), QDir::homePath()}));
    // path("") ends with a slash, which is cut off before the comparison.
    EXPECT_EQ(QDir::homePath(), home.path("").chopped(1));

    // A chosen folder with the videos folder's name takes that entry's place.
    QTemporaryDir elsewhere;
    const QString videos = elsewhere.filePath("Videos");
    ASSERT_TRUE(QDir().mkpath(videos));
    questions.folder = videos;
    controller->doPopUpBtn(controller->getPopUpButton()->indexOfTag(GRVBarPopUp::kOther));
    EXPECT_EQ(controller->getPopUpButton()->selectedItem()->tag, GRVBarPopUp::kMovies);
    // The tag is still that of the standard entry, so only the tool tip tells that exports now go
    // to the chosen folder.
    EXPECT_EQ(controller->getPopUpButton()->selectedItem()->toolTip, videos);
}

// --- ring ----------------------------------------------------------------------------------

struct RingCase
{
    const char *name;
    qint64 freeSize;
    qint64 totalSize;
    qint64 occupySize;
    bool hasArc;
    QColor color;
    // The expected extent in degrees, where 360 would be a closed ring.
    double sweep;
};

TEST(GRVDeviceArcTest, ColourExtentAndEdges)
{
    const qint64 mib200 = 200LL << 20;
    const qint64 total = 16LL << 30;
    // At exactly 200 MiB free the colour is still the low-space one, and a single byte more
    // changes it. On 16 GiB, 16184 of 16384 MiB are used there, about 355.6 degrees. A full device
    // stops 0.18 short of 360, an overfull one is held to the same extent, and a negative use
    // counts as none.
    const RingCase cases[] = {
        {"200MiBOrange", mib200, total, total - mib200, true, GRVDeviceArc::lowSpaceColor(), 360.0 * (total - mib200) / total},
        {"oneByteMoreBlue", mib200 + 1, total, total - mib200 - 1, true, GRVDeviceArc::normalColor(), 360.0 * (total - mib200 - 1) / total},
        {"quarter", total / 4 * 3, total, total / 4, true, GRVDeviceArc::normalColor(), 90.0},
        {"full", 0, total, total, true, GRVDeviceArc::lowSpaceColor(), 360.0 - 0.18},
        {"empty", total, total, 0, true, GRVDeviceArc::normalColor(), 0.0},
        {"totalZero", 0, 0, 0, false, GRVDeviceArc::lowSpaceColor(), 0.0},
        {"overfull", 0, 8LL << 30, 9LL << 30, true, GRVDeviceArc::lowSpaceColor(), 360.0 - 0.18},
        {"negative", total, total, -5, true, GRVDeviceArc::normalColor(), 0.0},
    };
    for (const RingCase &c : cases) {
        SCOPED_TRACE(c.name);
        const GRVDeviceArc arc = GRVDeviceArc::forSpace(c.freeSize, c.totalSize, c.occupySize);
        EXPECT_EQ(arc.hasArc, c.hasArc);
        EXPECT_EQ(arc.color, c.color);
        // The tolerance is well below 0.18, so a ring that closed completely would fail the rows
        // for full and overfull devices.
        EXPECT_NEAR(arc.sweepDegrees(), c.sweep, 0.01);
        // The share has to stay between 0 and 1 even for a use of 9 GiB out of 8 or of less than
        // nothing.
        EXPECT_GE(arc.usedShare, 0.0);
        EXPECT_LE(arc.usedShare, 1.0);
    }
}

} // namespace
