/*
 * Drives the photo page, GRVPhotoClassViewController, by its methods, the mouse and the keys, and
 * checks what it then shows, reports and asks of its window. A fixture builds a library of 12
 * camera photos and 5 synced ones, puts a page over it and gives the page a runner: exports are
 * just recorded, and deletes go to a fake device that works on sets in memory. As no export runs,
 * tests that need a result post the progress and completion notifications themselves. Refreshes
 * and deletes end asynchronously, so a test connects its signal spies, starts the action, then
 * waits for reloaded or deleteFinished.
 */
#include "../PhotoTransModel/NotificationRecorder.h"
#include "../support/OverridingTranslator.h"
#include "FakeMainWindow.h"
#include "PagesTestSupport.h"

#include <DeviceNotifications.h>
#include <GRVAlbumsMainViewController.h>
#include <GRVAlbumsViewController.h>
#include <GRVAnimateProgressBar.h>
#include <GRVCameraRollViewController.h>
#include <GRVMainWindowBar.h>
#include <GRVPhotoClassViewController.h>
#include <GRVPhotoCollectionViewController.h>
#include <GRVPhotoSplitView.h>
#include <GRVProgressViewController.h>
#include <GRVRunNotices.h>
#include <SeenOnScreen.h>
#include <GRVSelectedAllBtn.h>
#include <GRVSignOutButton.h>
#include <GRVToolBarButton.h>
#include <NotificationCenter.h>
#include <StringTable.h>

#include <GRVBlankDraggableCollectionView.h>
#include <GRVGeneralButton.h>
#include <GRVPhotosPreviewWindowController.h>
#include <GRVCustomHeaderTableView.h>
#include <GRVPhotoImageView.h>
#include <GRVPhotoRecords.h>
#include <PhotoGridModel.h>
#include <PhotoTableModel.h>
#include <TextBreaks.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThreadPool>
#include <QWindow>

#include <gtest/gtest.h>

using namespace pagestest;
using State = PhotoPageState;
using Page = GRVPhotoClassViewController;

namespace {


// Raised by library() before use, so the first key is photo-page-1 and each library has its own.
// The notice store and the notification centre are shared by the whole process; with a repeated
// key one test's export result could turn up on another test's page.
int deviceCounter = 0;

// Both delete back-ends over one set of device files and one synced library. Deletes remove
// what they were asked to unless told to refuse; a gate can hold the photo sync until stopped.
class FakeDeleteDevice : public PhotoDelete::Device
{
public:
    // Device paths in files, photoZpk keys in synced. A synced photo is in both, a camera or album
    // photo in files alone. The library fills the sets, the delete methods take entries out, and
    // the two look-ups at the end read what is left.
    QSet<QString> files;
    QSet<int> synced;
    // Makes the camera delete leave its files in place and report failure. With
    // cameraClaimsSuccess set too it reports success while the files still stay; that second flag
    // has no effect on its own.
    bool refuseCamera = false;
    bool cameraClaimsSuccess = false;   // reports deleted without deleting
    QString syncFailure;                // non-empty: the sync deletes nothing (declined, backup failed)
    // Turns both look-ups into "not known" (nullopt). The delete methods still work, so the files
    // are really gone, but nobody can confirm it.
    bool unplugAfterDelete = false;
    bool holdSync = false;
    // At -1 the sync reports no progress. From 0 up, the value goes to progressTo once, before the
    // hold, so 60 leaves the progress at 60 for as long as the sync is held.
    int syncReports = -1;   // how far the photo sync says it got, once it starts
    // Atomic because stop() sets it while deleteSyncedPhotos is still looping on another thread.
    // Nothing clears it, so once stopped this device refuses later syncs as well; a test that
    // needs a working one makes a new device.
    std::atomic<bool> stopped{false};
    std::atomic<int> cameraCalls{0}, syncCalls{0};
    QObject *dialogHost = nullptr;

    // Returns one attempt per record, in the order given. The outcome is decided for the whole
    // call by the flags, so a refused run touches no file at all.
    std::vector<PhotoDelete::Attempt> deleteCameraPhotos(const GRVPhotoList &records) override
    {
        // Empty lists are not counted. A caller may hand over both halves of a selection, and a
        // test can still expect 0 calls for the kind of photo that was not chosen.
        if (!records.empty())
            ++cameraCalls;
        std::vector<PhotoDelete::Attempt> attempts;
        std::lock_guard lock(m_mutex);
        for (const auto &r : records) {
            if (refuseCamera) {
                attempts.push_back({r, cameraClaimsSuccess, QStringLiteral("the camera refused the delete")});
                continue;
            }
            files.remove(r->allPath());
            attempts.push_back({r, true, {}});
        }
        return attempts;
    }
    // Runs in a fixed order: count the call, keep the host, report progress, hold, then delete.
    // Progress has to come before the hold, or a test could not see it while the session is still
    // running.
    std::vector<PhotoDelete::Attempt> deleteSyncedPhotos(const GRVPhotoList &records, QObject *host) override
    {
        if (records.empty())
            return {};
        ++syncCalls;
        dialogHost = host;
        if (syncReports >= 0)
            progressTo(syncReports);
        // Holds for at most 1000 turns of 10 ms, about ten seconds, so a test that fails before it
        // stops the sync still ends. If the time runs out, stopped is still false and the deletes
        // below go ahead. The lock is taken after this loop, which leaves the look-ups free
        // meanwhile.
        for (int i = 0; holdSync && !stopped && i < 1000; ++i)
            QThread::msleep(10);   // a sync session in progress, bounded
        std::vector<PhotoDelete::Attempt> attempts;
        std::lock_guard lock(m_mutex);
        for (const auto &r : records) {
            // Either reason refuses the record, and a stop wins over a set failure: the text is
            // then "stopped" and the last value false. With syncFailure alone the attempt carries
            // that text and true. In both cases files and synced keep the photo.
            if (!syncFailure.isEmpty() || stopped) {
                attempts.push_back({r, false, stopped ? QStringLiteral("stopped") : syncFailure, !stopped});
                continue;
            }
            files.remove(r->allPath());
            synced.remove(r->photoZpk());
            attempts.push_back({r, true, {}});
        }
        return attempts;
    }
    void stop() override { stopped = true; }
    // Three answers: true for still there, false for gone, nullopt when the device cannot be
    // asked. The page must keep the last two apart, since "gone" counts as deleted and "cannot
    // tell" as not checked.
    std::optional<bool> fileExists(const QString &path) override
    {
        if (unplugAfterDelete)
            return std::nullopt;
        std::lock_guard lock(m_mutex);
        return files.contains(path);
    }
    std::optional<QSet<int>> syncedPhotoKeys() override
    {
        if (unplugAfterDelete)
            return std::nullopt;
        std::lock_guard lock(m_mutex);
        return synced;
    }

private:
    // Guards files and synced, which the delete methods change on a worker thread. Tests read the
    // sets directly, without this lock, so they do so after the delete has finished.
    std::mutex m_mutex;
};

// Makes synced photos with keys from 500 up: a count of 5 gives photoZpk 500 to 504. Their paths
// are moved into the Sync folder, apart from the camera's files, so a test can delete the 12
// camera photos and see these 5 stay.
GRVPhotoListPtr syncedRecords(int count)
{
    auto list = std::make_shared<GRVPhotoList>();
    for (int i = 0; i < count; ++i) {
        auto r = makeRecord(500 + i);
        r->setPhotoPath(QStringLiteral("PhotoData/Sync/100SYNCD"));
        r->setAllPath(QStringLiteral("PhotoData/Sync/100SYNCD/") + r->photoName());
        r->setPhotoZpk(500 + i);
        list->push_back(r);
    }
    return list;
}

// Holds what a page borrows: it is given the address of window, and the runner's lambdas capture
// the fixture. A page must therefore go before the fixture does, which holds for pages kept as
// locals of a test or as members of a derived fixture.
class PhotoClassPageTest : public testing::Test
{
protected:
    std::shared_ptr<FakeDeviceFiles> files = std::make_shared<FakeDeviceFiles>();
    FakeMainWindow window;
    // Export runs as the page handed them over: ticked photos arrive in categorised, photos
    // dragged out in flat. Nothing carries them out, so a run stays unfinished until a test stops
    // it or posts its completion.
    QList<std::shared_ptr<GRVPhotoFileExport>> categorised, flat;
    std::shared_ptr<FakeDeleteDevice> device = std::make_shared<FakeDeleteDevice>();
    // Counts how often the page asked for a delete back-end. Together with the device's own call
    // counters it tells "nothing was started" from "a back-end was made but had nothing to do".
    int devicesMade = 0;

