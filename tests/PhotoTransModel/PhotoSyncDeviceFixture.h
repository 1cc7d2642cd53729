/*
 * Joins the sync code to a simulated device and its photo-sync service, and gives tests one set-up
 * for whole sync runs. SetUp makes the service and the library once; reconnect() builds the host's
 * objects over them, and plugAgain() repeats only that part, so what a run changed in the library
 * is still there after a replug.
 */
#pragma once

// The photo sync against the simulated device: usbmuxd, lockdownd, the file service, the
// notification proxy (sync lock) and the photo-sync service, with its library made for the sync.
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "AMNotificationProxy.h"
#include "AtcServiceHost.h"
#include "AtcSyncLibrary.h"
#include "AtcTestLibrary.h"
#include "DeviceControls.h"
#include "DeviceSimFixture.h"
#include "GRVAMFileSystem.h"
#include "GRVAirSyncGeneralImport.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVIPodSyncDevice.h"
#include "GRVPhotoEntity.h"
#include "GRVResultSingleton.h"
#include "SimulatedDevice.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class PhotoSyncDeviceFixture : public devicesim::DeviceSimFixture
{
protected:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        qputenv("CORVO_HOME", home.path().toUtf8());
        // The scenario below gives the service this same token, so both ends of the sync agree on
        // it.
        GRVATHSync::setHostGrappaLoader([](QString *) { return std::optional<QByteArray>(QByteArray("test-token")); });
        atc = std::make_unique<AtcServiceHost>(sim());
        dev = &addDevice("iphone-9.3.5");
        ASSERT_TRUE(makeAtcTestLibrary(dev->mediaPath(), "9.3.5"));
        AtcScenario scenario;
        scenario.grappa = "test-token";
        atc->serviceFor(*dev).setScenario(scenario);

        reconnect();
    }
    // The device object and the sync device over it, as a plug makes them.
    void reconnect()
    {
        QString error;
        device = AMDevice::deviceFrom(AMDeviceRef(dev->udid()), &error);
        // ASSERT leaves only this function. On failure syncDevice stays empty, so a caller has to
        // look at HasFatalFailure() before it goes on.
        ASSERT_TRUE(device) << error.toStdString();
        info = std::make_shared<GRVDeviceBaseInfo>(device);
        auto fs = std::make_shared<GRVAMFileSystem>(AFCMediaDirectory::initWithAMDevice(*device),
                                                    AMNotificationProxy::initWithAMDevice(*device), nullptr);
        // Three tries 100 ms apart: a lock held elsewhere costs about 0.3 s. A test that needs a
        // longer wait sets its own.
        fs->setSyncLockWait(3, std::chrono::milliseconds(100));
        fileSystem = fs;
        syncDevice = std::make_shared<GRVIPodSyncDevice>(device, info, fileSystem, session.path());
    }
    // Unplugged (where it still is) and plugged in again: new device objects, as on a replug.
    void plugAgain()
    {
        // The reverse of the order in reconnect(): what was built on the device goes before the
        // device, and all of it before the detach.
        syncDevice.reset();
        fileSystem.reset();
        info.reset();
        device.reset();
        dev->detach();
        dev->attach();
        reconnect();
    }
    // The device syncs a picture.
    void expectASyncWorks()
    {
        GRVResultSingleton log;
        GRVAirSyncGeneralImport run(syncDevice, pictures(1), std::make_shared<GRVPhotoEntity>());
        run.setTransResult(&log);
        run.startProgress();
        ASSERT_TRUE(run.waitUntilFinished(60000));
        EXPECT_EQ(int(log.mediaSuccessCount()), 1) << run.failureReason().toStdString();
    }
    void TearDown() override
    {
        // Host objects go first, then the service, and the base last, because the service was
        // built on the base's simulator.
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
            // The hue steps by 90 so that the pictures of one call differ: 0, 90 and 180 for n =
            // 3. Names start at IMG_0.JPG in each call, so a later call writes over the files of
            // an earlier one.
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
