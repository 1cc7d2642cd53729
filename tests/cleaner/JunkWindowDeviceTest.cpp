// Photo Junk in the real main window over the simulated demo device, set up as the demo runs it
// (its photo-sync service opens the photo library whenever the host reads it): Scan finds the
// edited and the trashed photos, Clean removes the ticked ones; a stopped scan with nothing
// ticked leads back to Scan; a clean whose page went with the cable is told on the next page.
#include "../support/WindowDeviceFixture.h"

#include "PhotoDatabaseIntegrity.h"
#include "TreeSnapshot.h"
#include <AtcServiceHost.h>
#include <GRVAbstractScanClean.h>
#include <GRVIPod.h>
#include <GRVIpodPool.h>
#include <GRVJunkRunController.h>
#include <GRVMainWindowDialogs.h>
#include <GRVOperationDialog.h>
#include <GRVPageFactory.h>
#include <GRVPhotoClassViewController.h>
#include <GRVPhotoClean.h>
#include <GRVPhotoJunksCleanViewController.h>
#include <GRVPhotoLibraryRecord.h>
#include <GRVRunNotices.h>
#include <GRVRunOperationDialog.h>
#include <GRVSignOutButton.h>
#include <NotificationCenter.h>
#include <PhotoLibraryGenerator.h>
#include <SimulatedDevice.h>
#include <StringTable.h>
#include <TextBreaks.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Mode = GRVMainWindowController::WindowMode;
using Panel = GRVAlertOperationViewController::Panel;
constexpr int kWaitMs = 120000;

QString localized(const char *id)
{
    return StringTable::localizedString(QLatin1String(id));
}

class JunkWindowDeviceTest : public WindowDeviceFixture
{
protected:
    void SetUp() override
    {
        WindowDeviceFixture::SetUp();
        GRVRunOperationDialog::install();
        // As the program hands it in: the repair on connect finishes a clean cut after its commit.
        GRVIpodPool::singleton().setFileWork(&GRVPhotoClean::finishFileWork);
        GRVPageFactory::shared().setPhotoPageMaker(&GRVPhotoClassViewController::make);
        GRVPageFactory::shared().setPhotoJunkPageMaker(
            [](const std::shared_ptr<GRVIPod> &ipod, GRVMainWindowDelegate *delegate) -> std::shared_ptr<GRVPhotoJunkPage> {
                return GRVPhotoJunksCleanViewController::initWithIpod(ipod, delegate);
            });
        photoService = std::make_unique<AtcServiceHost>(sim());
        device = &addDevice(QStringLiteral("iphone-9.3.5"), false);
        QString error;
        manifest = photolibgen::writeDemoLibrary(device->mediaPath(), &error);
        ASSERT_TRUE(manifest) << error.toStdString();
        ASSERT_FALSE(manifest->editedPhotos.isEmpty());
        ASSERT_FALSE(manifest->trashedPhotos.isEmpty());
        openWindow();
    }
    void TearDown() override
    {
        letTheWindowGo();
        photoService.reset();
        GRVPageFactory::shared().setPhotoJunkPageMaker({});
        GRVOperationDialog::setMaker({});
        DeviceSimFixture::TearDown();
    }

