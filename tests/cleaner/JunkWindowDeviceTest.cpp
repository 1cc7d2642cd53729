// Photo Junk in the real main window over the simulated demo device, set up as the demo runs it
// (its photo-sync service opens the photo library whenever the host reads it): Scan finds the
// edited and the trashed photos, Clean removes the ticked ones.
#include "../support/WindowDeviceFixture.h"

#include "TreeSnapshot.h"
#include <AtcServiceHost.h>
#include <GRVAbstractScanClean.h>
#include <GRVJunkRunController.h>
#include <GRVOperationDialog.h>
#include <GRVPageFactory.h>
#include <GRVPhotoClassViewController.h>
#include <GRVPhotoJunksCleanViewController.h>
#include <GRVRunOperationDialog.h>
#include <PhotoLibraryGenerator.h>
#include <SimulatedDevice.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Mode = GRVMainWindowController::WindowMode;
constexpr int kWaitMs = 120000;

class JunkWindowDeviceTest : public WindowDeviceFixture
{
protected:
    void SetUp() override
    {
        WindowDeviceFixture::SetUp();
        GRVRunOperationDialog::install();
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

}   // namespace
