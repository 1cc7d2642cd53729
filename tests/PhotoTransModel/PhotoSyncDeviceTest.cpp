// The photo sync end to end against the simulated device: usbmuxd, lockdownd, the file
// service, the notification proxy (sync lock) and the photo-sync service.
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "AMNotificationProxy.h"
#include "AtcServiceHost.h"
#include "AtcSyncLibrary.h"
#include "AtcTestLibrary.h"
#include "DeviceSimFixture.h"
#include "GRVAMFileSystem.h"
#include "GRVAirSyncGeneralImport.h"
#include "GRVCreatePhotoSyncPlist.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVIPodSyncDevice.h"
#include "GRVPhotoEntity.h"
#include "GRVResultSingleton.h"
#include "NotificationCenter.h"
#include "SimulatedDevice.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class PhotoSyncDeviceTest : public devicesim::DeviceSimFixture {
protected:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        qputenv("CORVO_HOME", home.path().toUtf8());
        GRVATHSync::setHostGrappaLoader([](QString *) { return std::optional<QByteArray>(QByteArray("test-token")); });
        atc = std::make_unique<AtcServiceHost>(sim());
        dev = &addDevice("iphone-9.3.5");
        ASSERT_TRUE(makeAtcTestLibrary(dev->mediaPath(), "9.3.5"));
        AtcScenario scenario;
        scenario.grappa = "test-token";
        atc->serviceFor(*dev).setScenario(scenario);

        QString error;
        device = AMDevice::deviceFrom(AMDeviceRef(dev->udid()), &error);
        ASSERT_TRUE(device) << error.toStdString();
        info = std::make_shared<GRVDeviceBaseInfo>(device);
        auto fs = std::make_shared<GRVAMFileSystem>(AFCMediaDirectory::initWithAMDevice(*device),
                                                    AMNotificationProxy::initWithAMDevice(*device), nullptr);
        fs->setSyncLockWait(3, std::chrono::milliseconds(100));
        fileSystem = fs;
        syncDevice = std::make_shared<GRVIPodSyncDevice>(device, info, fileSystem, session.path());
    }
    void TearDown() override
    {
        syncDevice.reset();
        fileSystem.reset();
        info.reset();
        device.reset();
        atc.reset();
        DeviceSimFixture::TearDown();
    }
    QStringList pictures(int n)
    {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 90, 200, 220));
            paths << pictureDir.filePath(QStringLiteral("IMG_%1.JPG").arg(i));
            image.save(paths.last(), "JPG");
        }
        return paths;
    }

    QTemporaryDir home, session, pictureDir;
    std::unique_ptr<AtcServiceHost> atc;
    devicesim::SimulatedDevice *dev = nullptr;
    std::shared_ptr<AMDevice> device;
    std::shared_ptr<GRVDeviceBaseInfo> info;
    std::shared_ptr<GRVFileSystem> fileSystem;
    std::shared_ptr<GRVIPodSyncDevice> syncDevice;
};

TEST_F(PhotoSyncDeviceTest, ImportThenDeleteOnTheSimulatedDevice)
{
    NotificationCenter center;
    GRVResultSingleton log;
    QVariantMap complete;
    center.addObserver("Trans_Complete", [&complete](const Notification &n) { complete = n.userInfo; });
    auto album = std::make_shared<GRVPhotoEntity>();
    album->setAlbumTitle("From the host");
    {
        GRVAirSyncGeneralImport run(syncDevice, pictures(3), album);
        run.setNotificationCenter(&center);
        run.setTransResult(&log);
        run.startProgress();
        ASSERT_TRUE(run.waitUntilFinished(60000));
        EXPECT_EQ(complete["successNum"].toInt(), 3) << run.failureReason().toStdString();
    }
    EXPECT_EQ(int(log.mediaSuccessCount()), 3);
    EXPECT_FALSE(fileSystem->isSyncing());
    ASSERT_TRUE(atc->serviceFor(*dev).waitUntilIdle(60000));
    const AtcSessionRecord record = atc->serviceFor(*dev).record();
    EXPECT_TRUE(record.violations.isEmpty()) << record.violations.join("; ").toStdString();
    EXPECT_EQ(record.completed.size(), 3);
    EXPECT_EQ(AtcSyncLibrary(dev->mediaPath(), "9.3.5").syncedAssetUUIDs().size(), 5);

    // A reload over the file service sees the new album with its pictures.
    {
        GRVCreatePhotoSyncPlist reload(syncDevice);
        const QVariantMap list = reload.getPlistDictionary().value_or(QVariantMap{});
        bool found = false;
        for (const QVariant &u : list["updates"].toList())
            if (u.toMap()["albumName"] == "From the host") {
                found = true;
                EXPECT_EQ(u.toMap()["assetUUIDs"].toList().size(), 3);
            }
        EXPECT_TRUE(found);
    }

    auto photo = std::make_shared<GRVPhotoEntity>();
    photo->setPhotoZpk(2);
    GRVAirSyncGeneralImport deletion(syncDevice, QList<std::shared_ptr<GRVPhotoEntity>>{photo});
    EXPECT_TRUE(deletion.deletePhotoProgress()) << deletion.failureReason().toStdString();
    EXPECT_FALSE(AtcSyncLibrary(dev->mediaPath(), "9.3.5").syncedAssetUUIDs().contains("10000000-0000-0000-0000-000000000102"));
    EXPECT_EQ(AtcSyncLibrary(dev->mediaPath(), "9.3.5").syncedAssetUUIDs().size(), 4);
}
