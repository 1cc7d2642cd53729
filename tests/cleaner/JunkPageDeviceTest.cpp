// The photo-junk page against the simulated device with a generated library carrying every
// kind of junk: scan, choose, confirm, clean, then the library read again through the photo model.
#include "FakeJunkWindow.h"
#include "JunkDeviceFixture.h"
#include "PhoneLibrary.h"

#include "GRVAbstractScanClean.h"
#include "GRVCameraRollViewController.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVEditedPhotoCollectionViewController.h"
#include "GRVEditerPhotoScan.h"
#include "GRVIPod.h"
#include "GRVInformation.h"
#include "GRVJunkItemsModel.h"
#include "GRVPhotoJunksCleanViewController.h"
#include "GRVPhotoTrashScan.h"
#include "GRVRunNotices.h"
#include "GRVScanType.h"
#include "GRVSession.h"
#include "MyHelper.h"
#include "PhotoTableModel.h"
#include "SeenOnScreen.h"
#include "StringTable.h"

#include <PhotoLibraryGenerator.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

class JunkPageDeviceTest : public JunkDeviceFixture {
protected:
    void SetUp() override
    {
        JunkDeviceFixture::SetUp();
        ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
        manifest = generateLibrary(23);
        ASSERT_TRUE(manifest);
        ipod = makeIPod(QStringLiteral("9.3"));
        GRVJunkRunController::Options options;
        options.restMs = 0;
        options.statisticsCenter = &center;
        page = std::make_unique<GRVPhotoJunksCleanViewController>(
            std::make_shared<GRVDeviceJunkEngine>(junkDevice("9.3")), &window, options);
        page->setPhotoSource(GRVInformation::photoSourceOf(ipod));
    }
    void TearDown() override
    {
        page.reset();
        ipod.reset();
        JunkDeviceFixture::TearDown();
    }
    std::shared_ptr<GRVInformation> model()
    {
        auto info = GRVInformation::initWith(ipod, host.filePath("config"));
        const auto loaded = info->loadphotoData();
        EXPECT_TRUE(loaded.ok()) << loaded.message.toStdString();
        return info;
    }
    bool scan()
    {
        QSignalSpy done(&page->controller(), &GRVJunkRunController::scanFinished);
        page->scanPhotoTrash();
        return done.wait(60000);
    }
    // Stop, and "Yes" to the question, as the scan of the trashed photos starts.
    void stopWhenTheTrashScanStarts()
    {
        QObject::connect(&page->controller(), &GRVJunkRunController::ringStarted, page.get(), [this](int category) {
            if (category != int(GRVJunkCategory::Trash))
                return;
            page->stopScanPhotoTrash();
            page->cleanBtnOperation();   // "Yes": stop
        });
    }
    std::optional<GRVJunkCleanReport> clean()
    {
        QSignalSpy cleaned(&page->controller(), &GRVJunkRunController::cleanFinished);
        page->cleanPhotoTrash();
        page->cleanBtnOperation();
        if (!cleaned.wait(60000))
            return std::nullopt;
        return cleaned.at(0).at(0).value<GRVJunkCleanReport>();
    }

    std::optional<photolibgen::PhotoLibraryManifest> manifest;
    std::shared_ptr<GRVIPod> ipod;
    FakeWindow window;
    std::unique_ptr<GRVPhotoJunksCleanViewController> page;
};