    void SetUp() override { files->serveAnyPath = true; }

    // withAlbum: one album of My Albums ("Trip", key 3) with four photos of its own.
    std::shared_ptr<GRVInformation> library(bool quickList = false, bool withAlbum = false)
    {
        GRVPhotoSource source;
        source.uniqueKey = QStringLiteral("photo-page-%1").arg(++deviceCounter);
        source.productVersion = QStringLiteral("9.3.5");
        source.files = files;
        auto info = std::make_shared<GRVInformation>(source);
        info->setCamerarollArray(makeRecords(12));
        info->setPhotolibraryArray(syncedRecords(5));
        // Puts the fake device in step with the library: 12 camera paths and 5 synced ones make 17
        // entries in files, and 5 keys go into synced. This fills whatever device is current, so a
        // test that swaps the device has to do it before makePage().
        for (const auto &r : *info->camerarollArray())
            device->files.insert(r->allPath());
        for (const auto &r : *info->photolibraryArray()) {
            device->files.insert(r->allPath());
            device->synced.insert(r->photoZpk());
        }
        // My Albums starts as an empty list, not a null one. With withAlbum the list is replaced
        // below.
        info->setMyAlbumsArray(std::make_shared<const GRVPhotoList>());
        if (withAlbum) {
            auto album = std::make_shared<GRVPhotoEntity>();
            album->setAlbumZpk(3);
            album->setAlbumTitle(QStringLiteral("Trip"));
            album->setAlbumType(2);
            auto photos = std::make_shared<GRVPhotoList>();
            for (int i = 0; i < 4; ++i) {
                photos->push_back(makeRecord(300 + i, 0, 1, 3));
                device->files.insert(photos->back()->allPath());
            }
            info->setMyAlbumsArray(std::make_shared<const GRVPhotoList>(GRVPhotoList{album}));
            // The dictionary's key has to equal the album's albumZpk, 3 here, because that number
            // is what ties the album in the list to its photos.
            info->setAlbumsDic(std::make_shared<const GRVAlbumDictionary>(GRVAlbumDictionary{{3, photos}}));
        }
        info->setIsQuickList(quickList);
        return info;
    }

    // Builds a page over a fresh library and shows it. Two pages made in one test have different
    // unique keys but share this fixture's window and device.
    std::unique_ptr<Page> makePage(bool quickList = false, bool withAlbum = false)
    {
        auto page = std::make_unique<Page>(nullptr, library(quickList, withAlbum), &window);
        // The last lambda reads the device member when the page asks for a back-end, not when the
        // page is made. Flags set on the device between makePage() and the delete therefore still
        // count.
        page->setRunner({[this](const auto &run) { categorised << run; }, [this](const auto &run) { flat << run; },
                         [this] {
                             ++devicesMade;
                             return device;
                         }});
        // A fixed size keeps the layout figures the tests expect, such as the divider positions
        // and the thumbnails in a row, the same from run to run. The view must also be shown,
        // since isVisible() is false for a child of a hidden parent.
        page->view()->resize(795, 572);
        page->view()->show();
        return page;
    }
};

TEST_F(PhotoClassPageTest, TabsBuildTheirControllersOnDemand)
{
    auto page = makePage();
    EXPECT_EQ(page->curentView(), State::kCameraRoll);
    ASSERT_TRUE(page->cameraCollectionView());
    // The camera roll comes with the page, while the other tabs have no controller until they are
    // opened.
    EXPECT_FALSE(page->libCollectionView());
    EXPECT_TRUE(window.calls.contains(QStringLiteral("addMenuItemToPopUpBtn 0")));

    page->photoLibraryBtn();
    EXPECT_EQ(page->curentView(), State::kPhotoLibrary);
    ASSERT_TRUE(page->libCollectionView());
    EXPECT_TRUE(page->libCollectionView()->isVisible());
    // A tab that was left keeps its controller and is just hidden, so the way back finds the same
    // one.
    EXPECT_FALSE(page->cameraCollectionView()->isVisible());
    EXPECT_TRUE(page->libraryBtn()->isDown());
    EXPECT_FALSE(page->cameraBtn()->isDown());

    page->tolistView();
    ASSERT_TRUE(page->libRollView());
    EXPECT_TRUE(page->libRollView()->isVisible());
    // isHidden() tells whether the button itself was hidden, whatever its parents do, so a hidden
    // parent could not make this pass by accident.
    EXPECT_TRUE(page->selectedAll()->isHidden());

    page->albumsBtn();
    EXPECT_EQ(page->curentView(), State::kAlbums);
    ASSERT_TRUE(page->albumMainView());
    EXPECT_TRUE(page->albumMainView()->isVisible());
    EXPECT_TRUE(page->removeBtn()->isHidden());
    ASSERT_FALSE(window.quickListHidden.empty());
    EXPECT_TRUE(window.quickListHidden.back());

    page->cameraClickBtn();
    EXPECT_EQ(page->curentView(), State::kCameraRoll);
    // The list was chosen on the Photo Library tab, yet the camera roll now shows its own list:
    // the choice between grid and list belongs to the page, not to one tab.
    EXPECT_TRUE(page->cameraRollView() && page->cameraRollView()->isVisible()) << "list mode is kept";
}

// A refresh that cannot read the device's library (here the copy of its database fails) is told
// on the page, with its reason, over the library read before, and offers to try again.
TEST_F(PhotoClassPageTest, AFailedRefreshIsToldWithItsReasonAndOffersToTryAgain)
{
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    auto page = makePage();
    auto *bar = page->view()->findChild<QLabel *>(QStringLiteral("refreshFailedBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, page->refreshFailedBar());
    EXPECT_FALSE(bar->isVisible());
    // Kept as a pointer so that the later comparison proves the very same list is still in place,
    // not an equal one read again.
    const GRVPhotoListPtr before = page->information()->camerarollArray();
    QSignalSpy reloaded(page.get(), &Page::reloaded);
    page->relodData();
    // The signal comes after a failed refresh too, so code that waits for reloaded is not left
    // hanging when the device cannot be read.
    ASSERT_TRUE(reloaded.wait(60000));
    EXPECT_FALSE(page->state().isBusy());
    ASSERT_TRUE(bar->isVisible()) << "the refresh failed in silence";
    QTextDocument told;
    told.setHtml(bar->text());
    const QString text = told.toPlainText();
    // Takes the words before the %1, where the reason is filled in. The text shown must start with
    // them and run on for more than 20 further characters, so an empty reason would be noticed
    // whatever its exact wording is.
    const QString opening = StringTable::localizedString(QStringLiteral("Refresh_Failed_Text"))
                                .section(QStringLiteral("%1"), 0, 0);
    ASSERT_TRUE(text.startsWith(opening)) << text.toStdString();
    EXPECT_GT(text.size(), opening.size() + 20) << "with its reason: " << text.toStdString();
    EXPECT_TRUE(text.endsWith(StringTable::localizedString(QStringLiteral("Refresh_Try_Again")))) << text.toStdString();
    EXPECT_EQ(page->information()->camerarollArray(), before) << "the library read before stays";
    EXPECT_EQ(page->cameraCollectionView()->itemArray()->size(), before->size());

    // Try again: the same refresh once more, and the page still says it did not happen.
    Q_EMIT bar->linkActivated(QStringLiteral("retry"));
    // wait() needs a new signal from here on, so the first refresh cannot satisfy it. The count of
    // 2 then shows that one click on the link ran one refresh.
    ASSERT_TRUE(reloaded.wait(60000));
    EXPECT_EQ(reloaded.count(), 2);
    EXPECT_TRUE(bar->isVisible());

    // The strip belongs to the library it speaks of: a run's page shown over the library hides
    // it, and Back brings both again.
    page->information()->setCurrentExportPath(QStringLiteral("/tmp/corvo-export-target"));
    page->memuChangeSelectBtnCheckState(1);
    page->exportToMac();
    ASSERT_TRUE(page->progressController());
    EXPECT_TRUE(page->progressController()->isVisible());
    EXPECT_FALSE(bar->isVisible()) << "the strip shows through the run's page";
    page->stopbtn();
    page->backView(QStringLiteral("Back"));
    EXPECT_TRUE(bar->isVisible());
}

// With nothing ticked, deleted() opens a notice on operation1() and the page counts as busy until
// its OK. This is the quickest way to a busy page that runs no work in the background.
TEST_F(PhotoClassPageTest, TabWhileBusyPopsBackUp)
{
    auto page = makePage();
    page->deleted();   // nothing chosen: the notice keeps the page busy until OK
    ASSERT_TRUE(page->state().isBusy());
    EXPECT_TRUE(window.busy);

    // A real click is used because it changes the button's own down state before the page can
    // object. The page has to undo that and keep the camera button down; calling photoLibraryBtn()
    // directly would not show it.
    QTest::mouseClick(page->libraryBtn(), Qt::LeftButton);
    EXPECT_EQ(page->curentView(), State::kCameraRoll);
    EXPECT_FALSE(page->libraryBtn()->isDown());
    EXPECT_TRUE(page->cameraBtn()->isDown());

    page->okBtnOperation(page->operation1());
    EXPECT_FALSE(page->state().isBusy());
    EXPECT_FALSE(window.busy);
    QTest::mouseClick(page->libraryBtn(), Qt::LeftButton);
    EXPECT_EQ(page->curentView(), State::kPhotoLibrary);
}

// The divider starts at 450 with the quick list and at 490 without it. Dragging the handle 400 up
// asks for 50 or 90: with the quick list it stops at 212, without it the divider does not move
// from 490.
TEST_F(PhotoClassPageTest, SplitterIsClampedByTheQuickListSetting)
{
    for (bool quickList : {true, false}) {
        SCOPED_TRACE(quickList);
        auto page = makePage(quickList);
        EXPECT_EQ(page->dividerPosition(), quickList ? 450 : 490);
        QSplitterHandle *handle = page->splitView()->handle(1);
        ASSERT_TRUE(handle);
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, start + QPoint(0, -400));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, -400));
        EXPECT_EQ(page->dividerPosition(), quickList ? 212 : 490);

        // Hiding the quick list puts the divider at 490 from either start, 212 or 490, and clears
        // the setting in the library's information, not just on the screen.
        page->hiddenQuickListVeiw(0);
        EXPECT_EQ(page->dividerPosition(), 490);
        EXPECT_FALSE(page->information()->isQuickList());
    }
}

