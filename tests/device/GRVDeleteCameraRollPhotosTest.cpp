// Camera-roll deletion over the real libgphoto2 path: a generated DCIM tree served as a camera
// by the directory driver at a forced port, photo records as the photo page passes them.
#include "GRVDeleteCameraRollPhotos.h"
#include "GRVPhotoEntity.h"
#include "NotificationCenter.h"

#include "FolderCameraFixture.h"
#include "Undeletable.h"

#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace {

// Runs camera-roll deletions on a generated folder tree and checks both the states a run reports
// and the files left on disk. Records become folder and name pairs in makeRun; startDeviceBrowser
// then starts the run, and waitForDeleteComplete must return true before the results are read.
// Results stand in the order of the records, and the end of a run says nothing about success,
// which only the states tell. Two table tests at the end need no camera and check the rules for
// choosing a camera and for matching its folders.
constexpr int kWaitMs = 60000;   // a bound for a loaded machine, not an expected time
using State = CameraRollDeleteState;

// Only the folder and the name are set, because these two are all that photosOf hands to the run.
GRVPhotoEntityPtr record(const QString &folder, const QString &name)
{
    auto photo = std::make_shared<GRVPhotoEntity>();
    photo->setPhotoPath(folder);
    photo->setPhotoName(name);
    return photo;
}

// Keeps order and duplicates, so the result at an index belongs to the record at the same index.
std::vector<CameraRollPhoto> photosOf(const GRVPhotoList &records)
{
    std::vector<CameraRollPhoto> photos;
    for (const auto &r : records)
        photos.push_back({r->photoPath(), r->photoName()});
    return photos;
}

// Gives each test a fresh camera roll and gathers the progress notifications of its runs. The list
// is guarded by the mutex because a run may post from a thread other than the test's.
class GRVDeleteCameraRollPhotosTest : public FolderCameraFixture {
protected:
    void SetUp() override
    {
        FolderCameraFixture::SetUp();
        writeCameraRoll();
        progressToken = center.addObserver(QStringLiteral("Trans_FileProgress"), [this](const Notification &n) {
            std::lock_guard lock(mutex);
            progress.append(n.userInfo);
        });
    }

    // The device id is a fixed made-up one. At a forced port a camera without a serial number is
    // accepted whatever the id is, as the camera choice test below shows. Limits left out take the
    // class's defaults.
    std::unique_ptr<GRVDeleteCameraRollPhotos> makeRun(const GRVPhotoList &records, const QString &forcedPort,
                                                       GRVDeleteCameraRollPhotos::Limits limits = {})
    {
        return std::make_unique<GRVDeleteCameraRollPhotos>(photosOf(records), QStringLiteral("0123456789abcdef"),
                                                           CameraDeviceBrowser(forcedPort), center, limits);
    }
    // Reduces the results to their states, in record order, so that a whole run can be compared
    // with one expected list.
    std::vector<State> states(const GRVDeleteCameraRollPhotos &run)
    {
        std::vector<State> out;
        for (const auto &r : run.results())
            out.push_back(r.state);
        return out;
    }

    NotificationCenter center;
    NotificationCenter::Token progressToken = 0;
    std::mutex mutex;
    QList<QVariantMap> progress;
};