TEST_F(JunkPageDeviceTest, ScanChooseCleanAndReload)
{
    const QStringList rollBefore = pathsOf(model()->camerarollArray());
    ASSERT_TRUE(scan());
    GRVJunkRunController &c = page->controller();
    for (int i = 0; i < kJunkCategoryCount; ++i)
        EXPECT_GT(c.categorySize(GRVJunkCategory(i)), 0) << "category " << i;
    EXPECT_EQ(window.cleanState, GRVPageState::Listed);

    // The user's choices: one edited photo removed whole, one trashed photo kept, caches as found.
    page->enteredFilterDetails();
    ASSERT_NE(page->filterController(), nullptr);
    GRVPhotoEntityPtr whole;
    for (const auto &p : c.getFilterPhotoScan()->photoItems())
        if (!whole && p->oriCheckState() == 1)
            whole = p;
    ASSERT_TRUE(whole);
    page->filterController()->setVersionState(whole->mark(), false, 1);
    page->enteredPhotoTrashDetails();
    GRVCameraRollViewController *trash = page->photoTrashList();
    ASSERT_NE(trash, nullptr);
    ASSERT_GE(trash->model()->rowCount(), 2);
    trash->checkBoxClicked(0);   // the first trashed photo is kept
    const QString keptTrashed = c.getPhotoTrashScan()->photoItems().front()->allPath();
    ASSERT_EQ(trash->model()->data(trash->model()->index(0, PhotoTableModel::Name), Qt::DisplayRole).toString(),
              QFileInfo(keptTrashed).fileName());
    const GRVJunkCleanPlan plan = c.cleanPlan();
    EXPECT_EQ(plan.wholeEdited, 1);
    EXPECT_EQ(plan.trashedPhotos, int(manifest->trashedPhotos.size()) - 1);

    const auto report = clean();
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->photoCleanSucceeded) << report->photoCleanError.toStdString();
    EXPECT_GT(report->bytesFreed, 0);
    const auto *prompt = page->view()->findChild<QLabel *>(QStringLiteral("_completePromptTextField"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->text().contains(MyHelper::getFileSizeString(report->bytesFreed, 1)));
    EXPECT_EQ(window.deviceSizeLoads, 1);

    // The whole-removed photo left the library; every other photo is still there.
    QStringList expected = rollBefore;
    expected.removeAll(whole->originalFilePath());
    EXPECT_EQ(pathsOf(model()->camerarollArray()), expected);
    const auto files = deviceFiles();
    EXPECT_TRUE(files.contains(keptTrashed));
    for (const QString &t : manifest->trashedPhotos) {
        if (t != keptTrashed) {
            EXPECT_FALSE(files.contains(t)) << t.toStdString();
        }
    }
    for (const QString &f : manifest->cacheFiles)
        EXPECT_FALSE(files.contains(f)) << f.toStdString();
}

// Stop confirmed while the trashed photos are scanned: the edited photos found before are
// offered, and their clean cleans them (the scan's stop is not the clean's).
TEST_F(JunkPageDeviceTest, ACleanAfterAStoppedScanCleansWhatWasFound)
{
    stopWhenTheTrashScanStarts();
    const QStringList rollBefore = pathsOf(model()->camerarollArray());
    ASSERT_TRUE(scan());
    GRVJunkRunController &c = page->controller();
    ASSERT_EQ(c.pageState(), GRVPageState::Listed);
    ASSERT_GT(c.categorySize(GRVJunkCategory::Edited), 0);
    EXPECT_EQ(c.categorySize(GRVJunkCategory::Cache), 0);
    const GRVPhotoList photos = c.getFilterPhotoScan()->photoItems();

    const auto report = clean();
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->photoCleanSucceeded) << report->photoCleanError.toStdString();
    EXPECT_GT(report->itemsCleaned, 0);
    EXPECT_GT(report->bytesFreed, 0);
    // Every edited photo with a full rendering now is that rendering; the library lists them all.
    const auto files = deviceFiles();
    for (const auto &p : photos) {
        if (p->oriCheckState() == 1) {
            EXPECT_FALSE(files.contains(p->editerFilePath())) << p->editerFilePath().toStdString();
        }
    }
    EXPECT_EQ(pathsOf(model()->camerarollArray()), rollBefore);
}