// This notice opens on operation(), the dialog that also asks before a delete, while the delete's
// own notice for an empty choice opens on operation1(). Checks must look at the right one of the
// two.
TEST_F(PhotoClassPageTest, ExportWithNothingChosenShowsTheNoticeAndStartsNothing)
{
    auto page = makePage();
    page->exportToMac();
    EXPECT_TRUE(categorised.isEmpty());
    EXPECT_TRUE(page->operation()->isShown(GRVAlertOperationViewController::Panel::Notice));
    EXPECT_EQ(window.toMacState, GRVPageState::Idle);
}

TEST_F(PhotoClassPageTest, ExportRunsTheChosenPhotosAndBackRestoresThePage)
{
    auto page = makePage();
    page->information()->setCurrentExportPath(QStringLiteral("/tmp/corvo-export-target"));
    // Passing 1 ticks the photos of the shown tab, here the 12 of the camera roll; passing 0
    // clears the ticks.
    page->memuChangeSelectBtnCheckState(1);
    EXPECT_EQ(page->chosenRecords().size(), 12u);
    page->exportToMac();
    ASSERT_EQ(categorised.size(), 1);
    EXPECT_EQ(page->progress(), categorised.front());
    EXPECT_EQ(window.toMacState, GRVPageState::Running);
    // The main button changes its meaning with the state: it reads Stop while a run is on and
    // Export again after Back. The pop-up menu is disabled and hidden meanwhile.
    EXPECT_EQ(window.sign.titleStr(), StringTable::localizedString(QStringLiteral("MainButton_Stop")));
    EXPECT_FALSE(window.popUp.isEnabled());
    EXPECT_TRUE(window.popUp.isHidden());
    ASSERT_TRUE(page->progressController());
    EXPECT_TRUE(page->progressController()->isVisible());
    EXPECT_FALSE(page->swithView()->isVisible());

    // Stopping just raises the run's break flag and leaves the progress page open. It is
    // backView() that drops the progress controller, sets the window to Idle and shows the view
    // switch again.
    page->stopbtn();
    EXPECT_TRUE(categorised.front()->threadBreak());

    page->backView(QStringLiteral("Back"));
    EXPECT_EQ(window.toMacState, GRVPageState::Idle);
    EXPECT_EQ(window.sign.titleStr(), StringTable::localizedString(QStringLiteral("MainButton_Export")));
    EXPECT_FALSE(page->progressController());
    EXPECT_TRUE(page->swithView()->isVisible());
}

TEST_F(PhotoClassPageTest, DragOutExportGoesFlatAndAnEmptyDragDoesNothing)
{
    auto page = makePage();
    // toMac() takes its records as an argument and needs no ticks. An empty list must start no
    // run, otherwise the window would show a transfer that has nothing to move.
    page->toMac(QStringLiteral("/tmp/corvo-drop"), {});
    EXPECT_TRUE(flat.isEmpty());
    page->toMac(QStringLiteral("/tmp/corvo-drop"), *makeRecords(2));
    ASSERT_EQ(flat.size(), 1);
    EXPECT_EQ(window.toMacState, GRVPageState::Running);
    EXPECT_FALSE(window.headTo.isHidden());
}

// Checks both ends of a refresh: busy and the loading view come on before relodData() returns, and
// both are gone once reloaded has been seen. The list view must be there again, since the page was
// in list mode.
TEST_F(PhotoClassPageTest, RefreshRebuildsOnTheGuiThreadAndClearsBusy)
{
    auto page = makePage();
    page->tolistView();
    QSignalSpy reloaded(page.get(), &Page::reloaded);
    page->relodData();
    EXPECT_TRUE(page->state().isBusy());
    EXPECT_TRUE(page->loadingView()->isVisible());
    // The first refresh still holds the page busy, so this call is turned away. Were it queued or
    // run beside the first, the count below could go past 1.
    page->relodData();   // refused while the first runs
    ASSERT_TRUE(reloaded.wait(60000));
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_FALSE(page->state().isBusy());
    EXPECT_FALSE(window.busy);
    EXPECT_FALSE(page->loadingView()->isVisible());
    EXPECT_TRUE(page->cameraRollView());
}

TEST_F(PhotoClassPageTest, DeviceSwitchKeepsViewCodeAndListChoiceAndDropsLateResults)
{
    auto page = makePage();
    page->photoLibraryBtn();
    page->tolistView();
    QSignalSpy reloaded(page.get(), &Page::reloaded);
    page->relodData();
    // Stands in for a device switch while the refresh is still on its way. The page must be free
    // at once, without waiting for the old worker, and keep its tab and its list mode.
    page->retLoadNewDataiPod(nullptr, GRVPhotoLoadResult{});
    EXPECT_EQ(page->curentView(), State::kPhotoLibrary);
    EXPECT_TRUE(page->state().isListView());
    EXPECT_FALSE(page->state().isBusy());
    EXPECT_TRUE(page->libRollView());
    // Lets the old worker finish and then delivers the events it queued. Without both steps a
    // count of 0 would prove nothing, as the late result might simply not have arrived yet.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(reloaded.count(), 0) << "the refresh of the previous device is dropped";
}

TEST_F(PhotoClassPageTest, TeardownDetachesTheDialogsAndStopsTheExport)
{
    auto page = makePage();
    page->memuChangeSelectBtnCheckState(1);
    page->exportToMac();
    ASSERT_EQ(categorised.size(), 1);
    // After teardown the run has been told to break off and that its view is closing, and the
    // dialog has no delegate left that it could call back into a page that is going away.
    page->teardown();
    EXPECT_TRUE(categorised.front()->threadBreak());
    EXPECT_TRUE(categorised.front()->isCloseView());
    EXPECT_EQ(page->operation()->delegate(), nullptr);
}

