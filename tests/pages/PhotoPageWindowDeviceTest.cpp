// The photo page in the real main window over the simulated demo device, as a user drives it:
// export, an unplug during an export, and a delete; checked on the page, the run's results
// and the device's and the computer's files.
#include "../PhotoTransModel/NotificationRecorder.h"
#include "../PhotoTransModel/TreeSnapshot.h"
#include "../support/WindowDeviceFixture.h"
#include "ConvertWindowSupport.h"

#include <AtcServiceHost.h>
#include <CameraDeviceBrowser.h>
#include <DeviceControls.h>
#include <DeviceSimFixture.h>
#include <DiskCameraPortOnly.h>
#include <AlbumTileModel.h>
#include <GRVAlbumsMainViewController.h>
#include <GRVAlbumsViewController.h>
#include <GRVAlertOperationViewController.h>
#include <GRVExpressBackupViewController.h>
#include <GRVMainWindow.h>
#include <GRVMainWindowController.h>
#include <GRVPageFactory.h>
#include <GRVPhotoClassViewController.h>
#include <GRVPhotoCollectionViewController.h>
#include <GRVProgressViewController.h>
#include <NotificationCenter.h>
#include <PhotoLibraryGenerator.h>
#include <SimulatedDevice.h>
#include <StringTable.h>
#include <UserDefaults.h>

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QProcess>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Mode = GRVMainWindowController::WindowMode;
using Panel = GRVAlertOperationViewController::Panel;

class PhotoPageWindowDeviceTest : public WindowDeviceFixture
{
protected:
    void SetUp() override
    {
        WindowDeviceFixture::SetUp();
        ASSERT_TRUE(exportRoot.isValid());
        GRVPageFactory::shared().setPhotoPageMaker(&GRVPhotoClassViewController::make);
        // The device's photo services, as the demo has them (they keep its library in line
        // with its camera folders).
        atc = std::make_unique<AtcServiceHost>(sim());
        device = &addDevice(QStringLiteral("iphone-9.3.5"), false);
        QString error;
        ASSERT_TRUE(writeLibrary(&error)) << error.toStdString();
        window = std::make_unique<GRVMainWindow>();
        window->setAnimated(false);
        window->show();
    }
    void TearDown() override
    {
        letTheWindowGo();
        atc.reset();
        UserDefaults::standardUserDefaults().setArgumentDomain({});
        DeviceSimFixture::TearDown();
    }

    virtual bool writeLibrary(QString *error) { return bool(photolibgen::writeDemoLibrary(device->mediaPath(), error)); }
    GRVMainWindowController &controller() { return window->controller(); }
    // Plugs the device in and waits for its photo page with the camera roll's grid.
    GRVPhotoClassViewController *plugIn()
    {
        device->attach();
        if (!QTest::qWaitFor([&] { return controller().windowMode() == Mode::Device; }, 60000))
            return nullptr;
        auto *page = dynamic_cast<GRVPhotoClassViewController *>(controller().photoViewController());
        if (!page || !page->cameraCollectionView())
            return nullptr;
        page->information()->setCurrentExportPath(exportRoot.path());
        return page;
    }
    // Checks the first count photos of the camera roll, as clicks do.
    GRVPhotoList choose(GRVPhotoClassViewController *page, int count)
    {
        GRVPhotoCollectionViewController *grid = page->cameraCollectionView();
        for (int i = 0; i < count; ++i)
            grid->thumbnailClicked(i);
        return page->chosenRecords();
    }
    QString exportFolder() const
    {
        return exportRoot.filePath(QStringLiteral("CorvoPhoto-Export-") + QDate::currentDate().toString("yyyy-MM-dd"));
    }
    bool unplug()
    {
        device->detach();
        return QTest::qWaitFor([&] { return controller().windowMode() == Mode::NoDevice; }, 60000);
    }

    QTemporaryDir exportRoot;
    std::unique_ptr<AtcServiceHost> atc;
    devicesim::SimulatedDevice *device = nullptr;
};