TEST_F(GRVDeleteCameraRollPhotosTest, DeletesByFolderAndName)
{
    const QString a1 = QStringLiteral("DCIM/100APPLE/IMG_0001.JPG");
    const QString a2 = QStringLiteral("DCIM/100APPLE/IMG_0002.JPG");
    const QString b1 = QStringLiteral("DCIM/101APPLE/IMG_0001.JPG");
    // The files in gone and kept are checked on disk, apart from the reported states. In the first
    // case 101APPLE/IMG_0001.JPG must go while the file of the same name in 100APPLE stays. A
    // photo chosen twice gives two Deleted states for one removed file, and a name that differs
    // only in letter case does not match.
    const struct Case {
        const char *what;
        GRVPhotoList records;
        std::vector<State> expected;
        QStringList gone;
        QStringList kept;
    } cases[] = {
        {"the chosen one of two same-named photos",
         {record(QStringLiteral("DCIM/101APPLE"), QStringLiteral("IMG_0001.JPG"))},
         {State::Deleted}, {b1}, {a1, a2}},
        {"two photos, and one that is not on the camera",
         {record(QStringLiteral("DCIM/100APPLE"), QStringLiteral("IMG_0002.JPG")),
          record(QStringLiteral("DCIM/100APPLE"), QStringLiteral("IMG_0099.JPG")),
          record(QStringLiteral("DCIM/100APPLE"), QStringLiteral("IMG_0001.JPG"))},
         {State::Deleted, State::NotOnCamera, State::Deleted}, {a1, a2}, {b1}},
        {"the same photo chosen twice",
         {record(QStringLiteral("DCIM/100APPLE"), QStringLiteral("IMG_0001.JPG")),
          record(QStringLiteral("DCIM/100APPLE"), QStringLiteral("IMG_0001.JPG"))},
         {State::Deleted, State::Deleted}, {a1}, {a2, b1}},
        {"a bare name without its folder is never enough",
         {record(QString(), QStringLiteral("IMG_0001.JPG")),
          record(QStringLiteral("DCIM/102APPLE"), QStringLiteral("IMG_0001.JPG")),
          record(QStringLiteral("DCIM/100APPLE"), QStringLiteral("img_0002.jpg"))},
         {State::NotOnCamera, State::NotOnCamera, State::NotOnCamera}, {}, {a1, a2, b1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases have deleted files, so the tree is written again before each one.
        writeCameraRoll();
        progress.clear();
        auto run = makeRun(c.records, port());
        run->startDeviceBrowser();
        ASSERT_TRUE(run->waitForDeleteComplete(kWaitMs));
        EXPECT_TRUE(run->isDeleteComplete());
        EXPECT_EQ(states(*run), c.expected);
        for (const QString &path : c.gone)
            EXPECT_FALSE(exists(path)) << path.toStdString();
        for (const QString &path : c.kept)
            EXPECT_TRUE(exists(path)) << path.toStdString();
        // Counts the records passed in, including duplicates and photos the camera does not have.
        EXPECT_EQ(run->allCount(), int(c.records.size()));
        std::lock_guard lock(mutex);
        // A run that deletes nothing posts no progress. Otherwise there is exactly one
        // notification, whose total is the number of records and not of deletions: the second case
        // deletes two files of three records and must report 1.0 and 3.0.
        if (c.gone.isEmpty()) {
            EXPECT_TRUE(progress.isEmpty());
        } else {
            ASSERT_EQ(progress.size(), 1);
            EXPECT_EQ(progress[0].value(QStringLiteral("CurProgress")), QVariant(1.0));
            EXPECT_EQ(progress[0].value(QStringLiteral("TotalProgress")), QVariant(double(c.records.size())));
        }
    }
}

TEST_F(GRVDeleteCameraRollPhotosTest, EveryFailureEndsWithAResult)
{
    const GRVPhotoList one{record(QStringLiteral("DCIM/100APPLE"), QStringLiteral("IMG_0001.JPG"))};
    using Limits = GRVDeleteCameraRollPhotos::Limits;
    // The three limits are milliseconds for finding the camera, for waiting until it is ready and
    // for the deletion. A zero makes that one phase run out of time while the others keep ample
    // time, so Limits{15000, 0, 60000} must end in CameraNotReady.
    const struct Case {
        const char *what;
        QString port;
        Limits limits;
        State expected;
    } cases[] = {
        {"no camera is detected", QString(), Limits{}, State::CameraNotFound},
        {"the forced port's camera never lists its files", QStringLiteral("disk:/nonexistent/corvo-camera"), Limits{},
         State::CameraNotReady},
        {"out of time looking for the camera", port(), Limits{0, 60000, 60000}, State::CameraNotFound},
        {"out of time waiting for the camera to be ready", port(), Limits{15000, 0, 60000}, State::CameraNotReady},
        {"out of time before the deletion", port(), Limits{15000, 60000, 0}, State::Stopped},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto run = makeRun(one, c.port, c.limits);
        run->startDeviceBrowser();
        // A failed run must still complete; false here would mean that the wait itself timed out.
        ASSERT_TRUE(run->waitForDeleteComplete(kWaitMs));
        const auto results = run->results();
        // Even when no camera was reached, the record gets its own result with a message, and its
        // file is untouched.
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].state, c.expected);
        EXPECT_FALSE(results[0].message.isEmpty());
        EXPECT_TRUE(exists(QStringLiteral("DCIM/100APPLE/IMG_0001.JPG")));
    }
}