// An export's result the user saw on its page (on the screen long enough to read it, when it
// showed or later, before the page went with its device) is not told again on the device's next
// page; one never on the screen, or only for a moment, is.
TEST_F(PhotoClassPageTest, OnlyAnExportResultNotReadOnTheScreenIsToldOnTheNextPage)
{
    using namespace GRVTransferNotification;
    // The time a result must be on the screen to count as read, plus 300 ms so that a slow timer
    // does not spoil the case. The short waits of 200 ms below have to stay under kReadMs for the
    // table to hold.
    const int read = SeenOnScreen::kReadMs + 300;
    const struct
    {
        const char *name;
        bool shownWhenItShowed;
        int msThen;
        bool shownAfter;   // for `read` ms
        bool told;
    } cases[] = {
        {"on the screen when it showed", true, read, false, false},
        {"on the screen a moment only", true, 200, false, true},
        {"another page showed, then this one", false, 200, true, false},
        {"never on the screen", false, 200, false, true},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto page = makePage();
        // Any notice already stored under this key is taken out first, so what has(key) says at
        // the end comes from this case alone.
        const QString key = page->uniqueKey();
        (void)GRVRunNotices::singleton().take(key);
        page->memuChangeSelectBtnCheckState(1);
        page->exportToMac();
        ASSERT_TRUE(page->progressController());
        page->view()->setVisible(c.shownWhenItShowed);
        NotificationCenter &nc = NotificationCenter::defaultCenter();
        // Plays the export that the recording runner does not carry out: 12 of 12 items, then the
        // completion. Both carry the page's unique key, which is how a page knows that a
        // notification is about its own device.
        nc.postNotification(CounterProgress, {}, {{CurItemIndex, 12}, {TotalItemCount, 12}, {IPodUniqueKey, key}});
        nc.postNotification(
            Complete, {},
            {{SuccessNum, 12}, {Type, QStringLiteral("export")}, {ExportPath, folder.path()}, {IPodUniqueKey, key}});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page->progressController()->state() == GRVProgressViewController::State::Result; }, 10000));
        // In the third case the page stays hidden for 200 ms and is then shown for the full
        // reading time, so nothing is told later. In the second it is visible for just these 200
        // ms and then hidden, so the result counts as unread and is kept for the next page.
        QTest::qWait(c.msThen);
        page->view()->setVisible(c.shownAfter);
        if (c.shownAfter)
            QTest::qWait(read);
        page->view()->hide();
        // Destroying the page is the moment that decides: by now an unread result must be in the
        // notice store, and one that was read must not.
        page.reset();   // the device went
        EXPECT_EQ(GRVRunNotices::singleton().has(key), c.told);
        (void)GRVRunNotices::singleton().take(key);
    }
}

// An export's result still unread when the page goes is told on the device's next page as the
// result showed it: its whole summary, with the words the translation made the folder's link as
// that link, wherever the translation put them.
TEST_F(PhotoClassPageTest, AnUnreadExportResultIsToldWholeOnTheNextPageInEveryTranslation)
{
    using namespace GRVTransferNotification;
    struct Case
    {
        const char *name;
        QString link;   // empty: the shipped table
        QString summary;
    };
    const Case cases[] = {
        {"the shipped table", {}, {}},
        {"the link's words first", QStringLiteral("Im Ordner zeigen"),
         QStringLiteral("Im Ordner zeigen: %1 Objekt(e) exportiert.")},
        {"the link's words inside", QStringLiteral("Open the folder"),
         QStringLiteral("%1 item(s) exported. Open the folder to see them.")},
    };
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one case. The page objects and the guard that removes the translator are
        // declared after it, so they go first: the pages are destroyed while the translation is
        // still in force, and the translator is uninstalled before it dies, even when an assertion
        // leaves the loop early.
        OverridingTranslator translator;
        if (!c.link.isEmpty()) {
            translator.texts.insert(QStringLiteral("Transfer_endBtn_success"), c.link);
            translator.texts.insert(QStringLiteral("Transfer_Export_success"), c.summary);
        }
        QCoreApplication::installTranslator(&translator);
        const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

        auto page = makePage();
        // Holds the library beyond page.reset(). The next page is built over the same information
        // and so has the same unique key, under which the unread result was stored.
        const std::shared_ptr<GRVInformation> information = page->information();
        const QString key = page->uniqueKey();
        page->memuChangeSelectBtnCheckState(1);
        page->exportToMac();
        ASSERT_TRUE(page->progressController());
        NotificationCenter &nc = NotificationCenter::defaultCenter();
        nc.postNotification(CounterProgress, {}, {{CurItemIndex, 12}, {TotalItemCount, 12}, {IPodUniqueKey, key}});
        nc.postNotification(
            Complete, {},
            {{SuccessNum, 12}, {Type, QStringLiteral("export")}, {ExportPath, folder.path()}, {IPodUniqueKey, key}});
        // Waits for the completion to be recorded, not for the result to be shown, because the
        // page is to go before the user could have read anything.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->progressController()->completion().has_value(); }, 5000));
        // Asks for the texts under the translation now in force, so the expectation follows each
        // case. The summary must hold the link's words, or there would be nothing in it to turn
        // into a link.
        const GRVProgressViewController::ResultTexts shown = GRVProgressViewController::resultTexts(QStringLiteral("export"), 12,
                                                                                                    12);
        ASSERT_TRUE(shown.summary.contains(shown.linkText));
        page.reset();   // the device went before the user read the result

        Page next(nullptr, information, &window);
        next.view()->show();
        ASSERT_TRUE(next.operation1()->isShown(GRVAlertOperationViewController::Panel::Notice));
        // Found by its markup, not by an object name: it is the notice's label whose text holds an
        // anchor. It stays empty if the notice tells the result without a link.
        QString html;
        for (const QLabel *label :
             next.operation1()->panel(GRVAlertOperationViewController::Panel::Notice)->findChildren<QLabel *>())
            if (label->text().contains(QLatin1String("<a ")))
                html = label->text();
        ASSERT_FALSE(html.isEmpty()) << "a link in the notice";
        QTextDocument read;
        read.setHtml(html);
        // Compares the plain text of the whole notice with the summary as shown. A link appended
        // to the end, in place of one made from the words where they stand, would repeat those
        // words and fail here.
        EXPECT_EQ(TextBreaks::withoutBreaks(read.toPlainText()).toStdString(), shown.summary.toStdString()) << "told as it was shown";
        EXPECT_EQ(html.count(QLatin1String("<a ")), 1);
        // The words are escaped before the comparison since the label holds HTML. With exactly one
        // anchor around exactly these words, the link is neither doubled nor wider than the
        // translation meant it to be.
        EXPECT_TRUE(html.contains(QStringLiteral(">%1</a>").arg(shown.linkText.toHtmlEscaped()))) << html.toStdString();
        // Showing the notice takes it out of the store, so a third page would not tell it again.
        EXPECT_FALSE(GRVRunNotices::singleton().has(key)) << "told once";
    }
}

// Deletes the chosen photos of the shown category and waits for the page to settle.
struct DeleteRun
{
    Page &page;
    FakeMainWindow &window;

    // Returns false at once when no confirmation opens, for example with nothing chosen. Otherwise
    // it confirms and waits for both ends of a delete: deleteFinished, then the refresh that
    // follows it.
    bool confirmAndWait()
    {
        // Both spies are connected before the delete starts, or a quick result could be missed.
        // The two waits rely on reloaded coming after deleteFinished, in a later turn of the event
        // loop, because wait() does not count signals that came before it.
        QSignalSpy finished(&page, &Page::deleteFinished);
        QSignalSpy reloaded(&page, &Page::reloaded);
        page.deleted();
        if (!page.operation()->isShown(GRVAlertOperationViewController::Panel::Confirmation))
            return false;
        page.removePhoto();
        return finished.wait(60000) && reloaded.wait(60000);
    }
};

// Of the 17 files the device starts with, 12 are chosen and deleted and the 5 synced ones remain.
// No sync call may happen, since no chosen photo belongs to the synced library.
TEST_F(PhotoClassPageTest, ConfirmedDeleteRemovesExactlyTheChosenRecordsAndVerifiesThem)
{
    auto page = makePage();
    page->cameraCollectionView()->changeCollectionViewCheckState(1);
    const GRVPhotoList chosen = page->chosenRecords();
    ASSERT_EQ(chosen.size(), 12u);
    const int before = int(device->files.size());
    // The extra parentheses are needed: the comma inside the braces would otherwise split the
    // macro's argument in two.
    ASSERT_TRUE((DeleteRun{*page, window}.confirmAndWait()));
    EXPECT_EQ(page->deleteAry().size(), chosen.size());
    EXPECT_EQ(int(device->files.size()), before - 12) << "the library's photos are untouched";
    EXPECT_EQ(device->syncCalls, 0);
    const auto &report = page->lastDeleteReport();
    EXPECT_EQ(report.count(PhotoDelete::Outcome::Deleted), 12);
    EXPECT_TRUE(window.calls.contains(QStringLiteral("loadDeviceSize")));
    EXPECT_TRUE(page->operation1()->isShown(GRVAlertOperationViewController::Panel::Notice));
    EXPECT_FALSE(page->state().isBusy());
    EXPECT_FALSE(window.busy);
}

