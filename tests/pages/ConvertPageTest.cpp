/*
 * Drives the convert page with a fake main window and fake device files, from choosing tiles
 * through starting, stopping and leaving a conversion. The page hands its runs to a replaceable
 * runner; the fixture's runner only stores them, so most tests can inspect a run without any
 * conversion taking place. The last test installs a runner that really starts the run and holds
 * the device at a gate, to see what closing the page does to work in progress.
 */
#include "FakeMainWindow.h"
#include "PagesTestSupport.h"
#include "../support/TestGate.h"

#include <GRVAlbumsMainViewController.h>
#include <GRVAlbumsViewController.h>
#include <GRVExpressBackupViewController.h>
#include <GRVMainWindowBar.h>
#include <GRVPhotoClassViewController.h>
#include <GRVPhotoCollectionViewController.h>
#include <GRVTransferFiles.h>
#include <GRVSelectedAllBtn.h>
#include <StringTable.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>


#include <gtest/gtest.h>

using namespace pagestest;

namespace {


class ConvertPageTest : public testing::Test
{
protected:
    FakeMainWindow bar;
    std::shared_ptr<FakeDeviceFiles> files = std::make_shared<FakeDeviceFiles>();
    // Holding the runs here keeps them alive for inspection after the page has let go of them.
    QList<std::shared_ptr<GRVMovFileConvert>> started;
    std::shared_ptr<GRVInformation> info;
    // makePage() copies this into the information object, so a test that needs a folder must set
    // it before that call.
    QString exportFolder;

    // Sets up 2 live photos, 3 time-lapse records, 1 video and an empty slow-motion list. Slo-mo
    // gets no tile because its list is empty, and the video gets none because no album record of
    // its kind is listed. The tiles are therefore Live Photos in row 0 and Time-lapse in row 1.
    std::unique_ptr<GRVExpressBackupViewController> makePage()
    {
        files->serveAnyPath = true;
        GRVPhotoSource source;
        source.uniqueKey = QStringLiteral("convert-page-test");
        source.productVersion = QStringLiteral("9.3.5");
        source.files = files;
        info = std::make_shared<GRVInformation>(source);
        info->setLivePhotoArray(makeRecords(2));
        info->setTimelapseArray(makeRecords(3));
        info->setSlowMoveArray(std::make_shared<const GRVPhotoList>());
        info->setPhotovideoArray(makeRecords(1));
        info->setCurrentExportPath(exportFolder);
        const auto album = [](int key, const char *title, int type, int subType) {
            auto a = std::make_shared<GRVPhotoEntity>();
            a->setAlbumZpk(key);
            a->setAlbumTitle(QString::fromLatin1(title));
            a->setAlbumType(type);
            a->setAlbumSubType(subType);
            return a;
        };
        info->setMyAlbumsArray(std::make_shared<const GRVPhotoList>(
            GRVPhotoList{album(-6, "Live Photos", 2, 6), album(3, "Time-lapse", 9, 2), album(4, "Slo-mo", 9, 5)}));
        auto page = std::make_unique<GRVExpressBackupViewController>(nullptr, info, &bar);
        // Both callbacks store the run, so a test sees it whichever one the page chooses.
        page->setRunner({[this](const auto &run) { started << run; }, [this](const auto &run) { started << run; }});
        page->view()->resize(795, 572);
        page->view()->show();
        return page;
    }
};

TEST_F(ConvertPageTest, SelectedTilesStartAConversionAndNothingChosenShowsTheNotice)
{
    auto page = makePage();
    EXPECT_TRUE(bar.calls.contains(QStringLiteral("addMenuItemToPopUpBtn 2")));
    ASSERT_TRUE(page->convertController());
    QSignalSpy loaded(page->convertController(), &GRVAlbumsMainViewController::sectionsLoaded);
    // wait() succeeds only on a signal that arrives while it is waiting, so one already counted
    // has to be checked first or the test would sit out the full minute.
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(60000));
    EXPECT_EQ(page->curentView(), GRVExpressBackupViewController::kTiles);
    EXPECT_EQ(page->dividerPosition(), 490);
    EXPECT_EQ(page->selectAllBtn()->state(), 0) << "tiles in place, none chosen";

    // With no tile chosen, the page must show the notice and create no run.
    page->convertToMac();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(page->operation()->isShown(GRVAlertOperationViewController::Panel::Notice));

    ASSERT_TRUE(page->convertController()->convertAlbumController());
    page->convertController()->convertAlbumController()->selectAllIte(true);
    const GRVPhotoTracks request = page->conversionRequest();
    // The request is keyed by album title, which gives each chosen tile its own folder.
    EXPECT_EQ(request.keys(), (QStringList{"Live Photos", "Time-lapse"})) << "one folder per non-empty tile";
    page->convertToMac();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(bar.convertState, GRVPageState::Running);
    EXPECT_EQ(bar.sign.titleStr(), StringTable::localizedString(QStringLiteral("MainButton_Stop")));
    page->stopbtn();
    // The stored run was never started, so this sees the stop request itself, not the end of a
    // run.
    EXPECT_TRUE(started.front()->threadBreak());
    page->backView(std::nullopt);
    EXPECT_EQ(bar.convertState, GRVPageState::Idle);
    EXPECT_FALSE(page->progressController());
}