    GRVMainWindowController &controller() { return window->controller(); }
    // Plugs the device in and waits for its photo page.
    GRVPhotoClassViewController *plugIn()
    {
        device->attach();
        if (!QTest::qWaitFor([&] { return controller().windowMode() == Mode::Device; }, kWaitMs))
            return nullptr;
        return dynamic_cast<GRVPhotoClassViewController *>(controller().photoViewController());
    }
    bool unplug()
    {
        device->detach();
        return QTest::qWaitFor([&] { return controller().windowMode() == Mode::NoDevice; }, kWaitMs);
    }
    // The device plugged in and its Photo Junk page opened.
    GRVPhotoJunksCleanViewController *openJunkPage()
    {
        if (!plugIn() || !controller().signFourBtn())
            return nullptr;
        return dynamic_cast<GRVPhotoJunksCleanViewController *>(controller().photoCleanController());
    }
    // The text of the photo page's notice once it is shown.
    static QString noticeOf(GRVPhotoClassViewController *page)
    {
        if (!QTest::qWaitFor([&] { return page->operation1()->isShown(Panel::Notice); }, kWaitMs))
            return {};
        QStringList texts;
        for (const QLabel *label : page->operation1()->panel(Panel::Notice)->findChildren<QLabel *>())
            texts << TextBreaks::withoutBreaks(label->text());
        return texts.join(QLatin1Char('\n'));
    }
    QString serial() const { return device->value({}, QStringLiteral("SerialNumber")).value_or(QVariant()).toString(); }
    QString integrity() const
    {
        return photoDatabaseIntegrity(QDir(device->mediaPath()).filePath("PhotoData/Photos.sqlite"));
    }

    std::unique_ptr<AtcServiceHost> photoService;
    devicesim::SimulatedDevice *device = nullptr;
    std::optional<photolibgen::PhotoLibraryManifest> manifest;
};

TEST_F(JunkWindowDeviceTest, ScanFindsTheEditedAndTrashedPhotosAndCleanRemovesThem)
{
    device->attach();
    GRVMainWindowController &c = window->controller();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.windowMode() == Mode::Device; }, kWaitMs));
    ASSERT_TRUE(c.signFourBtn());
    auto *page = dynamic_cast<GRVPhotoJunksCleanViewController *>(c.photoCleanController());
    ASSERT_NE(page, nullptr);

    // Scan, as the very first thing done with the device.
    c.selectiveMode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.cleanPageState() == GRVPageState::Listed; }, kWaitMs))
        << "the scan found nothing to clean";
    GRVJunkRunController &run = page->controller();
    for (const GRVJunkCategory category : {GRVJunkCategory::Edited, GRVJunkCategory::Trash}) {
        EXPECT_TRUE(run.categoryScanned(category)) << run.categoryError(category).toStdString();
        EXPECT_GT(run.categorySize(category), 0);
    }
    QStringList trashed;
    for (const auto &photo : run.getPhotoTrashScan()->photoItems())
        trashed << photo->allPath();
    trashed.sort();
    QStringList expected = manifest->trashedPhotos;
    expected.sort();
    EXPECT_EQ(trashed, expected);

    // Clean: the question, then its answer.
    QSignalSpy cleaned(&run, &GRVJunkRunController::cleanFinished);
    c.selectiveMode();
    page->cleanBtnOperation();
    ASSERT_TRUE(cleaned.wait(kWaitMs));
    const auto report = cleaned.at(0).at(0).value<GRVJunkCleanReport>();
    EXPECT_TRUE(report.photoCleanSucceeded) << report.photoCleanError.toStdString();
    EXPECT_TRUE(report.succeeded());
    EXPECT_GT(report.bytesFreed, 0);
    const QMap<QString, QByteArray> files = treeSnapshot(device->mediaPath());
    for (const QString &path : manifest->trashedPhotos)
        EXPECT_FALSE(files.contains(path)) << "still on the device: " << path.toStdString();
    for (const QString &path : files.keys())
        EXPECT_FALSE(path.contains(QLatin1String(".corvo-"))) << "left on the device: " << path.toStdString();
}