TEST_F(PhotoClassPageTest, TheConfirmButtonReachesRemovePhotoThroughTheDialogsWiring)
{
    auto page = makePage();
    // Not callable by name: only the dialog's typed wiring reaches it, so renaming it fails the build
    // instead of leaving the button dead.
    EXPECT_LT(page->metaObject()->indexOfMethod("removePhoto()"), 0);
    page->cameraCollectionView()->changeCollectionViewCheckState(1);
    QSignalSpy finished(page.get(), &Page::deleteFinished);
    page->deleted();
    ASSERT_TRUE(page->operation()->isShown(GRVAlertOperationViewController::Panel::Confirmation));
    // Found by its object name, so the click goes the user's way through the dialog instead of
    // calling removePhoto() as most delete tests do.
    auto *confirm = page->operation()->view()->findChild<QAbstractButton *>(QStringLiteral("cleanBtn"));
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(page->lastDeleteReport().count(PhotoDelete::Outcome::Deleted), 12);
}

TEST_F(PhotoClassPageTest, CancelTouchesNothingAndClearsBusy)
{
    auto page = makePage();
    page->cameraCollectionView()->changeCollectionViewCheckState(1);
    page->deleted();
    EXPECT_TRUE(page->state().isBusy());
    page->cancelBtnOperation(page->operation());
    EXPECT_FALSE(page->state().isBusy());
    EXPECT_FALSE(window.busy);
    EXPECT_TRUE(window.popUp.isEnabled());
    // With the question cancelled there is no delete waiting to be confirmed, so this must do
    // nothing. The page does not even ask for a back-end, which devicesMade at 0 shows.
    page->removePhoto();   // a late confirm of a closed dialog
    EXPECT_EQ(devicesMade, 0);
    EXPECT_EQ(device->cameraCalls, 0);
}

// Photos of the library tab must go by way of the sync, in one call for the 5 of them, and not
// through the camera's delete. The page's view is passed on as the host for dialogs the sync may
// need to open.
TEST_F(PhotoClassPageTest, PhotoLibraryDeleteGoesThroughThePhotoSyncWithThePageAsDialogHost)
{
    auto page = makePage();
    page->photoLibraryBtn();
    page->libCollectionView()->changeCollectionViewCheckState(1);
    ASSERT_TRUE((DeleteRun{*page, window}.confirmAndWait()));
    EXPECT_EQ(device->syncCalls, 1);
    EXPECT_EQ(device->cameraCalls, 0);
    EXPECT_EQ(device->dialogHost, page->view());
    EXPECT_EQ(page->lastDeleteReport().count(PhotoDelete::Outcome::Deleted), 5);
    EXPECT_TRUE(device->synced.isEmpty());
}

// The report goes by what is found on the device afterwards, not by what the back-end claimed. A
// claimed success whose file still exists is StillOnDevice, and when the device can no longer be
// asked the result is NotChecked, although in that case the fake did remove the files.
TEST_F(PhotoClassPageTest, FailuresAreReportedPerItemAndNeverCalledDeleted)
{
    struct Case
    {
        const char *name;
        std::function<void(FakeDeleteDevice &)> setUp;
        bool library;
        PhotoDelete::Outcome outcome;
    } cases[] = {
        {"camera refuses", [](FakeDeleteDevice &d) { d.refuseCamera = true; }, false,
         PhotoDelete::Outcome::StillOnDevice},
        {"camera claims success but the file stays",
         [](FakeDeleteDevice &d) {
             d.refuseCamera = true;
             d.cameraClaimsSuccess = true;
         },
         false, PhotoDelete::Outcome::StillOnDevice},
        {"backup failed or question declined",
         [](FakeDeleteDevice &d) { d.syncFailure = QStringLiteral("the damaged photos could not be copied"); }, true,
         PhotoDelete::Outcome::StillOnDevice},
        {"unplugged", [](FakeDeleteDevice &d) { d.unplugAfterDelete = true; }, false, PhotoDelete::Outcome::NotChecked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a device without flags from the one before. It must come before
        // makePage(), which fills the device's files, while setUp may follow later because the
        // flags are not read until the delete.
        device = std::make_shared<FakeDeleteDevice>();
        auto page = makePage();
        c.setUp(*device);
        if (c.library)
            page->photoLibraryBtn();
        auto *grid = c.library ? page->libCollectionView() : page->cameraCollectionView();
        grid->changeCollectionViewCheckState(1);
        const size_t chosen = page->chosenRecords().size();
        ASSERT_TRUE((DeleteRun{*page, window}.confirmAndWait()));
        const auto &report = page->lastDeleteReport();
        EXPECT_EQ(report.items.size(), chosen);
        EXPECT_EQ(report.count(PhotoDelete::Outcome::Deleted), 0);
        // Each chosen record needs an outcome of its own: 12 for a camera case, 5 for the library
        // case. Together with the size check above, no item can drop out of the report unnoticed.
        EXPECT_EQ(report.count(c.outcome), int(chosen));
        EXPECT_FALSE(page->state().isBusy());
    }
}

TEST_F(PhotoClassPageTest, DeleteFromAnOpenedAlbumReloadsTheAlbumsAndStaysInTheAlbum)
{
    auto page = makePage();
    auto info = page->information();
    auto holiday = std::make_shared<GRVPhotoEntity>();
    holiday->setAlbumZpk(7);
    holiday->setAlbumTitle(QStringLiteral("Holiday"));
    holiday->setAlbumType(2);
    auto photos = makeRecords(3, 7);
    for (const auto &r : *photos)
        device->files.insert(r->allPath());
    // Set on a page that already exists. That is early enough, since the albums are read when the
    // Albums tab is opened below.
    info->setMyAlbumsArray(std::make_shared<const GRVPhotoList>(GRVPhotoList{holiday}));
    info->setAlbumsDic(std::make_shared<const GRVAlbumDictionary>(GRVAlbumDictionary{{7, photos}}));

    page->albumsBtn();
    ASSERT_TRUE(page->albumMainView());
    // The albums are read in the background, and there is no tile to open until that is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->albumMainView()->isLoading(); }, 60000));
    page->albumMainView()->albumViewController()->openAlbumAt(0);
    // kAlbums is the tab with the albums, kAlbum the inside of one of them. The delete below must
    // come back to the second, though the refresh after it goes through the first.
    ASSERT_EQ(page->curentView(), State::kAlbum);
    page->memuChangeSelectBtnCheckState(1);
    ASSERT_EQ(page->chosenRecords().size(), 3u);

    ASSERT_TRUE((DeleteRun{*page, window}.confirmAndWait()));
    EXPECT_EQ(page->lastDeleteReport().count(PhotoDelete::Outcome::Deleted), 3);
    // The albums are read again and the album the user stood in is opened again.
    EXPECT_EQ(page->curentView(), State::kAlbum);
    ASSERT_TRUE(page->albumMainView());
    EXPECT_TRUE(page->albumMainView()->isVisible());
    ASSERT_TRUE(page->shownPhotoController());
    EXPECT_TRUE(page->shownPhotoController()->isVisible());
    // Compares against the album's title, which tells that the same album was opened again and not
    // merely some photo grid.
    EXPECT_EQ(page->shownPhotoController()->curPhotoEntity()->photoName(), QStringLiteral("Holiday"));
    EXPECT_FALSE(page->backButton()->isHidden());
    EXPECT_TRUE(page->albumsTabBtn()->isDown());
    EXPECT_FALSE(page->state().isBusy());
}

// removePhoto() returns while the sync is held on a worker, so the page can still take a second
// confirm and a stop. If the stop arrives before the worker has even begun, the result is the
// same: the hold is skipped and the 5 records are refused.
TEST_F(PhotoClassPageTest, StopReachesARunningPhotoSyncDelete)
{
    auto page = makePage();
    device->holdSync = true;
    page->photoLibraryBtn();
    page->libCollectionView()->changeCollectionViewCheckState(1);
    QSignalSpy finished(page.get(), &Page::deleteFinished);
    page->deleted();
    page->removePhoto();
    page->removePhoto();   // a second confirm starts nothing
    EXPECT_EQ(devicesMade, 1);
    page->doingStopBtnOperation(page->operation());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(device->stopped);
    EXPECT_EQ(page->lastDeleteReport().count(PhotoDelete::Outcome::StillOnDevice), 5);
}

TEST_F(PhotoClassPageTest, TheDeleteProgressBarFollowsTheRunAndIsResetAfterIt)
{
    auto page = makePage();
    // Holding the sync keeps the progress at 60 until the test stops it. An unheld run could
    // finish and reset the bar before the test had a chance to see the value.
    device->holdSync = true;
    device->syncReports = 60;
    page->photoLibraryBtn();
    page->libCollectionView()->changeCollectionViewCheckState(1);
    GRVAnimateProgressBar *bar = page->operation()->getProgressBar();
    ASSERT_TRUE(bar);
    bar->setProgressWithOutAnimation(35);   // what an earlier run left
    QSignalSpy finished(page.get(), &Page::deleteFinished);
    page->deleted();
    // The bar loses its old 35 as soon as the question opens, before the user has confirmed
    // anything.
    EXPECT_EQ(bar->progress(), 0.0f) << "a new delete starts from an empty bar";
    page->removePhoto();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->progress() == 60.0f; }, 60000));
    page->doingStopBtnOperation(page->operation());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(bar->currentProgress(), 0.0f);
}