TEST_F(PhotoPageWindowDeviceTest, ExportWritesEachOriginalUnderItsOwnNameWithItsBytes)
{
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    const GRVPhotoList chosen = choose(page, 3);
    ASSERT_EQ(chosen.size(), 3u);
    controller().selectiveMode();   // the action button: Export
    GRVProgressViewController *progress = page->progressController();
    ASSERT_TRUE(progress);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->state() == GRVProgressViewController::State::Result; }, 60000));

    const QMap<QString, QByteArray> written = treeSnapshot(exportFolder() + QStringLiteral("/CameraRoll"));
    int sideFiles = 0;
    for (const GRVPhotoEntityPtr &photo : chosen) {
        const QString name = photo->photoName();
        const QByteArray original = readMediaFile(*device, photo->photoPath() + QLatin1Char('/') + name);
        ASSERT_FALSE(original.isEmpty()) << name.toStdString();
        EXPECT_EQ(written.value(name), original) << name.toStdString() << ": the original under its own name";
        const QString side = QStringLiteral("PhotoData/Metadata/") + photo->photoPath() + QLatin1Char('/') + name;
        if (QFileInfo::exists(mediaFile(*device, side))) {
            ++sideFiles;
            const QString stem = name.left(name.lastIndexOf(QLatin1Char('.')));
            const QByteArray preview = written.value(stem + QStringLiteral("(1)") + name.mid(stem.size()));
            EXPECT_EQ(preview, readMediaFile(*device, side)) << name.toStdString() << ": the side file under the free name";
            EXPECT_LT(preview.size(), original.size()) << "the demo's side files are smaller previews";
        }
    }
    EXPECT_GT(sideFiles, 0) << "the demo's camera photos have side files";
    EXPECT_EQ(written.size(), 3 + sideFiles) << QStringList(written.keys()).join(", ").toStdString();
}

TEST_F(PhotoPageWindowDeviceTest, AnUnplugDuringAnExportIsToldOnceAndTheReturningPageStartsClean)
{
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    page->memuChangeSelectBtnCheckState(1);
    const size_t total = page->chosenRecords().size();
    ASSERT_GT(total, 20u);
    // A slow cable, so the cable is pulled with most of the export to go.
    device->controls().setThrottle(300 * 1024, std::chrono::milliseconds(20));
    NotificationRecorder seen(NotificationCenter::defaultCenter());
    controller().selectiveMode();   // Export
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.named(QStringLiteral("Trans_CounterProgress")).size() >= 3; }, 60000));
    ASSERT_TRUE(unplug());
    device->controls().setThrottle(0);
    // The run ends with one message saying how far it got; its late end changes nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.named(QStringLiteral("Trans_Complete")).empty(); }, 60000));
    const auto errors = seen.named(QStringLiteral("Trans_Error"));
    ASSERT_EQ(errors.size(), 1u);
    const QString message = errors.front().object.toString();
    EXPECT_TRUE(message.contains(QStringLiteral("disconnected after"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral(" of %1 ").arg(total))) << message.toStdString();

    page = plugIn();
    ASSERT_TRUE(page);
    QTest::qWait(GRVMainWindowController::Timings{}.transComplete + 500);   // a stale completion would land now
    EXPECT_TRUE(page->operation1()->isShown(Panel::Notice)) << "told when the device is shown again";
    bool told = false;
    for (QLabel *label : page->view()->findChildren<QLabel *>())
        told = told || (label->isVisible() && label->text().contains(message.left(40)));
    EXPECT_TRUE(told);
    EXPECT_EQ(controller().toMacPageState(), GRVPageState::Idle);
    EXPECT_EQ(controller().signBtn()->titleStr(), StringTable::localizedString(QStringLiteral("MainButton_Export")));
    EXPECT_FALSE(controller().getPupoBtnHeadTo()->isHidden());
    EXPECT_TRUE(controller().getPopUpButton()->isEnabled());
    EXPECT_FALSE(page->progressController());
    EXPECT_TRUE(page->swithView()->isVisible());
    EXPECT_TRUE(page->chosenRecords().empty()) << "nothing chosen on a fresh page";
}

