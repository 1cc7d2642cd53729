/*
 * Exercises the photo delete path from planning through running to checking and summing up,
 * against an in-memory device instead of a phone. The fake holds a set of file paths and a set of
 * library keys; its delete calls change those sets, and the later check reads the same sets back,
 * so a reported success can be compared with what is really left. Some tests call verify directly
 * with hand-written attempts, others go through plan and run. Flags on the fake must be set before
 * the run, since they steer how it answers.
 */
#include <PhotoDelete.h>

#include <StringTable.h>

#include <gtest/gtest.h>


namespace {

// One number feeds the name, the full path and the key, so they cannot disagree: folder
// DCIM/100APPLE with n = 1 gives the path DCIM/100APPLE/IMG_1.JPG and key 1. The fake device looks
// files up by that full path and synced photos by that key.
GRVPhotoEntityPtr devicePhoto(const QString &folder, int n)
{
    auto p = std::make_shared<GRVPhotoEntity>();
    p->setPhotoPath(folder);
    p->setPhotoName(QStringLiteral("IMG_%1.JPG").arg(n));
    p->setAllPath(folder + QStringLiteral("/IMG_%1.JPG").arg(n));
    p->setPhotoZpk(n);
    return p;
}

class TableDevice : public PhotoDelete::Device
{
public:
    QSet<QString> files;
    // An empty set means the library was read and lists nothing; nullopt means it could not be
    // read. The check has to treat the two differently, so tests pick one on purpose.
    std::optional<QSet<int>> synced = QSet<int>{};
    // Affects file queries only. The library can still be read while this is false, which lets a
    // test silence one source and not the other.
    bool answers = true;
    int syncedReads = 0;

    bool holdBackSync = false;
    int cameraRuns = 0;
    // Independent of answers: a test that imitates an unplugged device has to set both.
    bool left = false;
    QString note;
    GRVPhotoList putBack;