TEST_F(PhotoClassPageTest, DeviceSwitchDuringADeleteDropsItsResultAndClearsBusy)
{
    auto page = makePage();
    device->holdSync = true;
    page->photoLibraryBtn();
    page->libCollectionView()->changeCollectionViewCheckState(1);
    QSignalSpy finished(page.get(), &Page::deleteFinished);
    page->deleted();
    page->removePhoto();
    // Unlike a plain stop, a switch must also throw the result away. The device is told to stop,
    // the page and window are free at once, and deleteFinished does not come even after the worker
    // has ended and its events were delivered.
    page->retLoadNewDataiPod(nullptr, GRVPhotoLoadResult{});
    EXPECT_TRUE(device->stopped);
    EXPECT_FALSE(page->state().isBusy());
    EXPECT_FALSE(window.busy);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 0);
}

// Keys reach the page the way the window system delivers them: through its window.
class PhotoPageKeysTest : public PhotoClassPageTest
{
protected:
    // Destroyed before the base fixture's members, and so before the window it points to and the
    // device its runner hands out.
    std::unique_ptr<Page> page;
    QWindow *window_ = nullptr;
    NotificationRecorder recorder{NotificationCenter::defaultCenter()};

    // The count the bottom bar was last told.
    int lastCount() const
    {
        const auto posts = recorder.named(GRVPhotoRecords::kStatisticsCount);
        return posts.empty() ? -1 : posts.back().userInfo.value(GRVPhotoRecords::kTotalCount).toInt();
    }

    // The native window behind windowHandle() exists once the view is shown, and it can take input
    // when it is exposed, so the order here matters. Call it again for a new page: window_ points
    // into the current one.
    void openPage(bool withAlbum = false)
    {
        page = makePage(false, withAlbum);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page->view()));
        window_ = page->view()->windowHandle();
        ASSERT_TRUE(window_);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window_, Qt::Key(key), modifiers);
    }
    void clickAt(QWidget *widget, const QPoint &at)
    {
        // The page's view is the top-level widget here, so a point has to be mapped from the
        // clicked widget to that view before it is sent to the window.
        QTest::mouseClick(window_, Qt::LeftButton, {}, widget->mapTo(page->view(), at));
    }
    QStringList chosenNames() const
    {
        QStringList names;
        for (const auto &r : page->chosenRecords())
            names << r->photoName();
        return names;
    }
    // Row in the grid's model, which the grid shows in the same order. The list has a sort model
    // in between and needs its own look-up.
    QString nameAt(int row) const
    {
        return page->cameraCollectionView()->model()->entityAt(row)->photoName();
    }
};

TEST_F(PhotoPageKeysTest, GridKeysMoveTheCurrentPhotoAndOnlySpaceTicksIt)
{
    openPage();
    GRVBlankDraggableCollectionView *grid = page->cameraCollectionView()->collectionView();
    const QRect first = grid->cellRect(grid->model()->index(0, 0));
    // One click does three things the rest relies on: it ticks the photo, makes it the current one
    // and gives the grid the focus.
    clickAt(grid->viewport(), GRVPhotoImageView::thumbnailRect(first).center());
    ASSERT_EQ(chosenNames(), QStringList{nameAt(0)});
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->currentIndex().row(), 0) << "keys go on from the clicked photo";

    struct Step { int key; int current; };
    // The figures come from five thumbnails in a row: Right goes from 0 to 1, Down adds 5 and
    // gives 6, Left gives 5, End the last of the 12, 11. For Page Up and Page Down, -1 means the
    // row is not checked, as it depends on how much of the grid is visible.
    const Step steps[] = {
        {Qt::Key_Home, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 6}, {Qt::Key_Left, 5},
        {Qt::Key_End, 11}, {Qt::Key_PageUp, -1}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, -1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        key(step.key);
        if (step.current >= 0) {
            EXPECT_EQ(grid->currentIndex().row(), step.current);
        }
        EXPECT_EQ(chosenNames(), QStringList{nameAt(0)}) << "keys never tick";
    }
    EXPECT_GT(grid->currentIndex().row(), 0) << "Page Down moved on";
    key(Qt::Key_End);
    EXPECT_GT(grid->verticalScrollBar()->value(), 0) << "the current photo is scrolled into sight";
    EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));

    // The current photo is 11 after End, so Space adds it to the ticked photo 0 and the count goes
    // to 2; a second Space takes it away again.
    key(Qt::Key_Space);
    EXPECT_EQ(chosenNames(), (QStringList{nameAt(0), nameAt(11)}));
    EXPECT_EQ(lastCount(), 2) << "the count follows the ticks";
    key(Qt::Key_Space);
    EXPECT_EQ(chosenNames(), QStringList{nameAt(0)});
    EXPECT_EQ(lastCount(), 1);
}

TEST_F(PhotoPageKeysTest, ListKeysMoveTheCurrentRowAndOnlySpaceOrTheBoxTicksIt)
{
    openPage();
    page->tolistView();
    GRVCustomHeaderTableView *table = page->cameraRollView()->itemTableView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->isVisible(); }, 60000));
    auto shownName = [&](int row) {
        // Goes through the sort model, because a row on the screen need not be the same row in the
        // table's own data.
        return page->cameraRollView()->sortModel()->index(row, PhotoTableModel::Name).data().toString();
    };
    const int checkColumn = table->columnForIdentifier(GRVCustomHeaderTableView::kCheckColumn);
    const QRect box = GRVCustomHeaderTableView::checkBoxRect(table->visualRect(table->model()->index(0, checkColumn)));
    clickAt(table->viewport(), box.center());
    ASSERT_EQ(chosenNames(), QStringList{shownName(0)});
    // Without this the keys below would go to whichever widget had the focus before the click.
    table->setFocus();   // the box's press leaves the focus where it was

    for (const int k : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_Down}) {
        SCOPED_TRACE(QKeySequence(k).toString().toStdString());
        key(k);
        EXPECT_EQ(chosenNames(), QStringList{shownName(0)}) << "keys never tick";
    }
    // Home led to row 0 and the last Down to row 1, while the tick stayed on the row whose box was
    // clicked.
    EXPECT_EQ(table->currentIndex().row(), 1);
    key(Qt::Key_End);
    EXPECT_EQ(table->currentIndex().row(), 11);
    EXPECT_GT(table->verticalScrollBar()->value(), 0);

    key(Qt::Key_Space);
    EXPECT_EQ(chosenNames(), (QStringList{shownName(0), shownName(11)}));
    EXPECT_EQ(lastCount(), 2);
    key(Qt::Key_Space);
    EXPECT_EQ(chosenNames(), QStringList{shownName(0)});
    EXPECT_EQ(lastCount(), 1);
}