TEST_F(GRVDeleteCameraRollPhotosTest, FileGoneBeforeTheDeleteIsAFailureNotASuccess)
{
    const GRVPhotoList records{record(QStringLiteral("DCIM/100APPLE"), QStringLiteral("IMG_0001.JPG")),
                               record(QStringLiteral("DCIM/100APPLE"), QStringLiteral("IMG_0002.JPG"))};
    auto run = makeRun(records, port());
    // The hook has to be set before the start. It removes the file after the camera has listed it,
    // so the photo is matched and its deletion then fails; removed earlier, it could come out as
    // NotOnCamera.
    run->setBeforeDeleteHook([this] { QFile::remove(mediaFile(QStringLiteral("DCIM/100APPLE/IMG_0001.JPG"))); });
    run->startDeviceBrowser();
    ASSERT_TRUE(run->waitForDeleteComplete(kWaitMs));
    const auto results = run->results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].state, State::DeleteFailed);
    // The camera still lists the file it listed a moment ago; the driver's own deletion fails.
    EXPECT_TRUE(results[0].message.contains(QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"))) << results[0].message.toStdString();
    // One failed deletion does not end the run: the next photo is still deleted, and deletedCount
    // leaves the failed one out.
    EXPECT_EQ(results[1].state, State::Deleted);
    EXPECT_EQ(run->deletedCount(), 1);
}

TEST_F(GRVDeleteCameraRollPhotosTest, ReadOnlyPhotoIsReportedAndKept)
{
    // Takes the folder as well as the file, since on POSIX systems removing a file depends on
    // write permission for its directory. Declared before the run, the guard outlives it and still
    // holds during the check that the file exists.
    Undeletable guard(mediaFile(QStringLiteral("DCIM/101APPLE")), mediaFile(QStringLiteral("DCIM/101APPLE/IMG_0001.JPG")));
    if (!guard.active())
        GTEST_SKIP() << "this file system cannot make a file undeletable";
    auto run = makeRun({record(QStringLiteral("DCIM/101APPLE"), QStringLiteral("IMG_0001.JPG")),
                        record(QStringLiteral("DCIM/100APPLE"), QStringLiteral("IMG_0002.JPG"))},
                       port());
    run->startDeviceBrowser();
    ASSERT_TRUE(run->waitForDeleteComplete(kWaitMs));
    // The undeletable photo comes first on purpose of the check: the second can only be Deleted if
    // the run goes on after a failure.
    EXPECT_EQ(states(*run), (std::vector<State>{State::DeleteFailed, State::Deleted}));
    EXPECT_TRUE(exists(QStringLiteral("DCIM/101APPLE/IMG_0001.JPG")));
}

TEST_F(GRVDeleteCameraRollPhotosTest, StoppedRunDeletesNothingAndCompletes)
{
    auto run = makeRun({record(QStringLiteral("DCIM/100APPLE"), QStringLiteral("IMG_0001.JPG"))}, port());
    // Stopping comes before the start, so the request must be remembered. The started run still
    // has to complete and give the record a Stopped result, otherwise a waiting caller would hang
    // until its timeout.
    run->stop();
    run->startDeviceBrowser();
    ASSERT_TRUE(run->waitForDeleteComplete(kWaitMs));
    EXPECT_EQ(states(*run), std::vector<State>{State::Stopped});
    EXPECT_TRUE(exists(QStringLiteral("DCIM/100APPLE/IMG_0001.JPG")));
}

// The photo page's view: records in, the run started and awaited on a background queue.
TEST_F(GRVDeleteCameraRollPhotosTest, PhotoPageStartsAndWaitsOffTheMainThread)
{
    const GRVPhotoList chosen{record(QStringLiteral("DCIM/101APPLE"), QStringLiteral("IMG_0001.JPG"))};
    auto run = GRVDeleteCameraRollPhotos::initWithArray(chosen, nullptr);   // no device: nothing can match
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->isDeleteComplete());
    // The lambda holds run by reference, so the future must finish before run leaves scope;
    // waitForFinished sees to that.
    QFuture<bool> waited = QtConcurrent::run([&run] {
        run->startDeviceBrowser();
        // Waiting five seconds longer than the run's own total limit lets the run end by itself
        // first, so true means completion and false a run that overran its limits.
        return run->waitForDeleteComplete(run->totalLimitMs() + 5000);
    });
    waited.waitForFinished();
    EXPECT_TRUE(waited.result());
    EXPECT_EQ(run->results().front().photo, (CameraRollPhoto{QStringLiteral("DCIM/101APPLE"), QStringLiteral("IMG_0001.JPG")}));
    // Any state but Deleted will do, which leaves open at which stage the run gives up.
    EXPECT_NE(run->results().front().state, State::Deleted);
    EXPECT_TRUE(exists(QStringLiteral("DCIM/101APPLE/IMG_0001.JPG")));
}

