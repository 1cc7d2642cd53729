// The photo-junk page against the simulated device with a generated library carrying every
// kind of junk: scan, choose, confirm, clean, then the library read again through the photo model.
#include "FakeJunkWindow.h"
#include "JunkDeviceFixture.h"

#include "GRVAbstractScanClean.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVEditedPhotoCollectionViewController.h"
#include "GRVIPod.h"
#include "GRVInformation.h"
#include "GRVJunkItemsModel.h"
#include "GRVPhotoJunksCleanViewController.h"
#include "GRVSession.h"
#include "MyHelper.h"
#include "StringTable.h"

#include <PhotoLibraryGenerator.h>

#include <QLabel>
#include <QSignalSpy>

namespace {

class JunkPageDeviceTest : public JunkDeviceFixture {
protected:
    void SetUp() override
    {
        JunkDeviceFixture::SetUp();
        ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
        photolibgen::PhotoLibraryOptions o;
        o.mediaDir = media();
        o.iosVersion = "9.3";
        o.assets = 120;
        o.seed = 23;
        o.useFfmpeg = false;
        o.junk = true;
        QString error;
        manifest = photolibgen::PhotoLibraryGenerator::generate(o, &error);
        ASSERT_TRUE(manifest) << error.toStdString();
        ipod = makeIPod(QStringLiteral("9.3"));
        GRVJunkRunController::Options options;
        options.restMs = 0;
        options.statisticsCenter = &center;
        page = std::make_unique<GRVPhotoJunksCleanViewController>(
            std::make_shared<GRVDeviceJunkEngine>(junkDevice("9.3")), &window, options);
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
    EXPECT_EQ(window.cleanState, 3);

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
    auto *trash = page->photoTrashModel();
    ASSERT_GE(trash->rowCount(), 2);
    trash->setData(trash->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    const QString keptTrashed = c.getPhotoTrashScan()->photoItems().front()->allPath();
    ASSERT_EQ(trash->nameAt(0), QFileInfo(keptTrashed).fileName());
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
    for (const QString &t : manifest->trashedPhotos)
        if (t != keptTrashed)
            EXPECT_FALSE(files.contains(t)) << t.toStdString();
    for (const QString &f : manifest->cacheFiles)
        EXPECT_FALSE(files.contains(f)) << f.toStdString();
}

TEST_F(JunkPageDeviceTest, UnplugMidScanLeavesAUsablePage)
{
    QObject::connect(&page->controller(), &GRVJunkRunController::ringStarted, &page->controller(), [this](int category) {
        if (category == int(GRVJunkCategory::Trash))
            faulty->unplug();
    });
    ASSERT_TRUE(scan());
    GRVJunkRunController &c = page->controller();
    EXPECT_NE(c.pageState(), 1);
    EXPECT_TRUE(c.actionEnabled() || c.getCheckSize() == 0);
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
    EXPECT_EQ(report->bytesFreed, 0);
    expectSameFiles(deviceFiles(), before);
    EXPECT_EQ(page->controller().pageState(), 2);
    EXPECT_TRUE(window.sign.isEnabled());
}

} // namespace