TEST_F(PhotoPageKeysTest, CtrlADeleteAndF5DoWhatTheirButtonsDo)
{
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "list" : "grid");
        openPage();
        if (list)
            page->tolistView();
        QWidget *focus = list ? static_cast<QWidget *>(page->cameraRollView()->itemTableView())
                              : page->cameraCollectionView()->collectionView();
        // Grid and list handle keys separately, so the loop gives the focus to each of them and
        // expects the same from both.
        focus->setFocus();
        key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(page->chosenRecords().size(), 12u);

        key(Qt::Key_Delete);
        EXPECT_TRUE(page->operation()->isShown(GRVAlertOperationViewController::Panel::Confirmation));
        EXPECT_TRUE(page->state().isBusy());
        page->cancelBtnOperation(page->operation());
        EXPECT_FALSE(page->state().isBusy());
        EXPECT_EQ(device->cameraCalls, 0) << "Delete asks first, as the trash button does";

        QSignalSpy reloaded(page.get(), &Page::reloaded);
        focus->setFocus();
        // F5 sent to the window by QTest never reaches a widget (the other keys do): it goes
        // to the focused view the way the application delivers it.
        QTest::keyClick(focus, Qt::Key_F5);
        EXPECT_TRUE(page->state().isBusy());
        ASSERT_TRUE(reloaded.wait(60000));
        // Drops the page before the next turn. openPage() builds the new page before it assigns
        // it, so the old one would otherwise still stand beside it over the same window.
        page.reset();
    }
}

// The widget of the page's window that has the keyboard focus.
QWidget *focusIn(const std::unique_ptr<Page> &page)
{
    // Asks the window for its focus widget instead of asking the application, so the answer does
    // not depend on the window being the active one. It can be null.
    return page->view()->window()->focusWidget();
}

// True when the focus is on something inside the dialog. The dialog's own view does not count as
// its descendant, and no focus at all gives false.
bool dialogHasFocus(GRVAlertOperationViewController *dialog, QWidget *focus)
{
    return focus && dialog->view()->isAncestorOf(focus);
}

TEST_F(PhotoPageKeysTest, AQuestionTakesTheKeysAndTheChoicesBehindItStay)
{
    using Panel = GRVAlertOperationViewController::Panel;
    openPage();
    GRVBlankDraggableCollectionView *grid = page->cameraCollectionView()->collectionView();
    clickAt(grid->viewport(), GRVPhotoImageView::thumbnailRect(grid->cellRect(grid->model()->index(0, 0))).center());
    ASSERT_EQ(chosenNames(), QStringList{nameAt(0)});
    ASSERT_TRUE(grid->hasFocus());
    GRVAlertOperationViewController *question = page->operation();

    struct Step
    {
        const char *name;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;   // after Delete asked
        bool deletes;
    };
    // In the round trip the focus goes No, Yes, No, then backwards to Yes and No, so the final
    // Space presses No. The step that does delete has to be last: it uses up the one ticked photo
    // the others rely on.
    const Step steps[] = {
        {"Esc answers No", {{Qt::Key_Escape, {}}}, false},
        {"Return answers No", {{Qt::Key_Return, {}}}, false},
        {"Enter answers No", {{Qt::Key_Enter, Qt::KeypadModifier}}, false},
        {"Tab and Shift+Tab go round",
         {{Qt::Key_Tab, {}},
          {Qt::Key_Tab, {}},
          {Qt::Key_Backtab, Qt::ShiftModifier},
          {Qt::Key_Backtab, Qt::ShiftModifier},
          {Qt::Key_Space, {}}},
         false},
        {"Tab goes to Yes, Space presses it", {{Qt::Key_Tab, {}}, {Qt::Key_Space, {}}}, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        key(Qt::Key_Delete);
        ASSERT_TRUE(question->isShown(Panel::Confirmation));
        EXPECT_TRUE(dialogHasFocus(question, focusIn(page))) << "the question takes the keys";
        EXPECT_EQ(focusIn(page) ? focusIn(page)->objectName() : QString(), QStringLiteral("cancelBtn")) << "on No";
        // Keys for the page behind it reach nothing there.
        for (const auto &[k, modifiers] : {std::pair<int, Qt::KeyboardModifiers>{Qt::Key_Space, {}},
                                           {Qt::Key_A, Qt::ControlModifier},
                                           {Qt::Key_Right, {}},
                                           {Qt::Key_Delete, {}},
                                           {Qt::Key_F5, {}}})
            key(k, modifiers);
        EXPECT_EQ(chosenNames(), QStringList{nameAt(0)}) << "the choices the question is about stay";
        EXPECT_TRUE(question->isShown(Panel::Confirmation));
        // Going back to the page by the mouse's way of giving focus does not either.
        grid->setFocus(Qt::MouseFocusReason);
        // While the question is open, focus given to the grid must come straight back to the
        // dialog. Otherwise a click behind it would let keys change the very choices the question
        // is about.
        EXPECT_TRUE(dialogHasFocus(question, focusIn(page)));

        QSignalSpy finished(page.get(), &Page::deleteFinished);
        for (const auto &[k, modifiers] : step.keys)
            key(k, modifiers);
        if (step.deletes) {
            // Sending a key also processes events, so the signal may have arrived already. wait()
            // alone would then look for a second one and time out.
            ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
            EXPECT_EQ(page->lastDeleteReport().count(PhotoDelete::Outcome::Deleted), 1);
            break;
        }
        EXPECT_FALSE(question->isShown(Panel::Confirmation));
        EXPECT_FALSE(page->state().isBusy());
        EXPECT_EQ(device->cameraCalls, 0) << "no delete";
        EXPECT_EQ(focusIn(page), grid) << "the keys go back to the grid, not to "
                                       << (focusIn(page) ? focusIn(page)->objectName().toStdString() : "none");
    }

    // The notice of a delete with nothing chosen: Return and Esc close it.
    GRVAlertOperationViewController *notice = page->operation1();
    // A refresh follows the delete and keeps the page busy. Keys sent before it ends could be
    // refused and make the checks below fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->state().isBusy(); }, 60000));
    key(Qt::Key_Return);   // the delete's report
    page->memuChangeSelectBtnCheckState(0);
    for (const int k : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(QKeySequence(k).toString().toStdString());
        ASSERT_TRUE(page->chosenRecords().empty());
        key(Qt::Key_Delete);
        ASSERT_TRUE(notice->isShown(Panel::Notice));
        EXPECT_TRUE(dialogHasFocus(notice, focusIn(page)));
        key(k);
        EXPECT_FALSE(notice->isShown(Panel::Notice));
        EXPECT_FALSE(page->state().isBusy());
    }
}

TEST_F(PhotoPageKeysTest, TheKeysWorkAfterADeleteAQuestionATabAndAPageSwitch)
{
    openPage();
    // One round of what the keys should do: Ctrl+A ticks what is shown, F5 refreshes, Delete asks
    // and Esc answers. It leaves the page idle with its photos ticked. An assertion that fails in
    // here leaves just this lambda, not the test.
    const auto keysWork = [&](const char *after) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->state().isBusy(); }, 60000));
        key(Qt::Key_A, Qt::ControlModifier);
        GRVBaseViewController *shown = page->shownPhotoController();
        ASSERT_TRUE(shown);
        EXPECT_EQ(page->chosenRecords().size(), shown->itemArray()->size()) << "Ctrl+A";
        QSignalSpy reloaded(page.get(), &Page::reloaded);
        key(Qt::Key_F5);   // a key sent to the window is followed by the events it led to
        EXPECT_TRUE(reloaded.count() > 0 || reloaded.wait(60000)) << "F5";
        // Ticks the photos once more, since Delete would show a notice and not the question if the
        // refresh had left nothing chosen.
        key(Qt::Key_A, Qt::ControlModifier);
        ASSERT_FALSE(page->chosenRecords().empty());
        key(Qt::Key_Delete);
        EXPECT_TRUE(page->operation()->isShown(GRVAlertOperationViewController::Panel::Confirmation)) << "Delete";
        key(Qt::Key_Escape);
        // The question's panel is gone once its slide ends.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->operation()->view()->isVisible(); }, 60000));
    };
    keysWork("the page opened");

    GRVBlankDraggableCollectionView *grid = page->cameraCollectionView()->collectionView();
    page->memuChangeSelectBtnCheckState(0);
    ASSERT_TRUE(page->chosenRecords().empty());
    clickAt(grid->viewport(), GRVPhotoImageView::thumbnailRect(grid->cellRect(grid->model()->index(0, 0))).center());
    ASSERT_EQ(page->chosenRecords().size(), 1u) << grid->isVisible() << " " << grid->model()->rowCount();
    QSignalSpy finished(page.get(), &Page::deleteFinished);
    QSignalSpy reloaded(page.get(), &Page::reloaded);
    // The question opens with the focus on No, so one Tab reaches Yes and Space presses it. This
    // way the whole delete is done by keys, as a user without a mouse would do it.
    key(Qt::Key_Delete);
    key(Qt::Key_Tab);   // to Yes
    key(Qt::Key_Space);
    ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
    ASSERT_TRUE(reloaded.count() > 0 || reloaded.wait(60000));
    key(Qt::Key_Return);   // the report
    keysWork("a delete");

    page->photoLibraryBtn();
    keysWork("a tab");

    page->view()->hide();   // the window shows another page, then this one again
    page->view()->show();
    // After hide and show the window has to be exposed again before keys sent to it can be
    // expected to arrive.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page->view()));
    keysWork("a page switch");

    page->tolistView();
    keysWork("the list");
}