// Dropped records are converted without any tile being chosen, and an empty drop starts nothing.
// The reload begins from the opened view to prove that it returns to the tiles.
TEST_F(ConvertPageTest, DragOutConvertsFlatAndReloadReturnsToTheTiles)
{
    auto page = makePage();
    page->toMac(QStringLiteral("/tmp/corvo-convert-drop"), {});
    EXPECT_TRUE(started.isEmpty());
    page->toMac(QStringLiteral("/tmp/corvo-convert-drop"), *makeRecords(2));
    EXPECT_EQ(started.size(), 1);
    page->backView(std::nullopt);

    QSignalSpy reloaded(page.get(), &GRVExpressBackupViewController::reloaded);
    page->setCurentView(GRVExpressBackupViewController::kOpened);
    page->reloadData();
    EXPECT_TRUE(page->loadingView()->isVisible());
    ASSERT_TRUE(reloaded.wait(60000));
    EXPECT_EQ(page->curentView(), GRVExpressBackupViewController::kTiles);
    EXPECT_FALSE(page->loadingView()->isVisible());
    ASSERT_TRUE(page->convertController());
    // The reloaded signal may come before or after the new tiles are in place. Waiting for
    // sectionsLoaded when it has already been sent would run into the timeout, hence the check.
    if (page->convertController()->isLoading()) {
        QSignalSpy loaded(page->convertController(), &GRVAlbumsMainViewController::sectionsLoaded);
        ASSERT_TRUE(loaded.wait(60000));
    }
    EXPECT_EQ(page->selectAllBtn()->state(), 0) << "the reloaded tiles, none chosen";
}

// Both pages share one information object, and the roll holds the very record objects of the
// time-lapse list, not copies. A choice stored on a record would therefore show up on the photo
// page as well.
TEST_F(ConvertPageTest, ChoicesMadeHereNeverTravelToThePhotoPage)
{
    // The camera roll lists the device's videos too: the same records the convert page shows.
    auto convert = makePage();
    // Four other records come first and the 3 time-lapse ones are appended, so the roll has 7
    // entries.
    GRVPhotoList roll = *makeRecords(4, 7);
    for (const auto &video : *info->timelapseArray())
        roll.push_back(video);
    info->setCamerarollArray(std::make_shared<const GRVPhotoList>(roll));
    FakeMainWindow photoBar;
    GRVPhotoClassViewController photo(nullptr, info, &photoBar);
    photo.view()->resize(795, 572);
    photo.view()->hide();   // the window shows one page at a time

    ASSERT_TRUE(convert->convertController());
    QSignalSpy loaded(convert->convertController(), &GRVAlbumsMainViewController::sectionsLoaded);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(60000));
    convert->convertController()->convertAlbumController()->openAlbumAt(1);   // Time-lapse
    GRVPhotoCollectionViewController *opened = convert->convertController()->photoCollection();
    ASSERT_TRUE(opened);
    opened->thumbnailClicked(0);
    opened->thumbnailClicked(1);
    // Makes sure there is a choice that could leak; without it the checks below would pass for no
    // reason.
    ASSERT_EQ(opened->selectedItems().size(), 2u);

    // The user goes to the photo page.
    convert->view()->hide();
    photo.view()->show();
    photo.showQuickListView();
    EXPECT_TRUE(photo.chosenRecords().empty()) << "nothing the user can see there is chosen";
    EXPECT_EQ(photo.selectedAll()->buttonType(), 0);
    // With nothing chosen, deleting must stop before the confirmation panel. Otherwise records
    // picked on the other page could be deleted unseen.
    photo.deleted();
    EXPECT_FALSE(photo.operation()->isShown(GRVAlertOperationViewController::Panel::Confirmation))
        << "the trash offers nothing";
}

// A device whose answers wait at a gate the test opens.
class GatedTransferFiles : public GRVTransferFiles
{
public:
    bool fileExists(const QString &) override
    {
        // Blocks the calling thread until the test opens the gate, which imitates a device that is
        // slow to answer.
        gate.pass();
        return false;
    }
    bool copyFileToHost(const QString &, const QString &, QString *error) override
    {
        *error = QStringLiteral("not in this test");
        return false;
    }

    // Public because the test watches and opens it from the GUI thread while the run waits in it.
    TestGate gate;
};

// Closing the page while its conversion waits on the device returns at once: the run ends on
// its own threads.
TEST_F(ConvertPageTest, ClosingThePageMidRunLeavesTheRunToEndOffTheGuiThread)
{
    QTemporaryDir out;
    exportFolder = out.path();
    auto device = std::make_shared<GatedTransferFiles>();
    // The resolver is static and outlasts the page, so it is put back to empty at the end of the
    // test.
    GRVAbstractProgress::setDeviceResolver([device](const QString &) { return device; });
    auto page = makePage();
    // A weak pointer, so that the test does not keep the run alive and can see at the end that it
    // has been released.
    std::weak_ptr<GRVMovFileConvert> running;
    page->setRunner({[&running](const auto &run) {
                         running = run;
                         run->startProgress();
                     },
                     {}});
    ASSERT_TRUE(page->convertController());
    QSignalSpy loaded(page->convertController(), &GRVAlbumsMainViewController::sectionsLoaded);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(60000));
    page->convertController()->convertAlbumController()->selectAllIte(true);
    page->convertToMac();
    ASSERT_FALSE(running.expired());
    // Closing the page proves something only once the run is really stuck in a device call.
    ASSERT_TRUE(device->gate.waitUntilEntered());

    page.reset();
    EXPECT_FALSE(device->gate.timedOut()) << "closing the page waited for the device";
    // Still waiting after the page is gone: the destructor neither waited for the run nor needed
    // the device to answer.
    EXPECT_TRUE(device->gate.isWaiting()) << "the run ends on its own thread";
    // The gate has to open before waitForDone(), since the run cannot finish while it is held
    // there.
    device->gate.open();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    EXPECT_TRUE(running.expired());
    GRVAbstractProgress::setDeviceResolver({});
}

} // namespace