    std::vector<PhotoDelete::Attempt> deleteCameraPhotos(const GRVPhotoList &records) override
    {
        // Counts calls rather than records, so a test can tell that the camera step was not
        // entered at all.
        ++cameraRuns;
        std::vector<PhotoDelete::Attempt> attempts;
        for (const auto &r : records) {
            // Removing a path that is not in the set does nothing, and the attempt is still
            // reported as done. Failed camera attempts are therefore written by hand in the tests
            // that call verify.
            files.remove(r->allPath());
            attempts.push_back({r, true, {}});
        }
        return attempts;
    }
    std::vector<PhotoDelete::Attempt> deleteSyncedPhotos(const GRVPhotoList &records, QObject *) override
    {
        std::vector<PhotoDelete::Attempt> attempts;
        for (const auto &r : records) {
            // A held-back record keeps both its file and its key. Only this branch sets the
            // attempt's fourth field; the successful attempts leave it at its default.
            if (holdBackSync) {
                attempts.push_back({r, false, QStringLiteral("the delete was cancelled"), true});
                continue;
            }
            files.remove(r->allPath());
            // Needs synced to hold a set. The test that clears it calls verify directly and so
            // does not pass through here.
            synced->remove(r->photoZpk());
            attempts.push_back({r, true, {}});
        }
        return attempts;
    }
    void stop() override {}
    std::optional<bool> fileExists(const QString &path) override
    {
        // Three answers are possible: present, absent, or no answer. Returning false here instead
        // would make a silent device look like one from which the file is gone.
        if (!answers)
            return std::nullopt;
        return files.contains(path);
    }
    std::optional<QSet<int>> syncedPhotoKeys() override
    {
        ++syncedReads;
        return synced;
    }
    bool hasLeft() override { return left; }
    GRVPhotoList replacedPhotos() const override { return putBack; }
    QString rescueNote() const override { return note; }
};

// A camera-roll photo (key 1) and a synced photo (key 2).
GRVPhotoList cameraAndSyncedPhoto()
{
    return {devicePhoto(QStringLiteral("DCIM/100APPLE"), 1), devicePhoto(QStringLiteral("PhotoData/Sync/100SYNCD"), 2)};
}

// A device holding the records' files, the synced ones listed in its library.
TableDevice holding(const GRVPhotoList &records)
{
    TableDevice device;
    device.synced = QSet<int>{};
    for (const auto &r : records) {
        device.files.insert(r->allPath());
        // Only synced records get a library key. For the camera and synced pair above, the device
        // ends up with two files but just key 2 in its library.
        if (PhotoDelete::pathOf(*r) == PhotoDelete::Path::PhotoSync)
            device.synced->insert(r->photoZpk());
    }
    return device;
}

TEST(PhotoDelete, PathByWhereTheRecordLives)
{
    struct Case
    {
        QString folder;
        PhotoDelete::Path path;
    } cases[] = {
        {QStringLiteral("DCIM/100APPLE"), PhotoDelete::Path::Camera},
        {QStringLiteral("DCIM/101APPLE"), PhotoDelete::Path::Camera},
        {QStringLiteral("PhotoData/Sync/100SYNCD"), PhotoDelete::Path::PhotoSync},
        {QStringLiteral("DCIMX/100APPLE"), PhotoDelete::Path::PhotoSync},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        auto record = devicePhoto(c.folder, 1);
        // The album key no longer decides: a user album's photo (positive key) is a camera file.
        record->setAlbumZpk(5);
        EXPECT_EQ(PhotoDelete::pathOf(*record), c.path);
    }
    // The null entry is dropped rather than counted, so four inputs give two camera records and
    // one synced record.
    const PhotoDelete::Plan plan =
        PhotoDelete::plan({devicePhoto(QStringLiteral("DCIM/100APPLE"), 1),
                           devicePhoto(QStringLiteral("PhotoData/Sync/100SYNCD"), 2), nullptr,
                           devicePhoto(QStringLiteral("DCIM/100APPLE"), 3)});
    EXPECT_EQ(plan.camera.size(), 2u);
    EXPECT_EQ(plan.photoSync.size(), 1u);
}

TEST(PhotoDelete, OnlyWhatIsGoneFromTheDeviceIsCalledDeleted)
{
    const QString dcim = QStringLiteral("DCIM/100APPLE");
    const QString sync = QStringLiteral("PhotoData/Sync/100SYNCD");
    // noPath has no path to ask the device about, so even an attempt reported as successful ends
    // as NotChecked.
    auto gone = devicePhoto(dcim, 1), kept = devicePhoto(dcim, 2), syncGone = devicePhoto(sync, 3),
         syncListed = devicePhoto(sync, 4), noPath = std::make_shared<GRVPhotoEntity>();
    TableDevice device;
    // Only IMG_2 is still a file and only key 4 is still listed. Record 3 has neither and counts
    // as deleted; record 4 has no file, but its library entry alone keeps it on the device.
    device.files = {kept->allPath()};
    device.synced = QSet<int>{4};
    const PhotoDelete::Report report =
        PhotoDelete::verify({{gone, true, {}}, {kept, true, {}}, {noPath, true, {}}},
                            {{syncGone, true, {}}, {syncListed, true, {}}}, device);
    // Items come back with the camera attempts first and then the synced ones, in the order given.
    // The assertion stops the test before the indexes below could run past the end.
    ASSERT_EQ(report.items.size(), 5u);
    EXPECT_EQ(report.items[0].outcome, PhotoDelete::Outcome::Deleted);
    EXPECT_EQ(report.items[1].outcome, PhotoDelete::Outcome::StillOnDevice) << "reported deleted, file still there";
    EXPECT_EQ(report.items[2].outcome, PhotoDelete::Outcome::NotChecked);
    EXPECT_EQ(report.items[3].outcome, PhotoDelete::Outcome::Deleted);
    EXPECT_EQ(report.items[4].outcome, PhotoDelete::Outcome::StillOnDevice) << "the library still lists it";
    EXPECT_EQ(device.syncedReads, 1) << "one fresh read for the whole check";
    EXPECT_EQ(report.count(PhotoDelete::Outcome::Deleted), 2);
}

TEST(PhotoDelete, AFileThatWasAbsentBeforeTheRunIsNotCalledDeleted)
{
    // Originals kept only in the cloud cache: no camera file, and the run said it did not
    // delete them. Their absence proves nothing.
    const QString dcim = QStringLiteral("DCIM/100APPLE");
    const QString sync = QStringLiteral("PhotoData/Sync/100SYNCD");
    auto cloudOnly = devicePhoto(dcim, 1), syncNotDone = devicePhoto(sync, 2);
    TableDevice device;
    device.synced = QSet<int>{};
    const QString why = QStringLiteral("the camera does not list the file");
    const PhotoDelete::Report report =
        PhotoDelete::verify({{cloudOnly, false, why}}, {{syncNotDone, false, QStringLiteral("not done")}}, device);
    ASSERT_EQ(report.items.size(), 2u);
    // The exact outcome is left open here; what matters is that it is not Deleted and that a
    // reason is given.
    for (const auto &item : report.items) {
        EXPECT_NE(item.outcome, PhotoDelete::Outcome::Deleted) << item.record->photoName().toStdString();
        EXPECT_FALSE(item.reason.isEmpty());
    }
    EXPECT_EQ(report.items[0].reason, why);
    EXPECT_EQ(report.count(PhotoDelete::Outcome::Deleted), 0);
}

TEST(PhotoDelete, AnUnansweringDeviceOrLibraryLeavesRecordsUnchecked)
{
    auto camera = devicePhoto(QStringLiteral("DCIM/100APPLE"), 1);
    auto synced = devicePhoto(QStringLiteral("PhotoData/Sync/100SYNCD"), 2);
    TableDevice gone;
    // The library still answers with an empty set here, yet the synced record stays unchecked: a
    // missing key is no proof without an answer about the file.
    gone.answers = false;
    PhotoDelete::Report report = PhotoDelete::verify({{camera, true, {}}}, {{synced, true, {}}}, gone);
    EXPECT_EQ(report.count(PhotoDelete::Outcome::NotChecked), 2);

    TableDevice unread;
    // The reverse case: the device answers that the file is absent, but the library cannot be
    // read, so the record is again NotChecked.
    unread.synced = std::nullopt;
    report = PhotoDelete::verify({}, {{synced, true, {}}}, unread);
    EXPECT_EQ(report.items.at(0).outcome, PhotoDelete::Outcome::NotChecked);
    EXPECT_FALSE(PhotoDelete::summary(report).isEmpty());
}

TEST(PhotoDelete, TheSummarySaysWhatHappenedAndLeavesTheLibrarysWordsToTheLog)
{
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    auto gone = devicePhoto(QStringLiteral("DCIM/100APPLE"), 1);
    auto kept = devicePhoto(QStringLiteral("DCIM/100APPLE"), 2);
    TableDevice device;
    device.files = {kept->allPath()};
    // Holds each of the five fragments searched for below, so a summary that copied the reason
    // into its text would fail.
    const QString why = QStringLiteral("gp_camera_file_delete failed: cancelled [-1] /store_00010001/DCIM/100APPLE");
    const PhotoDelete::Report report = PhotoDelete::verify({{gone, true, {}}, {kept, false, why}}, {}, device);
    ASSERT_EQ(report.count(PhotoDelete::Outcome::StillOnDevice), 1);
    const QString text = PhotoDelete::summary(report);
    EXPECT_TRUE(text.contains(StringTable::localizedString(QStringLiteral("Delete_Report_Still_Txt")).arg(1)))
        << text.toStdString();
    for (const char *detail : {"gp_camera", "cancelled", "[-1]", "/store_", "DCIM"})
        EXPECT_FALSE(text.contains(QLatin1String(detail))) << detail << " in: " << text.toStdString();
}

TEST(PhotoDelete, AHeldBackPhotoSyncMeansNothingIsDeletedAtAll)
{
    for (const bool heldBack : {false, true}) {
        SCOPED_TRACE(heldBack ? "held back" : "confirmed");
        const GRVPhotoList records = cameraAndSyncedPhoto();
        TableDevice device = holding(records);
        device.holdBackSync = heldBack;
        // The photo sync step has to come first, because a cancel there must stop the camera step.
        // With the order reversed, the camera file would be gone before the cancel was known.
        const PhotoDelete::Report report = PhotoDelete::run(PhotoDelete::plan(records), device, nullptr).report;
        ASSERT_EQ(report.items.size(), 2u);
        EXPECT_EQ(device.cameraRuns, heldBack ? 0 : 1) << "the camera runs only after the photo sync went ahead";
        EXPECT_EQ(report.count(PhotoDelete::Outcome::Deleted), heldBack ? 0 : 2);
        EXPECT_EQ(device.files.size(), heldBack ? 2 : 0);
        if (heldBack) {
            // The camera record was never attempted, so the cancel reason it carries must have
            // been passed on to it from the photo sync.
            for (const auto &item : report.items)
                EXPECT_TRUE(item.reason.contains(QStringLiteral("cancelled"))) << item.reason.toStdString();
        }
    }
}

// Whoever runs a delete gets from the one run what it tells the user now and what it leaves for
// the device's next page: the rescue note, the attempts to check again, whether the device went
// before the check, and the photos the photo sync put back.
TEST(PhotoDelete, ARunTellsWhatItDidAndWhatItCouldNotCheck)
{
    for (const bool unplugged : {false, true}) {
        SCOPED_TRACE(unplugged ? "unplugged before the check" : "checked");
        const GRVPhotoList records = cameraAndSyncedPhoto();
        TableDevice device = holding(records);
        device.note = QStringLiteral("2 damaged photos were saved to the computer first.");
        device.putBack = {devicePhoto(QStringLiteral("PhotoData/Sync/100SYNCD"), 3)};
        // The fake still carries out both deletes, but nothing can be confirmed afterwards, so the
        // count of deleted photos is 0 instead of 2 while both attempts remain for a later check.
        device.answers = !unplugged;
        device.left = unplugged;
        const PhotoDelete::Run run = PhotoDelete::run(PhotoDelete::plan(records), device, nullptr);
        EXPECT_EQ(run.attempts.camera.size(), 1u);
        EXPECT_EQ(run.attempts.photoSync.size(), 1u);
        EXPECT_EQ(run.report.rescueNote, device.note);
        EXPECT_TRUE(PhotoDelete::summary(run.report).contains(device.note));
        EXPECT_EQ(run.report.count(PhotoDelete::Outcome::Deleted), unplugged ? 0 : 2);
        EXPECT_EQ(run.deviceLeft, unplugged);
        EXPECT_EQ(run.replaced, device.putBack);
    }
}

} // namespace