// Scan, Stop as the trashed photos' scan starts, Yes: the edited photos are found, the other
// rows not scanned. While nothing is ticked, Clean cannot be pressed and the page offers its
// Back, which leads to Scan again; switching pages keeps both.
TEST_F(JunkWindowDeviceTest, AStoppedScanWithNothingTickedLeadsBackToScan)
{
    GRVPhotoJunksCleanViewController *page = openJunkPage();
    ASSERT_NE(page, nullptr);
    GRVMainWindowController &c = controller();
    GRVJunkRunController &run = page->controller();
    bool stop = true;
    QObject::connect(&run, &GRVJunkRunController::ringStarted, page, [&](int category) {
        if (!stop || category != int(GRVJunkCategory::Trash))
            return;
        stop = false;
        c.selectiveMode();           // Stop
        page->cleanBtnOperation();   // Yes
    });
    c.selectiveMode();   // Scan
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.cleanPageState() == GRVPageState::Listed; }, kWaitMs));
    ASSERT_FALSE(stop) << "the scan was not stopped";
    EXPECT_TRUE(run.categoryScanned(GRVJunkCategory::Edited));
    EXPECT_FALSE(run.categoryScanned(GRVJunkCategory::Trash));
    EXPECT_FALSE(run.categoryScanned(GRVJunkCategory::Cache));
    // Nothing ticked: the user unticks what the scan ticked.
    page->enteredFilterDetails();
    page->pupoBtn(QStringLiteral("Deselect All"));
    page->backBtn();
    ASSERT_EQ(page->getCheckSize(), 0);

    // The window's button itself follows.
    auto *drawn = window->findChild<GRVSignOutButton *>(QStringLiteral("signBtn"));
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !drawn->isEnabled(); }, kWaitMs));
    auto *back = page->view()->findChild<QAbstractButton *>(QStringLiteral("_backToScanBtn"));
    for (const char *when : {"after the unticking", "after a switch to the photo page and back"}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(c.signBtn()->titleStr(), localized("MainButton_Clean"));
        EXPECT_FALSE(c.signBtn()->isEnabled());
        EXPECT_TRUE(back && back->isVisible());
        ASSERT_TRUE(c.signOneBtn());
        ASSERT_TRUE(c.signFourBtn());
    }
    QSignalSpy asked(&run, &GRVJunkRunController::cleanQuestion);
    c.selectiveMode();   // a press on the disabled Clean does nothing
    EXPECT_EQ(asked.count(), 0);
    ASSERT_NE(back, nullptr);

    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(c.cleanPageState(), GRVPageState::Idle);
    EXPECT_EQ(c.signBtn()->titleStr(), localized("MainButton_Scan"));
    EXPECT_TRUE(c.signBtn()->isEnabled());
    EXPECT_FALSE(back->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawn->isEnabled(); }, kWaitMs));

    // Scan again, to its end: every row scanned, something ticked, no Back.
    c.selectiveMode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.cleanPageState() == GRVPageState::Listed; }, kWaitMs));
    for (int i = 0; i < kJunkCategoryCount; ++i)
        EXPECT_TRUE(run.categoryScanned(GRVJunkCategory(i))) << i;
    ASSERT_GT(page->getCheckSize(), 0);
    EXPECT_TRUE(c.signBtn()->isEnabled());
    EXPECT_FALSE(back->isVisible());
}

// Where the clean is when the cable goes, after the user confirmed it and before its result
// showed. cutClean: the cable cuts the photo clean's file work after its rename into place (the
// repair on connect finishes it and says so).
struct CleanUnplug {
    const char *name;
    bool cutClean;
};

void PrintTo(const CleanUnplug &cut, std::ostream *os)
{
    *os << cut.name;
}

class CleanUnplugWindowDeviceTest : public JunkWindowDeviceTest, public ::testing::WithParamInterface<CleanUnplug>
{
};