TEST_F(PhotoPageWindowDeviceTest, DeleteInTheDemoRemovesThePhotoFromTheDeviceAndTheList)
{
    DiskCameraPortOnly diskPort;
    ASSERT_TRUE(diskPort.isValid());
    // What "./dev run" passes on the command line for the demo device.
    UserDefaults::standardUserDefaults().setArgumentDomain(
        {QStringLiteral("corvophoto"), QStringLiteral("-") + CameraDeviceBrowser::portOverrideKey(),
         QStringLiteral("disk:") + device->mediaPath()});
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    const GRVPhotoList chosen = choose(page, 1);
    ASSERT_EQ(chosen.size(), 1u);
    const GRVPhotoEntityPtr photo = chosen.front();
    const QString path = photo->photoPath() + QLatin1Char('/') + photo->photoName();
    ASSERT_TRUE(path.startsWith(QLatin1String("DCIM/")));
    ASSERT_TRUE(QFileInfo::exists(mediaFile(*device, QStringLiteral("PhotoData/Metadata/") + path)))
        << "the metadata area mirrors the camera folder's names";

    QSignalSpy finished(page, &GRVPhotoClassViewController::deleteFinished);
    QSignalSpy reloaded(page, &GRVPhotoClassViewController::reloaded);
    page->deleted();
    ASSERT_TRUE(page->operation()->isShown(Panel::Confirmation));
    page->removePhoto();
    ASSERT_TRUE(finished.wait(120000));
    const auto &report = page->lastDeleteReport();
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(report.items.front().outcome, PhotoDelete::Outcome::Deleted) << report.items.front().reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(mediaFile(*device, path)));
    ASSERT_TRUE(reloaded.wait(60000));
    for (const GRVPhotoEntityPtr &record : *page->cameraCollectionView()->itemArray())
        EXPECT_NE(record->photoPath() + QLatin1Char('/') + record->photoName(), path) << "gone from the list";
}

// The demo's generator with its movie clip, in a library small enough for a conversion run.
class ConvertWindowDeviceTest : public PhotoPageWindowDeviceTest
{
protected:
    bool writeLibrary(QString *error) override
    {
        photolibgen::PhotoLibraryOptions options;
        options.mediaDir = device->mediaPath();
        options.assets = 60;
        options.seed = 2026;
        return photolibgen::PhotoLibraryGenerator::generate(options, error).has_value();
    }
};

TEST_F(ConvertWindowDeviceTest, AConversionKeepsTheVideosProportions)
{
    GRVPageFactory::shared().setConvertPageMaker(&GRVExpressBackupViewController::make);
    ASSERT_TRUE(plugIn());
    // The videos tile opened, one video chosen there, converted.
    GRVPhotoCollectionViewController *grid = pagestest::openConvertVideos(controller());
    ASSERT_TRUE(grid);
    auto *page = dynamic_cast<GRVExpressBackupViewController *>(controller().backUpController());
    grid->thumbnailClicked(0);
    ASSERT_EQ(grid->selectedItems().size(), 1u);
    const GRVPhotoEntityPtr chosen = grid->selectedItems().front();
    page->convertToMac();
    GRVProgressViewController *progress = page->progressController();
    ASSERT_TRUE(progress);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->state() == GRVProgressViewController::State::Result; }, 120000));

    QStringList gifs;
    for (QDirIterator it(exportRoot.path(), {QStringLiteral("*.gif")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        gifs << it.next();
    ASSERT_EQ(gifs.size(), 1) << gifs.join(", ").toStdString();
    const QSize size = QImageReader(gifs.front()).size();
    ASSERT_TRUE(size.isValid());
    EXPECT_LE(size.width(), 480);
    EXPECT_LE(size.height(), 620);
    EXPECT_TRUE(size.width() == 480 || size.height() == 620) << "scaled to fit";
    // The proportions of the movie on the device (its file, not the database's figures),
    // within the rounding to even sides.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                           QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                           QStringLiteral("stream=width,height"), QStringLiteral("-of"),
                                           QStringLiteral("csv=p=0:s=x"),
                                           mediaFile(*device, chosen->photoPath() + QLatin1Char('/') + chosen->photoName())});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QStringList sides = QString::fromLatin1(probe.readAllStandardOutput()).trimmed().split(QLatin1Char('x'));
    ASSERT_EQ(sides.size(), 2);
    const QSize clip(sides[0].toInt(), sides[1].toInt());
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_NE(clip.width() * 620, clip.height() * 480) << "a clip of another shape than the bounding size";
    EXPECT_NEAR(double(size.width()) / size.height(), double(clip.width()) / clip.height(), 0.02)
        << size.width() << "x" << size.height() << " of " << clip.width() << "x" << clip.height();
}

} // namespace