// The shown preview window, waited for; null when none shows.
GRVPhotosPreviewWindowController *shownPreview()
{
    GRVPhotosPreviewWindowController *shown = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<GRVPhotosPreviewWindowController *>(w); p && p->isVisible())
                    shown = p;
            return shown != nullptr;
        },
        5000);
    return shown;
}

TEST_F(PhotoPageKeysTest, InAnOpenedAlbumDeleteAsksReturnPreviewsAndADoubleClickKeepsTheCheck)
{
    openPage(true);
    page->albumsBtn();
    GRVAlbumsMainViewController *albums = page->albumMainView();
    ASSERT_TRUE(albums);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !albums->isLoading() && albums->albumViewController(); }, 60000));
    GRVAlbumsViewController *tiles = albums->albumViewController();
    ASSERT_EQ(tiles->model()->rowCount(), 1);
    tiles->checkBtn(0, 1);
    // The second value is the click count: the first call is a single click on the tile, and this
    // one makes it a double click.
    tiles->checkBtn(0, 2);   // a double click opens the album
    ASSERT_EQ(page->curentView(), State::kAlbum);
    ASSERT_TRUE(albums->photoCollection());
    GRVBlankDraggableCollectionView *grid = albums->photoCollection()->collectionView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->isVisible(); }, 60000));
    // A copy of the list, whose entries are shared pointers, so the comparison with the preview's
    // photo is by identity and not by equal content.
    const GRVPhotoList photos = *albums->photoCollection()->itemArray();
    ASSERT_EQ(photos.size(), 4u);

    {
        SCOPED_TRACE("a double click previews and leaves the check as it was");
        const QRect second = grid->cellRect(grid->model()->index(1, 0));
        const QPoint at = grid->viewport()->mapTo(page->view(), GRVPhotoImageView::thumbnailRect(second).center());
        // Qt's test double click begins with an ordinary press and release, which by itself ticks
        // a photo. The empty choice checked below shows that the tick does not survive the rest of
        // the double click.
        QTest::mouseDClick(window_, Qt::LeftButton, {}, at);
        QPointer<GRVPhotosPreviewWindowController> preview = shownPreview();
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->curPhotoEntity(), photos[1]);
        EXPECT_TRUE(page->chosenRecords().empty());
        preview->close();
        // The QPointer turns null when the window is destroyed, so this waits for its deletion and
        // not just for its being hidden.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview; }, 5000)) << "closed and gone";
    }
    {
        SCOPED_TRACE("Return previews the current photo of the grid");
        grid->setFocus();
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        QPointer<GRVPhotosPreviewWindowController> preview = shownPreview();
        ASSERT_TRUE(preview);
        // Uses the grid's own current row for the comparison, so the check holds wherever the
        // double click before left the current photo.
        EXPECT_EQ(preview->curPhotoEntity(), photos[size_t(grid->currentIndex().row())]);
        EXPECT_TRUE(page->chosenRecords().empty());
        preview->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview; }, 5000)) << "closed and gone";
    }

    page->tolistView();
    ASSERT_TRUE(albums->camerRollView());
    GRVCustomHeaderTableView *table = albums->camerRollView()->itemTableView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->isVisible(); }, 60000));
    const int checkColumn = table->columnForIdentifier(GRVCustomHeaderTableView::kCheckColumn);
    clickAt(table->viewport(),
            GRVCustomHeaderTableView::checkBoxRect(table->visualRect(table->model()->index(0, checkColumn))).center());
    ASSERT_EQ(page->chosenRecords().size(), 1u);
    table->setFocus();
    {
        SCOPED_TRACE("Delete in the album's list asks, as its menu's Delete does");
        key(Qt::Key_Delete);
        EXPECT_TRUE(page->operation()->isShown(GRVAlertOperationViewController::Panel::Confirmation));
        key(Qt::Key_Escape);
        EXPECT_FALSE(page->operation()->isShown(GRVAlertOperationViewController::Panel::Confirmation));
        EXPECT_EQ(device->cameraCalls, 0);
    }
    {
        SCOPED_TRACE("Return previews the current row");
        ASSERT_EQ(focusIn(page), table) << "the keys go back to the list";
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QPointer<GRVPhotosPreviewWindowController> preview = shownPreview();
        ASSERT_TRUE(preview);
        // The table's row belongs to the sort model, so it is mapped back to the source row before
        // the record is looked up. Using the row directly would name the wrong photo whenever the
        // list is sorted differently.
        const auto shownRecord = albums->camerRollView()->model()->entityAt(
            albums->camerRollView()
                ->sortModel()
                ->mapToSource(albums->camerRollView()->sortModel()->index(table->currentIndex().row(), 0))
                .row());
        EXPECT_EQ(preview->curPhotoEntity(), shownRecord);
        EXPECT_EQ(page->chosenRecords().size(), 1u) << "keys never tick";
        preview->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview; }, 5000)) << "closed and gone";
    }
}

// The buttons under root that show a picture and no words, by name, with the tip each shows.
QMap<QString, QString> iconButtonTips(QWidget *root)
{
    QMap<QString, QString> tips;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // Qt's own table corner never shows: the lists have no row header.
        if (!button->text().isEmpty() || qobject_cast<GRVGeneralButton *>(button) || button->inherits("QTableCornerButton"))
            continue;
        if (auto *titled = qobject_cast<GRVStateImageButton *>(button); titled && !titled->titleStr().isEmpty())
            continue;
        tips.insert(button->objectName().isEmpty() ? QString::fromLatin1(button->metaObject()->className())
                                                   : button->objectName(),
                    button->toolTip());
    }
    return tips;
}

TEST_F(PhotoClassPageTest, EveryIconButtonSaysWhatItDoes)
{
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    auto page = makePage();
    // Switches to the list before the buttons are collected, so the page holds both ways of
    // showing photos when the tips are read.
    page->tolistView();
    const QMap<QString, QString> tips = iconButtonTips(page->view());
    // Makes sure the search found the buttons that matter. With an empty map the loop below would
    // pass without having checked anything.
    for (const char *name : {"backBtn", "relodDataBtn", "removeBtn", "listBtn", "collectionBtn", "selectedAll"})
        EXPECT_TRUE(tips.contains(QLatin1String(name))) << name;
    for (auto it = tips.begin(); it != tips.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_FALSE(it.value().isEmpty());
        EXPECT_FALSE(it.value().startsWith(QStringLiteral("Tip_"))) << "an English text, not its key";
    }
    EXPECT_EQ(tips.value(QStringLiteral("relodDataBtn")), QStringLiteral("Refresh (F5)"));
    EXPECT_EQ(tips.value(QStringLiteral("removeBtn")), QStringLiteral("Delete the selected photos (Delete)"));

    // Never shown: the buttons and their tips are there once the window has been constructed.
    // Their number is checked as well, so a new picture button in the preview has to be counted in
    // here.
    GRVPhotosPreviewWindowController preview(GRVPhotoSource{}, *page->information()->camerarollArray(),
                                             page->information()->camerarollArray()->front());
    const QMap<QString, QString> previewTips = iconButtonTips(&preview);
    EXPECT_EQ(previewTips.size(), 7);
    for (auto it = previewTips.begin(); it != previewTips.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_FALSE(it.value().isEmpty());
        EXPECT_FALSE(it.value().startsWith(QStringLiteral("Tip_")));
    }
}

} // namespace