// A stop confirmed while the trashed photos are scanned: that category and the caches, never
// scanned to the end, say so, before the clean and while it runs; neither says "Nothing to clean".
TEST_F(JunkPageDeviceTest, CategoriesAStoppedScanNeverReachedSayTheyWereNotScanned)
{
    stopWhenTheTrashScanStarts();
    ASSERT_TRUE(scan());
    ASSERT_GT(page->controller().categorySize(GRVJunkCategory::Edited), 0);
    const QString notScanned = StringTable::localizedString(QStringLiteral("Clean_View_Not_Scanned"));
    ASSERT_NE(notScanned, QStringLiteral("Clean_View_Not_Scanned"));
    const auto shown = [this](GRVJunkCategory category) { return page->sizeLabel(int(category))->text(); };
    EXPECT_EQ(shown(GRVJunkCategory::Trash), notScanned);
    EXPECT_EQ(shown(GRVJunkCategory::Cache), notScanned);

    QStringList whileCleaning;
    QObject::connect(&page->controller(), &GRVJunkRunController::cleanStarted, page.get(), [&] {
        whileCleaning = {shown(GRVJunkCategory::Trash), shown(GRVJunkCategory::Cache)};
    });
    ASSERT_TRUE(clean());
    EXPECT_EQ(whileCleaning, (QStringList{notScanned, notScanned}));
}

// The trashed photos are deleted for good: their detail view is the photo list in its
// photo-junk mode, each photo with its thumbnail and its date, and its check boxes keep the
// category's figure.
TEST_F(JunkPageDeviceTest, TrashedPhotosAreShownWithThumbnailsAndDates)
{
    ASSERT_TRUE(scan());
    GRVJunkRunController &c = page->controller();
    page->enteredPhotoTrashDetails();
    EXPECT_EQ(page->content(), GRVPhotoJunksCleanViewController::Content::TrashDetail);
    GRVCameraRollViewController *list = page->photoTrashList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isPhotoJunks());
    PhotoTableModel *rows = list->model();
    ASSERT_NE(rows, nullptr);
    const GRVPhotoList &trashed = c.getPhotoTrashScan()->photoItems();
    ASSERT_EQ(rows->rowCount(), int(manifest->trashedPhotos.size()));
    for (int row = 0; row < rows->rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows->data(rows->index(row, PhotoTableModel::Time), Qt::DisplayRole).toString(),
                  MyHelper::dateToString(trashed[size_t(row)]->photoDateData()));
        EXPECT_FALSE(rows->data(rows->index(row, PhotoTableModel::Time), Qt::DisplayRole).toString().isEmpty());
    }
    rows->requestThumbnail(0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !rows->data(rows->index(0, PhotoTableModel::Image), Qt::DecorationRole).isNull(); }, 60000));

    const qint64 all = c.checkedSize(GRVJunkCategory::Trash);
    ASSERT_GT(all, 0);
    list->checkBoxClicked(0);
    EXPECT_EQ(c.checkedSize(GRVJunkCategory::Trash), all - trashed.front()->originalFileSize());
    EXPECT_EQ(c.cleanPlan().trashedPhotos, int(trashed.size()) - 1);
}

// The photo library cannot be copied steadily: the phone writes to it during every copy, or a
// file of it cannot be read. The photo categories say why on the page, in words.
struct Unsteady
{
    const char *name;
    bool phoneKeepsWriting;   // else the database cannot be copied at all
    const char *why;   // the text id of the reason
};

void PrintTo(const Unsteady &row, std::ostream *os)
{
    *os << row.name;
}

class JunkPageUnsteadyLibrary : public JunkPageDeviceTest, public ::testing::WithParamInterface<Unsteady>
{ };

