#include "PagesTestSupport.h"

#include <GRVAlbumsMainViewController.h>
#include <GRVCameraRollViewController.h>
#include <GRVMainWindowBar.h>
#include <GRVPhotoClassViewController.h>
#include <GRVPhotoCollectionViewController.h>
#include <GRVPhotoSplitView.h>
#include <GRVSelectedAllBtn.h>
#include <GRVSignOutButton.h>
#include <GRVToolBarButton.h>
#include <StringTable.h>

#include <QSignalSpy>
#include <QSplitterHandle>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace pagestest;
using State = PhotoPageState;
using Page = GRVPhotoClassViewController;

namespace {

// The main window as the page sees it: its bar as state, the page states and the busy flag.
class FakeWindow : public GRVMainWindowDelegate
{
public:
    GRVBarButton sign;
    GRVBarPopUp popUp;
    GRVBarLabel headTo, selectLabel, trashLabel;
    GRVBarToggle quickListBtn;
    int toMacState = 0;
    bool busy = false;
    std::vector<bool> quickListHidden;
    QStringList calls;

    GRVBarButton *signBtn() override { return &sign; }
    GRVBarPopUp *getPopUpButton() override { return &popUp; }
    GRVBarLabel *getPupoBtnHeadTo() override { return &headTo; }
    GRVBarLabel *getSelectPhotoLabel() override { return &selectLabel; }
    GRVBarToggle *getQuickListBtn() override { return &quickListBtn; }
    GRVBarLabel *trashTotalSizeTextField() override { return &trashLabel; }
    void setHiddenQuickList(bool hidden) override { quickListHidden.push_back(hidden); }
    int toMacPageState() const override { return toMacState; }
    void setToMacPageState(int state) override { toMacState = state; }
    int importPageState() const override { return 0; }
    void setImportPageState(int) override {}
    int convertPageState() const override { return 0; }
    void setConvertPageState(int) override {}
    int cleanPageState() const override { return 0; }
    void setCleanPageState(int) override {}
    bool isCanTagAllBtn() const override { return busy; }
    void setIsCanTagAllBtn(bool value) override { busy = value; }
    int swicthView() const override { return 0; }
    void loadDeviceSize() override { calls << QStringLiteral("loadDeviceSize"); }
    void addMenuItemToPopUpBtn(int mode) override { calls << QStringLiteral("addMenuItemToPopUpBtn %1").arg(mode); }
    void importBackMain() override { calls << QStringLiteral("importBackMain"); }
    void importJumpView(bool) override {}
};

int deviceCounter = 0;

class PhotoClassPageTest : public testing::Test
{
protected:
    std::shared_ptr<FakeDeviceFiles> files = std::make_shared<FakeDeviceFiles>();
    FakeWindow window;
    QList<std::shared_ptr<GRVPhotoFileExport>> categorised, flat;

    void SetUp() override { files->serveAnyPath = true; }

    std::shared_ptr<GRVInformation> library(bool quickList = false)
    {
        GRVPhotoSource source;
        source.uniqueKey = QStringLiteral("photo-page-%1").arg(++deviceCounter);
        source.productVersion = QStringLiteral("9.3.5");
        source.files = files;
        auto info = std::make_shared<GRVInformation>(source);
        info->setCamerarollArray(makeRecords(12));
        info->setPhotolibraryArray(makeRecords(5, 2));
        info->setMyAlbumsArray(std::make_shared<const GRVPhotoList>());
        info->setIsQuickList(quickList);
        return info;
    }