// The cable pulled while the page still says "Cleaning": after the replug the device's next
// page says how the clean ended, once, and what the repair on connect tells is not told twice.
TEST_P(CleanUnplugWindowDeviceTest, TheCleansEndIsToldOnTheNextPage)
{
    const CleanUnplug &cut = GetParam();
    GRVPhotoJunksCleanViewController *page = openJunkPage();
    ASSERT_NE(page, nullptr);
    GRVMainWindowController &c = controller();
    GRVJunkRunController &run = page->controller();
    const QString key = serial();
    ASSERT_FALSE(key.isEmpty());
    (void)GRVRunNotices::singleton().take(key);
    c.selectiveMode();   // Scan
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.cleanPageState() == GRVPageState::Listed; }, kWaitMs));
    ASSERT_GT(run.checkedSize(GRVJunkCategory::Trash), 0);
    ASSERT_GT(run.checkedSize(GRVJunkCategory::Cache), 0);
    QStringList trashed;
    for (const auto &photo : run.getPhotoTrashScan()->photoItems())
        trashed << photo->allPath();
    ASSERT_FALSE(trashed.isEmpty());

    std::set<int> done;
    QObject::connect(&run, &GRVJunkRunController::cleanCategoryDone, page, [&](int category) { done.insert(category); });
    const QDir media(device->mediaPath());
    const auto recordLeft = [&] { return media.exists(GRVPhotoLibraryRecord::kPath); };
    const auto someTrashedGone = [&] {
        return std::any_of(trashed.cbegin(), trashed.cend(), [&](const QString &p) { return !media.exists(p); });
    };
    std::function<bool()> reached;
    const QString moment = QLatin1String(cut.name);
    if (moment == QLatin1String("FileWorkAfterTheCommit")) {
        // A slow cable: the file work after the rename into place is under way when it goes.
        device->controls().setThrottle(2'000'000, std::chrono::milliseconds(40));
        reached = [&] { return recordLeft() && someTrashedGone(); };
    } else if (moment == QLatin1String("RestingAfterThePhotoClean")) {
        reached = [&] { return done.count(int(GRVJunkCategory::Trash)) && !recordLeft(); };
    } else {
        reached = [&] { return done.count(int(GRVJunkCategory::Cache)) > 0; };
    }
    c.selectiveMode();           // Clean: the question
    page->cleanBtnOperation();   // its answer
    ASSERT_EQ(c.cleanPageState(), GRVPageState::Running);
    ASSERT_TRUE(QTest::qWaitFor(reached, kWaitMs));
    ASSERT_EQ(c.cleanPageState(), GRVPageState::Running) << "the result showed before the cable went";
    ASSERT_TRUE(unplug());
    device->controls().setThrottle(0);
    if (!cut.cutClean) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return GRVRunNotices::singleton().has(key); }, kWaitMs));
    }

    GRVPhotoClassViewController *next = plugIn();
    ASSERT_NE(next, nullptr);
    const QString notice = noticeOf(next);
    const QString freed = localized("TransComplete_Text_1").section(QStringLiteral("%1"), 1);
    const QString finishedByTheRepair = localized("Repair_Finished").section(QLatin1Char('.'), 0, 0);
    const QString cutOff = localized("Clean_Cut_Text").section(QStringLiteral("%1"), 0, 0);
    if (cut.cutClean) {
        EXPECT_EQ(notice.count(finishedByTheRepair), 1) << notice.toStdString();
        EXPECT_FALSE(notice.contains(cutOff)) << "told twice: " << notice.toStdString();
    } else {
        // Complete only when the cache files went too; the clean the cable stopped before their
        // turn is told as partly done.
        const bool cachesLeft = moment == QLatin1String("RestingAfterThePhotoClean");
        EXPECT_TRUE(notice.contains(localized(cachesLeft ? "Clean_Partly_Title" : "CleanComplete_Text_1")))
            << notice.toStdString();
        EXPECT_EQ(notice.contains(localized("CleanComplete_Text_1")), !cachesLeft) << notice.toStdString();
        EXPECT_TRUE(notice.contains(freed)) << notice.toStdString();
        EXPECT_EQ(notice.contains(localized("Clean_Caches_Left")), cachesLeft) << notice.toStdString();
    }
    EXPECT_FALSE(GRVRunNotices::singleton().has(key)) << "told once";

    // The device holds one whole library, each photo the page lists with its file; a clean that
    // ended before the cable went removed what it was asked to, and so did the repair on connect
    // of one cut in its file work (as the application has it, without the test installing it).
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    for (const QString &path : trashed)
        EXPECT_FALSE(media.exists(path)) << "still on the device: " << path.toStdString();
    // The clean's temporary names live beside the files they stand for (PhotoData/, DCIM/1xxAPPLE/).
    for (const QString &path : treeSnapshot(device->mediaPath()).keys())
        EXPECT_FALSE(path.contains(QLatin1String(".corvo-"))) << "left on the device: " << path.toStdString();
    const auto roll = next->information()->camerarollArray();
    ASSERT_TRUE(roll);
    EXPECT_FALSE(roll->empty());
    for (const auto &photo : *roll)
        EXPECT_TRUE(media.exists(photo->allPath())) << "listed without its file: " << photo->allPath().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Moments, CleanUnplugWindowDeviceTest,
                         ::testing::Values(CleanUnplug{"RestingAfterThePhotoClean", false},
                                           CleanUnplug{"RestingAfterTheCaches", false},
                                           CleanUnplug{"FileWorkAfterTheCommit", true}),
                         [](const ::testing::TestParamInfo<CleanUnplug> &info) { return std::string(info.param.name); });