TEST(CameraRollCameraChoiceTest, SerialNumberOrForcedPort)
{
    const QString mine = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    const QString other = QStringLiteral("fedcba9876543210fedcba9876543210fedcba98");
    // expected is an index into serials, or -1 for no suitable camera. With {other, mine} the
    // answer is 1, because the other device's camera is passed over and not taken as the first one
    // found. A forced port only excuses a missing serial number; a serial number of another device
    // is refused there too.
    const struct {
        const char *what;
        QStringList serials;
        bool forced;
        int expected;
    } cases[] = {
        {"the device's camera", {mine}, false, 0},
        {"another device's camera is ignored", {other, mine}, false, 1},
        {"only another device's camera", {other}, false, -1},
        {"a camera without serial number is not assumed", {QString()}, false, -1},
        {"the forced port's camera without serial number", {QString()}, true, 0},
        {"a forced camera of another device is still refused", {other}, true, -1},
        {"no cameras", {}, true, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GRVDeleteCameraRollPhotos::indexOfDeviceCamera(c.serials, mine, c.forced), c.expected);
    }
    EXPECT_EQ(GRVDeleteCameraRollPhotos::indexOfDeviceCamera({QStringLiteral("")}, QString(), false), -1);
}

TEST(CameraRollFolderMatchTest, FolderFromTheStoresRootAndName)
{
    // A device's camera shows its camera folders at the root of each store; a folder that only
    // ends the same way (the metadata area's mirror of the camera folders) is another folder.
    const struct {
        // The photo's whole folder path must follow directly after the root or after one store
        // folder, compared by whole names and with letter case. Slashes at either end do not
        // matter. So /store_00010001/DCIM/100APPLE fits DCIM/100APPLE, but an x between store and
        // DCIM breaks the match, and 100APPLE alone fits neither /DCIM/100APPLE nor
        // /DCIM/X100APPLE.
        const char *cameraFolder;
        const char *photoPath;
        bool fits;
    } cases[] = {
        {"/DCIM/100APPLE", "DCIM/100APPLE", true},
        {"/store_00010001/DCIM/100APPLE", "DCIM/100APPLE", true},
        {"/store_00010001/DCIM/100APPLE/", "/DCIM/100APPLE/", true},
        {"/DCIM/100APPLE", "100APPLE", false},
        {"/PhotoData/Metadata/DCIM/100APPLE", "DCIM/100APPLE", false},
        {"/store_00010001/PhotoData/Metadata/DCIM/100APPLE", "DCIM/100APPLE", false},
        {"/store_00010001/x/DCIM/100APPLE", "DCIM/100APPLE", false},
        {"/store_00010001", "DCIM/100APPLE", false},
        {"/DCIM/101APPLE", "DCIM/100APPLE", false},
        {"/DCIM/X100APPLE", "100APPLE", false},
        {"/DCIM", "DCIM/100APPLE", false},
        {"/DCIM/100APPLE", "", false},
        {"/DCIM/100apple", "DCIM/100APPLE", false},
    };
    for (const auto &c : cases) {
        // Several rows share a camera folder or a photo path, so the trace names both to identify
        // the failing row.
        SCOPED_TRACE(std::string(c.cameraFolder) + " ~ " + c.photoPath);
        EXPECT_EQ(GRVDeleteCameraRollPhotos::folderMatches(QString::fromUtf8(c.cameraFolder), QString::fromUtf8(c.photoPath)),
                  c.fits);
    }
}

} // namespace