    std::unique_ptr<Page> makePage(bool quickList = false)
    {
        auto page = std::make_unique<Page>(nullptr, library(quickList), &window);
        page->setRunner({[this](const auto &run) { categorised << run; }, [this](const auto &run) { flat << run; }});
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
    EXPECT_FALSE(page->libCollectionView());
    EXPECT_TRUE(window.calls.contains(QStringLiteral("addMenuItemToPopUpBtn 0")));

    page->photoLibraryBtn();
    EXPECT_EQ(page->curentView(), State::kPhotoLibrary);
    ASSERT_TRUE(page->libCollectionView());
    EXPECT_TRUE(page->libCollectionView()->isVisible());
    EXPECT_FALSE(page->cameraCollectionView()->isVisible());
    EXPECT_TRUE(page->libraryBtn()->isDown());
    EXPECT_FALSE(page->cameraBtn()->isDown());

    page->tolistView();
    ASSERT_TRUE(page->libRollView());
    EXPECT_TRUE(page->libRollView()->isVisible());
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
    EXPECT_TRUE(page->cameraRollView() && page->cameraRollView()->isVisible()) << "list mode is kept";
}

TEST_F(PhotoClassPageTest, TabWhileBusyPopsBackUp)
{
    auto page = makePage();
    page->deleted();   // nothing chosen: the notice keeps the page busy until OK
    ASSERT_TRUE(page->state().isBusy());
    EXPECT_TRUE(window.busy);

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

        page->hiddenQuickListVeiw(0);
        EXPECT_EQ(page->dividerPosition(), 490);
        EXPECT_FALSE(page->information()->isQuickList());
    }
}

TEST_F(PhotoClassPageTest, ExportWithNothingChosenShowsTheNoticeAndStartsNothing)
{
    auto page = makePage();
    page->exportToMac();
    EXPECT_TRUE(categorised.isEmpty());
    EXPECT_TRUE(page->operation()->isShown(GRVAlertOperationViewController::Panel::Notice));
    EXPECT_EQ(window.toMacState, 0);
}

TEST_F(PhotoClassPageTest, ExportRunsTheChosenPhotosAndBackRestoresThePage)
{
    auto page = makePage();
    page->information()->setCurrentExportPath(QStringLiteral("/tmp/corvo-export-target"));
    page->memuChangeSelectBtnCheckState(1);
    EXPECT_EQ(page->chosenRecords().size(), 12u);
    page->exportToMac();
    ASSERT_EQ(categorised.size(), 1);
    EXPECT_EQ(page->progress(), categorised.front());
    EXPECT_EQ(window.toMacState, GRVPageState::Running);
    EXPECT_EQ(window.sign.titleStr(), StringTable::localizedString(QStringLiteral("MainButton_Stop")));
    EXPECT_FALSE(window.popUp.isEnabled());
    EXPECT_TRUE(window.popUp.isHidden());
    ASSERT_TRUE(page->progressController());
    EXPECT_TRUE(page->progressController()->isVisible());
    EXPECT_FALSE(page->swithView()->isVisible());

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
    page->toMac(QStringLiteral("/tmp/corvo-drop"), {});
    EXPECT_TRUE(flat.isEmpty());
    page->toMac(QStringLiteral("/tmp/corvo-drop"), *makeRecords(2));
    ASSERT_EQ(flat.size(), 1);
    EXPECT_EQ(window.toMacState, GRVPageState::Running);
    EXPECT_FALSE(window.headTo.isHidden());
}

TEST_F(PhotoClassPageTest, RefreshRebuildsOnTheGuiThreadAndClearsBusy)
{
    auto page = makePage();
    page->tolistView();
    QSignalSpy reloaded(page.get(), &Page::reloaded);
    page->relodData();
    EXPECT_TRUE(page->state().isBusy());
    EXPECT_TRUE(page->loadingView()->isVisible());
    page->relodData();   // refused while the first runs
    ASSERT_TRUE(reloaded.wait(10000));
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
    page->retLoadNewDataiPod(nullptr, GRVPhotoLoadResult{});
    EXPECT_EQ(page->curentView(), State::kPhotoLibrary);
    EXPECT_TRUE(page->state().isListView());
    EXPECT_FALSE(page->state().isBusy());
    EXPECT_TRUE(page->libRollView());
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(reloaded.count(), 0) << "the refresh of the previous device is dropped";
}

TEST_F(PhotoClassPageTest, TeardownDetachesTheDialogsAndStopsTheExport)
{
    auto page = makePage();
    page->memuChangeSelectBtnCheckState(1);
    page->exportToMac();
    ASSERT_EQ(categorised.size(), 1);
    page->teardown();
    EXPECT_TRUE(categorised.front()->threadBreak());
    EXPECT_TRUE(categorised.front()->isCloseView());
    EXPECT_EQ(page->operation()->delegate(), nullptr);
}

} // namespace