// A notice waiting on the photo page, with the keys, on the page shown or left for Photo Junk
// without its OK: Ctrl+Q still quits.
class QuitWithANoticeWindowDeviceTest : public JunkWindowDeviceTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(QuitWithANoticeWindowDeviceTest, CtrlQQuits)
{
    const bool pageLeft = GetParam();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    GRVRunNotices::singleton().leave(serial(), GRVRunNotice{QStringLiteral("An export was cut off."), {}, {}, false});
    GRVPhotoClassViewController *photos = plugIn();
    ASSERT_NE(photos, nullptr);
    ASSERT_FALSE(noticeOf(photos).isEmpty());
    QWidget *notice = photos->operation1()->panel(Panel::Notice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isAncestorOf(QApplication::focusWidget()); }, kWaitMs))
        << "the notice never took the keys";
    if (pageLeft) {
        auto *junk = window->findChild<QAbstractButton *>(QStringLiteral("swicthFour"));
        ASSERT_NE(junk, nullptr);
        QTest::mouseClick(junk, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller().shownPage() == controller().photoCleanController(); }, kWaitMs));
    }
    QSignalSpy closing(&controller(), &GRVMainWindowController::closeAccepted);
    QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Pages, QuitWithANoticeWindowDeviceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "OnAHiddenPage" : "OnTheShownPage");
                         });

// A notice taller than the window fits in it, and every line of it can be scrolled to.
TEST_F(JunkWindowDeviceTest, ANoticeTallerThanTheWindowFitsAndScrolls)
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("Item %1: DCIM/100APPLE/IMG_%2.JPG was left as it was.").arg(i).arg(i, 4, 10, QLatin1Char('0'));
    GRVRunNotices::singleton().leave(serial(), GRVRunNotice{lines.join(u'\n'), {}, {}, false});
    GRVPhotoClassViewController *photos = plugIn();
    ASSERT_NE(photos, nullptr);
    ASSERT_TRUE(noticeOf(photos).contains(lines.first()));
    QWidget *panel = photos->operation1()->panel(Panel::Notice);
    ASSERT_NE(panel, nullptr);
    // Where it comes to rest, once its slide ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !photos->operation1()->isAnimating(); }, kWaitMs));
    const QRect windowRect = window->rect();
    const auto show = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };

    QLabel *text = nullptr;
    for (QLabel *label : panel->findChildren<QLabel *>())
        if (TextBreaks::withoutBreaks(label->text()).contains(lines.first()))
            text = label;
    ASSERT_NE(text, nullptr);
    // The text's first and last lines are in the window, or in a scroll area inside it that
    // reaches both.
    QScrollArea *area = nullptr;
    for (QWidget *up = text->parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea *>(up);
    if (!area) {
        const QRect textRect(text->mapTo(window.get(), QPoint(0, 0)), text->size());
        EXPECT_TRUE(windowRect.contains(textRect)) << show(textRect) << " outside " << show(windowRect);
        return;
    }
    QWidget *viewport = area->viewport();
    const QRect viewRect(viewport->mapTo(window.get(), QPoint(0, 0)), viewport->size());
    EXPECT_TRUE(windowRect.contains(viewRect)) << show(viewRect) << " outside " << show(windowRect);
    area->verticalScrollBar()->setValue(0);
    EXPECT_GE(text->mapTo(viewport, QPoint(0, 0)).y(), 0) << "the first line is cut off";
    EXPECT_GE(area->verticalScrollBar()->maximum() + viewport->height(), text->mapTo(area->widget(), QPoint(0, 0)).y() + text->height())
        << "the last line cannot be reached";
}

