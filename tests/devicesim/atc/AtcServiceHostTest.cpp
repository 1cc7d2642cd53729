/*
 * Tests the photo-sync service as part of a simulated device, from its start through lockdownd to
 * the library a host reads. The fixture supplies the simulator and its devices; the service host
 * attaches to the simulator and keeps a service per device. The last test works on the media
 * folder directly, where the simulator's view of deleted files decides which records remain.
 */
#include "AtcServiceHost.h"

#include "AtcSyncLibrary.h"
#include "AtcTestLibrary.h"

#include "AirTrafficHost.h"
#include "AthServiceTransport.h"
#include "DeviceSimFixture.h"
#include "SimulatedDevice.h"

#include <QFile>

#include <gtest/gtest.h>

class AtcServiceHostTest : public devicesim::DeviceSimFixture {};

// The host reaches the photo-sync service the way it reaches a real device's: usbmuxd,
// lockdownd StartService "com.apple.atc", then the framed messages.
TEST_F(AtcServiceHostTest, ServiceIsStartedThroughLockdown)
{
    AtcServiceHost host(sim());
    auto &device = addDevice("iphone-9.3.5");
    QString error;
    auto transport = AthServiceTransport::start(device.udid(), &error);
    ASSERT_TRUE(transport) << error.toStdString();
    ATHostConnectionRef connection = ATHostConnectionCreateWithLibrary("11.3", "S", 0, std::move(transport));
    // Both messages arrive before the host has sent anything.
    QStringList seen;
    for (int i = 0; i < 2; ++i) {
        const AthReadResult r = ATHostConnectionReadMessage(connection, 5000);
        ASSERT_TRUE(r.hasMessage());
        seen << ATCFMessageGetName(r.message);
    }
    EXPECT_EQ(seen, QStringList({"Capabilities", "SyncAllowed"}));
    ATHostConnectionInvalidate(connection);
    // The record is read only once the session has ended, so its outcome is final.
    EXPECT_TRUE(host.serviceFor(device).waitUntilIdle(60000));
    EXPECT_EQ(host.serviceFor(device).record().outcome, "HostClosed");
}

TEST_F(AtcServiceHostTest, UnknownDeviceIsRefused)
{
    // No device is added, so the start must return no transport and explain why.
    AtcServiceHost host(sim());
    QString error;
    EXPECT_FALSE(AthServiceTransport::start("0000000000000000000000000000000000000000", &error));
    EXPECT_FALSE(error.isEmpty());
}

// A photo deleted through the camera interface leaves the library the host reads next; a
// camera record whose file was never seen on the device stays (libraries made without files).
TEST_F(AtcServiceHostTest, LibraryDropsCameraPhotosWhoseOriginalWasDeleted)
{
    AtcServiceHost host(sim());
    auto &device = addDevice("iphone-9.3.5");
    ASSERT_TRUE(makeAtcTestLibrary(device.mediaPath(), "9.3.5"));
    {
        // The scope closes this connection before the library is read. Record 4 gets no file at
        // any point.
        SqliteDatabase db;
        ASSERT_TRUE(db.open(device.mediaPath() + "/PhotoData/Photos.sqlite", SqliteDatabase::Mode::ReadWrite));
        ASSERT_TRUE(db.exec("INSERT INTO ZGENERICASSET (Z_PK, ZFILENAME, ZDIRECTORY, ZSAVEDASSETTYPE)"
                            " VALUES (4, 'IMG_0004.JPG', 'DCIM/100APPLE', 0)"));
    }
    writeMediaFile(device, "DCIM/100APPLE/IMG_0003.JPG", "picture");
    const AtcSyncLibrary library(device.mediaPath(), "9.3.5");
    // Queries the library anew on each call, so later changes are seen.
    const auto cameraKeys = [&library] {
        QList<qint64> keys;
        for (const auto &[key, path] : library.cameraAssetFiles())
            keys << key;
        return keys;
    };

    // This first call has to come before the deletion: it is when the file of record 3 is seen.
    // Without it, record 3 would count as never seen and stay, as record 4 does.
    device.photoLibraryAboutToBeRead();
    EXPECT_EQ(cameraKeys(), QList<qint64>({3, 4})) << "nothing gone yet";
    ASSERT_TRUE(QFile::remove(device.mediaPath() + "/DCIM/100APPLE/IMG_0003.JPG"));
    device.photoLibraryAboutToBeRead();
    EXPECT_EQ(cameraKeys(), QList<qint64>({4}));
    EXPECT_EQ(library.syncedAssetUUIDs().size(), 2) << "synced photos are the photo sync's business";
}
