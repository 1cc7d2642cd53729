// The photo sync end to end against the simulated device: usbmuxd, lockdownd, the file
// service, the notification proxy (sync lock) and the photo-sync service.
#include "../support/WarningLog.h"
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "AMNotificationProxy.h"
#include "AtcServiceHost.h"
#include "AtcSyncLibrary.h"
#include "AtcTestLibrary.h"
#include "DeviceControls.h"
#include "DeviceNotifications.h"
#include "DeviceResponsiveness.h"
#include "DeviceSimFixture.h"
#include "GRVAMFileSystem.h"
#include "GRVAirSyncGeneralImport.h"
#include "GRVCreatePhotoSyncPlist.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVIPodSyncDevice.h"
#include "GRVLogManager.h"
#include "GRVPhotoEntity.h"
#include "GRVResultSingleton.h"
#include "NotificationCenter.h"
#include "PhotoSyncDeviceFixture.h"
#include "SimulatedDevice.h"
#include "StringTable.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Adds nothing to the fixture: TEST_F takes the suite's name from the class, so these tests get a
// name of their own.
class PhotoSyncDeviceTest : public PhotoSyncDeviceFixture
{ };

// Follows the count of synced photos through one import and one delete: the library starts with
// two, three pictures make five, and deleting one leaves four. Each stage is checked from several
// sides: the run's own result, the service's record and the library in the media folder.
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
    // The run's end on the host is not the service's end: the record is read only once the service
    // is idle.
    ASSERT_TRUE(atc->serviceFor(*dev).waitUntilIdle(60000));
    const AtcSessionRecord record = atc->serviceFor(*dev).record();
    EXPECT_TRUE(record.violations.isEmpty()) << record.violations.join("; ").toStdString();
    EXPECT_EQ(record.completed.size(), 3);
    // Opened afresh for each check, straight from the media folder, so the answer does not depend
    // on what the run reported.
    EXPECT_EQ(AtcSyncLibrary(dev->mediaPath(), "9.3.5").syncedAssetUUIDs().size(), 5);

    // A reload over the file service sees the new album with its pictures.
    {
        GRVCreatePhotoSyncPlist reload(syncDevice);
        // A reload that fails becomes an empty map, so the loop finds no album and the check on
        // found fails.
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
    // Key 2 is the synced photo whose UUID ends in 102, which the check below expects to be gone.
    // The count of 4 then shows that the delete took no other photo with it.
    photo->setPhotoZpk(2);
    GRVAirSyncGeneralImport deletion(syncDevice, QList<std::shared_ptr<GRVPhotoEntity>>{photo});
    EXPECT_TRUE(deletion.deletePhotoProgress()) << deletion.failureReason().toStdString();
    EXPECT_FALSE(AtcSyncLibrary(dev->mediaPath(), "9.3.5").syncedAssetUUIDs().contains("10000000-0000-0000-0000-000000000102"));
    EXPECT_EQ(AtcSyncLibrary(dev->mediaPath(), "9.3.5").syncedAssetUUIDs().size(), 4);
}