// Another program cleans the device between this window's scan and its clean: the clean says
// the photo library changed since the scan, never that the phone undid something, and offers
// to scan again.
TEST_F(JunkWindowDeviceTest, AnotherProgramsCleanIsToldAsAChangedLibrary)
{
    GRVPhotoJunksCleanViewController *page = openJunkPage();
    ASSERT_NE(page, nullptr);
    GRVMainWindowController &c = controller();
    GRVJunkRunController &run = page->controller();
    c.selectiveMode();   // Scan
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.cleanPageState() == GRVPageState::Listed; }, kWaitMs));
    ASSERT_GT(run.checkedSize(GRVJunkCategory::Edited), 0);

    // The other program: its own run over the same device, scanned and cleaned to its end.
    const std::shared_ptr<GRVIPod> ipod = GRVIpodPool::singleton().getIPodByKey(serial());
    ASSERT_TRUE(ipod);
    GRVJunkRunController::Options quick;
    quick.restMs = 0;
    NotificationCenter otherCenter;
    quick.statisticsCenter = &otherCenter;
    GRVJunkRunController other(std::make_shared<GRVDeviceJunkEngine>(GRVJunkDevice::fromIPod(ipod)), quick);
    QSignalSpy otherCleaned(&other, &GRVJunkRunController::cleanFinished);
    QObject::connect(&other, &GRVJunkRunController::cleanQuestion, &other, [&] { other.confirmClean(); });
    other.scanPhotoTrash();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.pageState() == GRVPageState::Listed; }, kWaitMs));
    other.cleanPhotoTrash();
    ASSERT_TRUE(otherCleaned.wait(kWaitMs));
    ASSERT_TRUE(otherCleaned.at(0).at(0).value<GRVJunkCleanReport>().photoCleanSucceeded);

    // This window's clean, on its scan from before.
    QSignalSpy cleaned(&run, &GRVJunkRunController::cleanFinished);
    c.selectiveMode();
    page->cleanBtnOperation();
    ASSERT_TRUE(cleaned.wait(kWaitMs));
    auto *prompt = window->findChild<QLabel *>(QStringLiteral("_completePromptTextField"));
    ASSERT_NE(prompt, nullptr);
    const QString told = prompt->text();
    EXPECT_TRUE(told.contains(localized("Clean_Library_Changed").section(QStringLiteral("%1"), 0, 0))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("undone on the device"))) << told.toStdString();
    EXPECT_NE(window->findChild<QLabel *>(QStringLiteral("_completeTitleTextField"))->text(), localized("CleanComplete_Text_1"));
    auto *again = window->findChild<QAbstractButton *>(QStringLiteral("_scanAgainBtn"));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->isVisible());
    QSignalSpy rescanned(&run, &GRVJunkRunController::scanFinished);
    QTest::mouseClick(again, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rescanned.count() > 0; }, kWaitMs));
    for (int i = 0; i < kJunkCategoryCount; ++i)
        EXPECT_TRUE(run.categoryScanned(GRVJunkCategory(i))) << i;
    EXPECT_EQ(run.checkedSize(GRVJunkCategory::Edited), 0) << "the other program's clean left edits";
}

// Where the phone freezes: under the trashed photos' scan, or as the confirmed clean starts.
struct HungPhone {
    const char *name;
    bool duringClean;
};

void PrintTo(const HungPhone &hung, std::ostream *os)
{
    *os << hung.name;
}