TEST_P(JunkPageUnsteadyLibrary, ThePhotoCategoriesSayWhyTheyWereNotScanned)
{
    if (GetParam().phoneKeepsWriting)
        faulty->whenDone(QStringLiteral("download"), QStringLiteral("PhotoData/Photos.sqlite"),
                         [this] { PhoneLibrary(media()).makeAlbum(); });
    else
        faulty->refuse(QStringLiteral("download"), QStringLiteral("PhotoData/Photos.sqlite"));
    ASSERT_TRUE(scan());
    const QString why = StringTable::localizedString(QLatin1String(GetParam().why));
    ASSERT_NE(why, QLatin1String(GetParam().why));
    const QString expected = StringTable::localizedString(QStringLiteral("Clean_View_Not_Scanned_Why")).arg(why);
    for (const GRVJunkCategory category : {GRVJunkCategory::Edited, GRVJunkCategory::Trash}) {
        EXPECT_FALSE(page->controller().categoryScanned(category));
        EXPECT_EQ(page->sizeLabel(int(category))->text(), expected);
    }
    EXPECT_TRUE(page->controller().categoryScanned(GRVJunkCategory::Cache));
}

INSTANTIATE_TEST_SUITE_P(Library, JunkPageUnsteadyLibrary,
                         ::testing::Values(Unsteady{"KeepsChanging", true, "Junk_Why_Library_Changing"},
                                           Unsteady{"CannotBeCopied", false, "Junk_Why_Library_Unreadable"}),
                         [](const ::testing::TestParamInfo<Unsteady> &info) { return std::string(info.param.name); });

// An earlier clean was cut short after it moved the log and the index aside, and the device
// stayed: the next clean's own first step undoes it, and the user reads what it found and did
// on the page, as after a connect, above what the clean itself did.
TEST_F(JunkPageDeviceTest, ACleanTellsWhatItDidWithAnEarlierCleanCutShort)
{
    ASSERT_TRUE(scan());
    {
        const GRVJunkDevice device = junkDevice(QStringLiteral("9.3"));
        const GRVScanControlPtr control = GRVScanControl::create();
        GRVEditerPhotoScan edited(device, GRVScanTypeEditerPhoto, control, &center);
        edited.startScanWithPathArray();
        GRVPhotoTrashScan trash(device, control, &center);
        trash.startScanWithPathArray();
        faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite-shm"));
        const GRVCleanResultPtr cut = edited.cleanPhoto(trash.photoItems(), edited.photoItems(), true, true);
        ASSERT_TRUE(cut->interrupted) << cut->error.toStdString();
        faulty->plugBackIn();
    }
    const auto report = clean();
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->photoCleanSucceeded) << report->photoCleanError.toStdString();
    ASSERT_FALSE(report->earlierClean.isEmpty());
    const auto *prompt = page->view()->findChild<QLabel *>(QStringLiteral("_completePromptTextField"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->text().contains(report->earlierClean)) << prompt->text().toStdString();
}

// The clean ended, its result on the page, and the page goes with its device before the user
// went back from it: the result is told on the device's next page; once read, never again.
TEST_F(JunkPageDeviceTest, AResultNotYetReadWhenThePageGoesIsLeftForTheNextPage)
{
    const QString key = GRVInformation::photoSourceOf(ipod).uniqueKey;
    ASSERT_FALSE(key.isEmpty());
    (void)GRVRunNotices::singleton().take(key);
    ASSERT_TRUE(scan());
    const auto report = clean();
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->photoCleanSucceeded) << report->photoCleanError.toStdString();
    page->teardown();
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(key);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().text.contains(MyHelper::getFileSizeString(report->bytesFreed, 1)))
        << notices.front().text.toStdString();
}

TEST_F(JunkPageDeviceTest, AResultReadBeforeThePageGoesIsNotToldAgain)
{
    const QString key = GRVInformation::photoSourceOf(ipod).uniqueKey;
    (void)GRVRunNotices::singleton().take(key);
    ASSERT_TRUE(scan());
    ASSERT_TRUE(clean());
    page->controller().backView();
    page->teardown();
    EXPECT_FALSE(GRVRunNotices::singleton().has(key));
}

