// The camera classes over the real libgphoto2 path: a folder served by the directory driver.
#include "CameraDeviceBrowser.h"
#include "UserDefaults.h"

#include "../../support/WarningLog.h"
#include "FolderCameraFixture.h"

#include <QTemporaryDir>

#include <algorithm>

namespace {

class FolderCameraTest : public FolderCameraFixture {};

TEST_F(FolderCameraTest, BrowseListDelete)
{
    writeCameraRoll();
    CameraDeviceBrowser browser(port());
    std::vector<std::shared_ptr<CameraDevice>> devices;
    ASSERT_TRUE(browser.browse(devices).ok());
    // The port is forced and only the disk driver is offered, so the one folder gives exactly one
    // camera, whatever hardware is plugged in.
    ASSERT_EQ(devices.size(), 1u);
    const std::shared_ptr<CameraDevice> camera = devices.front();
    EXPECT_EQ(camera->name(), QStringLiteral("Directory Browse"));
    EXPECT_EQ(camera->port(), port());
    EXPECT_TRUE(camera->serialNumber().isEmpty());   // the folder driver has none
    EXPECT_FALSE(camera->hasOpenSession());

    ASSERT_TRUE(camera->requestOpenSession().ok());
    std::vector<CameraMediaFile> files;
    ASSERT_TRUE(camera->mediaFiles(files).ok());
    std::vector<QString> paths;
    for (const CameraMediaFile &f : files)
        paths.push_back(f.path());
    // No listing order is promised, so the paths are sorted before they are compared.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<QString>{QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"),
                                           QStringLiteral("/DCIM/100APPLE/IMG_0002.JPG"),
                                           QStringLiteral("/DCIM/101APPLE/IMG_0001.JPG")}));

    // The same file name also lies in 100APPLE. A deletion that went by name alone could take the
    // wrong photo, so both copies are checked afterwards.
    const CameraMediaFile target{QStringLiteral("/DCIM/101APPLE"), QStringLiteral("IMG_0001.JPG")};
    ASSERT_TRUE(camera->deleteFile(target).ok());
    EXPECT_FALSE(exists(QStringLiteral("DCIM/101APPLE/IMG_0001.JPG")));
    EXPECT_TRUE(exists(QStringLiteral("DCIM/100APPLE/IMG_0001.JPG")));

    // Deleting the same file twice must fail the second time. The result carries the mapped status
    // and libgphoto2's own code beside it.
    const CameraResult again = camera->deleteFile(target);
    EXPECT_EQ(again.status, CameraStatus::FileNotFound);
    EXPECT_EQ(again.libraryCode, -108);

    camera->requestCloseSession();
    EXPECT_FALSE(camera->hasOpenSession());
    // The target is still missing, yet the status is now BadParameters instead of FileNotFound: a
    // closed session is reported ahead of the state of the file.
    EXPECT_EQ(camera->deleteFile(target).status, CameraStatus::BadParameters);
}

TEST_F(FolderCameraTest, AFolderCameraWithoutASummaryIsBrowsedWithoutAWarning)
{
    writeCameraRoll();
    // Made before the browser, so that a warning raised at any point of the browse would be
    // counted.
    const WarningLog log;
    CameraDeviceBrowser browser(port());
    std::vector<std::shared_ptr<CameraDevice>> devices;
    ASSERT_TRUE(browser.browse(devices).ok());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_TRUE(devices.front()->serialNumber().isEmpty());
    EXPECT_EQ(log.lines(), QStringList()) << "a capability the camera lacks is not a warning";
}

TEST_F(FolderCameraTest, FailuresAreReported)
{
    {
        SCOPED_TRACE("no camera is detected");
        std::vector<std::shared_ptr<CameraDevice>> devices;
        // Without a port the browser depends on autodetection, which has only the disk driver to
        // ask and so finds nothing.
        EXPECT_EQ(CameraDeviceBrowser().browse(devices).status, CameraStatus::CameraNotFound);
        EXPECT_TRUE(devices.empty());
    }
    {
        SCOPED_TRACE("a missing folder never lists");
        // Browsing and opening both succeed for a folder that does not exist; only the listing
        // fails. A successful open therefore does not prove that the folder is there.
        CameraDeviceBrowser browser(QStringLiteral("disk:") + mediaRoot() + QStringLiteral("/missing"));
        std::vector<std::shared_ptr<CameraDevice>> devices;
        ASSERT_TRUE(browser.browse(devices).ok());
        ASSERT_EQ(devices.size(), 1u);
        ASSERT_TRUE(devices.front()->requestOpenSession().ok());
        std::vector<CameraMediaFile> files;
        EXPECT_FALSE(devices.front()->mediaFiles(files).ok());
    }
    {
        SCOPED_TRACE("an unknown model");
        // Built directly, without a browse. The port is a good one, so the model name is the only
        // thing that can fail.
        CameraDevice camera(QStringLiteral("No Such Camera 9000"), port());
        EXPECT_EQ(camera.requestOpenSession().status, CameraStatus::ModelNotFound);
    }
    {
        SCOPED_TRACE("a stop before the call");
        // The flag is raised before the call and the deadline never expires, so the cancellation
        // can only come from the flag.
        std::atomic<bool> stop{true};
        CameraDevice camera(CameraDeviceBrowser::directoryModel(), port());
        EXPECT_EQ(camera.requestOpenSession(CameraCancel(&stop, QDeadlineTimer::Forever)).status, CameraStatus::Cancelled);
    }
}

TEST_F(FolderCameraTest, PortOverrideComesFromTheDefaults)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    EXPECT_TRUE(CameraDeviceBrowser::fromDefaults(defaults).portOverride().isEmpty());
    // The value comes first and the key second. The override is read when fromDefaults is called,
    // so a new browser is made to see it.
    defaults.setObject(port(), QStringLiteral("CameraPortOverride"));
    EXPECT_EQ(CameraDeviceBrowser::fromDefaults(defaults).portOverride(), port());
}

} // namespace