class HungPhoneWindowDeviceTest : public JunkWindowDeviceTest, public ::testing::WithParamInterface<HungPhone>
{
protected:
    void SetUp() override
    {
        JunkWindowDeviceTest::SetUp();
        // The window's own notices ("... stopped answering") are read and answered as the user would.
        QObject::connect(&alertReader, &QTimer::timeout, [this] {
            GRVAlertOperationViewController &notice = window->dialogs().warning();
            if (const QString shown = window->dialogs().shownWarning();
                !shown.isEmpty() && notice.isShown(Panel::Notice) && !notice.isAnimating()) {
                alerts << shown;
                notice.okBtnOperation();
            }
        });
        alertReader.start(20);
    }
    void TearDown() override
    {
        device->controls().setFrozen(false);
        JunkWindowDeviceTest::TearDown();
        alertReader.stop();
    }
    QString text(const char *name) const
    {
        auto *label = window->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QString();
    }

    QTimer alertReader;
    QStringList alerts;
};

// A phone that freezes under the page's work is told as one that stopped answering, on the
// page as in the window's alert: never as unplugged, never as "no photo library" or "nothing
// to clean", never with a clean offered or titled complete, and the capacity ring never shows
// a figure it could not read. Thawed and plugged in again, no wrong word is told afterwards.
TEST_P(HungPhoneWindowDeviceTest, ThePageTellsTheDeviceStoppedAnswering)
{
    const HungPhone &hung = GetParam();
    GRVPhotoJunksCleanViewController *page = openJunkPage();
    ASSERT_NE(page, nullptr);
    GRVMainWindowController &c = controller();
    GRVJunkRunController &run = page->controller();
    const QString key = serial();
    const QString silent = localized("Junk_Why_Silent");
    const QString unplugged = localized("Junk_Why_Unplugged");
    const QString windowAlert = localized("Device_Stopped_Answering_Text").arg(QStringLiteral("Corvo iPhone"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.ring().arc.has_value(); }, kWaitMs));
    const QString ringBefore = c.ring().sizeFieldStr;

    if (!hung.duringClean) {
        QObject::connect(&run, &GRVJunkRunController::ringStarted, page, [&](int category) {
            if (category == int(GRVJunkCategory::Trash))
                device->controls().setFrozen(true);
        });
    }
    c.selectiveMode();   // Scan
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.cleanPageState() == GRVPageState::Listed; }, kWaitMs));

    if (!hung.duringClean) {
        ASSERT_TRUE(run.categoryScanned(GRVJunkCategory::Edited));
        for (const GRVJunkCategory cut : {GRVJunkCategory::Trash, GRVJunkCategory::Cache}) {
            EXPECT_EQ(page->sizeLabel(int(cut))->text(), localized("Clean_View_Not_Scanned_Why").arg(silent))
                << int(cut);
        }
        // No clean on a phone that does not answer: a press asks nothing and the page says why.
        QSignalSpy asked(&run, &GRVJunkRunController::cleanQuestion);
        c.selectiveMode();
        EXPECT_EQ(asked.count(), 0);
        EXPECT_TRUE(text("nothingTickedText").contains(silent)) << text("nothingTickedText").toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return alerts.contains(windowAlert); }, kWaitMs)) << alerts.join(u'\n').toStdString();
        return;
    }

    QSignalSpy cleaned(&run, &GRVJunkRunController::cleanFinished);
    QObject::connect(&run, &GRVJunkRunController::cleanStarted, page, [&] { device->controls().setFrozen(true); });
    c.selectiveMode();           // Clean: the question
    page->cleanBtnOperation();   // its answer
    ASSERT_TRUE(cleaned.wait(kWaitMs));
    const QString title = text("_completeTitleTextField");
    const QString prompt = text("_completePromptTextField");
    EXPECT_NE(title, localized("CleanComplete_Text_1"));
    EXPECT_TRUE(prompt.contains(silent)) << prompt.toStdString();
    EXPECT_FALSE(prompt.contains(unplugged)) << prompt.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts.contains(windowAlert); }, kWaitMs)) << alerts.join(u'\n').toStdString();
    // The ring's read after the clean ended (on the workers) found nothing to show.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(c.ring().sizeFieldStr, ringBefore);

    // Thawed, unplugged and plugged in again: the next page tells nothing of an unplug.
    device->controls().setFrozen(false);
    ASSERT_TRUE(unplug());
    const bool leftForTheNextPage = GRVRunNotices::singleton().has(key);
    GRVPhotoClassViewController *next = plugIn();
    ASSERT_NE(next, nullptr);
    if (leftForTheNextPage) {
        const QString notice = noticeOf(next);
        EXPECT_FALSE(notice.contains(unplugged)) << notice.toStdString();
    }
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// A phone that freezes in the file work after the new database is in place: the clean is cut
// off, not failed, and the page says so; thawed and plugged in again, the repair on connect
// finishes it and tells that once, and the page's stale list of what was not cleaned is not
// told again.
TEST_F(HungPhoneWindowDeviceTest, AFreezeAfterTheCommitIsFinishedAndToldByTheRepair)
{
    GRVPhotoJunksCleanViewController *page = openJunkPage();
    ASSERT_NE(page, nullptr);
    GRVMainWindowController &c = controller();
    GRVJunkRunController &run = page->controller();
    const QString key = serial();
    (void)GRVRunNotices::singleton().take(key);
    c.selectiveMode();   // Scan
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.cleanPageState() == GRVPageState::Listed; }, kWaitMs));
    QStringList trashed;
    for (const auto &photo : run.getPhotoTrashScan()->photoItems())
        trashed << photo->allPath();
    ASSERT_FALSE(trashed.isEmpty());
    const QDir media(device->mediaPath());
    const auto recordLeft = [&] { return media.exists(GRVPhotoLibraryRecord::kPath); };
    const auto someTrashedGone = [&] {
        return std::any_of(trashed.cbegin(), trashed.cend(), [&](const QString &p) { return !media.exists(p); });
    };

    // A slow cable: the file work after the rename into place is under way when the phone freezes.
    device->controls().setThrottle(2'000'000, std::chrono::milliseconds(40));
    QSignalSpy cleaned(&run, &GRVJunkRunController::cleanFinished);
    c.selectiveMode();           // Clean: the question
    page->cleanBtnOperation();   // its answer
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordLeft() && someTrashedGone(); }, kWaitMs));
    device->controls().setFrozen(true);
    ASSERT_TRUE(cleaned.wait(kWaitMs));
    const QString prompt = text("_completePromptTextField");
    const QString cutOff = localized("Clean_Cut_Text").section(QStringLiteral("%1"), 0, 0);
    EXPECT_NE(text("_completeTitleTextField"), localized("CleanComplete_Text_1"));
    EXPECT_TRUE(prompt.contains(cutOff)) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(localized("Junk_Why_Silent"))) << prompt.toStdString();

    device->controls().setFrozen(false);
    device->controls().setThrottle(0);
    ASSERT_TRUE(unplug());
    GRVPhotoClassViewController *next = plugIn();
    ASSERT_NE(next, nullptr);
    const QString notice = noticeOf(next);
    const QString finishedByTheRepair = localized("Repair_Finished").section(QLatin1Char('.'), 0, 0);
    EXPECT_EQ(notice.count(finishedByTheRepair), 1) << notice.toStdString();
    EXPECT_FALSE(notice.contains(cutOff)) << "told twice: " << notice.toStdString();
    EXPECT_FALSE(notice.contains(localized("Clean_Failed_Title"))) << notice.toStdString();
    EXPECT_FALSE(GRVRunNotices::singleton().has(key)) << "told once";

    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    for (const QString &path : trashed)
        EXPECT_FALSE(media.exists(path)) << "still on the device: " << path.toStdString();
    EXPECT_FALSE(recordLeft());
}

INSTANTIATE_TEST_SUITE_P(Moments, HungPhoneWindowDeviceTest,
                         ::testing::Values(HungPhone{"FrozenDuringTheScan", false}, HungPhone{"FrozenDuringTheClean", true}),
                         [](const ::testing::TestParamInfo<HungPhone> &info) { return std::string(info.param.name); });

}   // namespace