// Whether a clean's result was read on the screen before its page went with its device.
struct ResultOnScreen
{
    const char *name;
    bool shownWhileCleaning;
    int msThen;
    bool shownAfter;   // long enough to read it
    bool told;   // on the device's next page
};

void PrintTo(const ResultOnScreen &row, std::ostream *os)
{
    *os << row.name;
}

class JunkPageResultSeen : public JunkPageDeviceTest, public ::testing::WithParamInterface<ResultOnScreen>
{ };

constexpr int kRead = SeenOnScreen::kReadMs + 300;

// A result the user saw on the page (on the screen long enough to read it, when the clean ended
// or later, before the page went with its device) is not told again on the next page; one never
// on the screen, or only for a moment, is.
TEST_P(JunkPageResultSeen, OnlyAResultNotReadOnTheScreenIsToldOnTheNextPage)
{
    const QString key = GRVInformation::photoSourceOf(ipod).uniqueKey;
    ASSERT_FALSE(key.isEmpty());
    (void)GRVRunNotices::singleton().take(key);
    page->view()->resize(795, 572);
    page->view()->setVisible(GetParam().shownWhileCleaning);
    ASSERT_TRUE(scan());
    ASSERT_TRUE(clean());
    QTest::qWait(GetParam().msThen);
    page->view()->setVisible(GetParam().shownAfter);
    if (GetParam().shownAfter)
        QTest::qWait(kRead);
    page->view()->hide();   // the device went: its page goes
    page->teardown();
    EXPECT_EQ(GRVRunNotices::singleton().has(key), GetParam().told);
    (void)GRVRunNotices::singleton().take(key);
}

INSTANTIATE_TEST_SUITE_P(Page, JunkPageResultSeen,
                         ::testing::Values(ResultOnScreen{"OnTheScreenWhenTheCleanEnded", true, kRead, false, false},
                                           ResultOnScreen{"OnTheScreenAMomentOnly", true, 200, false, true},
                                           ResultOnScreen{"ShownAfterAnotherPage", false, 200, true, false},
                                           ResultOnScreen{"NeverOnTheScreen", false, 200, false, true}),
                         [](const ::testing::TestParamInfo<ResultOnScreen> &info) { return std::string(info.param.name); });

TEST_F(JunkPageDeviceTest, UnplugMidScanLeavesAUsablePage)
{
    QObject::connect(&page->controller(), &GRVJunkRunController::ringStarted, &page->controller(), [this](int category) {
        if (category == int(GRVJunkCategory::Trash))
            faulty->unplug();
    });
    ASSERT_TRUE(scan());
    GRVJunkRunController &c = page->controller();
    EXPECT_NE(c.pageState(), GRVPageState::Running);
    // Clean on what was found, or (nothing ticked, or the device gone) Back to Scan.
    EXPECT_TRUE(c.actionEnabled() || c.getCheckSize() == 0 || c.canGoBack());
    EXPECT_FALSE(c.categoryScanned(GRVJunkCategory::Cache) && c.categorySize(GRVJunkCategory::Cache) > 0);
}

TEST_F(JunkPageDeviceTest, UnplugMidCleanLeavesTheLibraryUntouched)
{
    ASSERT_TRUE(scan());
    const auto before = deviceFiles();
    QObject::connect(&page->controller(), &GRVJunkRunController::cleanStarted, &page->controller(), [this] { faulty->unplug(); });
    const auto report = clean();
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->succeeded());
    EXPECT_TRUE(report->photoLibraryUnchanged);   // nothing was written: checked, so said
    EXPECT_FALSE(report->photoCleanInterrupted);
    EXPECT_EQ(report->bytesFreed, 0);
    expectSameFiles(deviceFiles(), before);
    EXPECT_EQ(page->controller().pageState(), GRVPageState::Finished);
    EXPECT_TRUE(window.sign.isEnabled());
}

} // namespace