// A device that stops answering at any step of the photo sync ends the run within seconds with the
// run's usual error, counted silent; nothing the device did not confirm counts as imported.
TEST_F(PhotoSyncDeviceTest, AFreezeDuringTheSyncEndsTheRunWithinSeconds)
{
    // Counted from the moment of the freeze, not from the start of the run. The 120 s given to
    // waitUntilFinished is only the outer limit that keeps a hung run from blocking the suite.
    constexpr qint64 kFreezeCostMs = 10000;
    const QString syncStarts = StringTable::localizedString(QStringLiteral("ImportSync_id_1"));
    const struct {
        const char *name;
        // Whether the device freezes on this notification of the run, and how.
        std::function<bool(const Notification &)> freezesOn;
        std::function<void(devicesim::DeviceControls &)> freeze;
    } cases[] = {
        {"in the TLS handshake of the photo-sync connection's session",
         [&](const Notification &n) {
             // Compared with the localized string, so the case does not depend on the wording of
             // the message.
             return n.name == GRVTransferNotification::CurrentMessage && n.object.toString() == syncStarts;
         },
         [](devicesim::DeviceControls &c) { c.freezeAfterAnswering(QStringLiteral("StartSession")); }},
        {"while the device lists the assets it wants",
         [](const Notification &n) {
             // Progress without an object marks this step; the next case tells its own step by the
             // item index instead.
             return n.name == GRVTransferNotification::CounterProgress && n.object.isNull();
         },
         [](devicesim::DeviceControls &c) { c.setFrozen(true); }},
        {"while the second picture goes over",
         [](const Notification &n) {
             return n.name == GRVTransferNotification::CounterProgress
                 && n.userInfo.value(GRVTransferNotification::CurItemIndex).toInt() == 2;
         },
         [](devicesim::DeviceControls &c) { c.setFrozen(true); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NotificationCenter center;
        GRVResultSingleton log;
        QVariantMap complete;
        QElapsedTimer frozen;
        // The timer is also the once-only flag: it is invalid until the first match starts it, so
        // later notifications neither freeze the device again nor restart the count.
        const auto freeze = [&](const Notification &n) {
            if (!frozen.isValid() && c.freezesOn(n)) {
                c.freeze(dev->controls());
                frozen.start();
            }
        };
        center.addObserver(GRVTransferNotification::CurrentMessage, freeze);
        center.addObserver(GRVTransferNotification::CounterProgress, freeze);
        center.addObserver("Trans_Complete", [&complete](const Notification &n) { complete = n.userInfo; });
        {
            // The inner scope ends the run before center and log go, since the run holds pointers
            // to both.
            GRVAirSyncGeneralImport run(syncDevice, pictures(3), std::make_shared<GRVPhotoEntity>());
            run.setNotificationCenter(&center);
            run.setTransResult(&log);
            run.startProgress();
            ASSERT_TRUE(run.waitUntilFinished(120000));
            // Without this a case whose notification never came would go on to read a timer that
            // was never started.
            ASSERT_TRUE(frozen.isValid());
            EXPECT_LT(frozen.elapsed(), kFreezeCostMs);
            EXPECT_FALSE(run.failureReason().isEmpty());
        }
        // Zero also in the case of the second picture: the first had already gone over, but the
        // device never confirmed the sync.
        EXPECT_EQ(complete.value("successNum").toInt(), 0);
        EXPECT_EQ(int(log.mediaSuccessCount()), 0);

        // Counted silent: a value and a file fail at once, without a word to the device.
        sim().requestLog().clear();
        // The log is cleared first, so that a line found in it can come only from the two calls
        // below.
        sim().requestLog().setEnabled(true);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(device->deviceValueForKey(QStringLiteral("ProductVersion")));
        EXPECT_FALSE(syncDevice->fileExists(QStringLiteral("/DCIM")));
        // Both calls together must take less time than one wait for a missing answer, which shows
        // that neither of them waited.
        EXPECT_LT(timer.elapsed(), std::chrono::milliseconds(DeviceResponsiveness::kNoAnswer).count());
        EXPECT_TRUE(sim().requestLog().lines().isEmpty()) << sim().requestLog().lines().join('\n').toStdString();
        sim().requestLog().setEnabled(false);

        // Plugged in again, the device syncs.
        dev->controls().clearFaults();
        // The faults have to be cleared before this, or the new device objects would meet a device
        // that is still frozen.
        plugAgain();
        // A failed ASSERT inside plugAgain() returns only from the helper; going on would hand the
        // next case an empty syncDevice.
        if (HasFatalFailure())
            return;
    }
    expectASyncWorks();
}

// A device unplugged during the sync has left; it did not stop answering. The run's failure and
// the log say so, whatever step the sync was at.
TEST_F(PhotoSyncDeviceTest, AnUnplugDuringTheSyncIsToldAsOne)
{
    const struct {
        const char *name;
        std::function<bool(const Notification &)> unplugsOn;
    } cases[] = {
        {"while the device lists the assets it wants",
         [](const Notification &n) { return n.name == GRVTransferNotification::CounterProgress && n.object.isNull(); }},
        {"while the second picture goes over",
         [](const Notification &n) {
             return n.name == GRVTransferNotification::CounterProgress
                 && n.userInfo.value(GRVTransferNotification::CurItemIndex).toInt() == 2;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NotificationCenter center;
        bool unplugged = false;
        // Pulls the cable from inside the notification, at a known step of the run, and only once,
        // though the matching notification may come again.
        const auto unplug = [&](const Notification &n) {
            if (!unplugged && c.unplugsOn(n)) {
                unplugged = true;
                dev->detach();
            }
        };
        center.addObserver(GRVTransferNotification::CurrentMessage, unplug);
        center.addObserver(GRVTransferNotification::CounterProgress, unplug);
        // The program's log takes the message handler over when it is first used: before this.
        (void)GRVLogManager::singleton();
        // Made anew for each case, so the warnings checked below belong to this unplug and not to
        // the one before.
        const WarningLog warnings;
        QString reason;
        {
            GRVResultSingleton log;
            GRVAirSyncGeneralImport run(syncDevice, pictures(3), std::make_shared<GRVPhotoEntity>());
            run.setNotificationCenter(&center);
            run.setTransResult(&log);
            run.startProgress();
            ASSERT_TRUE(run.waitUntilFinished(120000));
            ASSERT_TRUE(unplugged);
            // Copied out because the run ends with this scope, while the checks on its words come
            // after it.
            reason = run.failureReason();
        }
        EXPECT_FALSE(reason.isEmpty());
        // Both sides are checked: the words for a silent device must be missing and those for an
        // unplugged one present, so a vague failure text does not pass either. The log is held to
        // the same two rules below.
        EXPECT_FALSE(reason.contains(QStringLiteral("stopped answering"))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QStringLiteral("disconnected"))) << reason.toStdString();
        EXPECT_TRUE(warnings.matching(QStringLiteral("stopped answering")).isEmpty())
            << warnings.lines().join('\n').toStdString();
        EXPECT_FALSE(warnings.matching(QStringLiteral("disconnected")).isEmpty()) << warnings.lines().join('\n').toStdString();

        // Plugged in again, the device syncs.
        plugAgain();
        if (HasFatalFailure())
            return;
    }
    // Runs after the last replug, and shows that repeated unplugs in the middle of a sync leave
    // nothing behind that stops a plain import.
    expectASyncWorks();
}
