/*
 * Runs the photo junk scans and the cache clean against a fake device library and checks what they
 * list, tick, delete and report. A test writes the library, builds a scan on a device, a control
 * and the fixture's notification center, then starts it and asserts at once, so scans and cleans
 * must finish before their calls return. Results are read from the scan object and from the
 * recorder, which keeps the posted notifications in order. Versions before iOS 8 take their own
 * branch because they have no trashed state.
 */
#include "JunkDeviceFixture.h"

#include "DeviceNotifications.h"
#include "GRVEditerPhotoScan.h"
#include "GRVOtherPhotoScan.h"
#include "GRVPhotoCacheScan.h"
#include "GRVPhotoTrashScan.h"
#include "GRVScanType.h"

using namespace GRVCleanerNotifications;
using junklib::Library;

namespace {

// Keeps the scan's own order, so comparing the result with a list checks the order as well as the
// content.
QStringList pathsOf(const GRVPhotoList &photos, bool original = false)
{
    QStringList out;
    for (const auto &p : photos)
        out << (original ? p->originalFilePath() : p->allPath());
    return out;
}

// A notification without the key reads as 0, because an empty QVariant converts to 0. A missing
// rate therefore shows up as a wrong number in the list rather than as a shorter list.
QList<float> rates(const std::vector<Notification> &ns, const QString &key = kScanRate)
{
    QList<float> out;
    for (const auto &n : ns)
        out << n.userInfo.value(key).toFloat();
    return out;
}

} // namespace

class JunkScanByVersion : public JunkDeviceFixture, public ::testing::WithParamInterface<const char *> {};

// The versions lie on both sides of iOS 8, so library->eight() sends these tests down both of
// their branches.
INSTANTIATE_TEST_SUITE_P(Versions, JunkScanByVersion, ::testing::Values("6.1.3", "7.1.2", "8.1", "8.3", "9.3"));

TEST_P(JunkScanByVersion, TrashScanFindsExactlyTheTrashedPhotos)
{
    const GRVJunkDevice device = writeLibrary(GetParam());
    GRVPhotoTrashScan scan(device, GRVScanControl::create(), &center);
    scan.startScanWithPathArray();

    const auto complete = recorder.named(kCompleteScan);
    // This has to be an ASSERT, since complete[0] is read below and would be out of range on an
    // empty list.
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_FALSE(complete[0].userInfo.value(kScanError).toBool());
    if (!library->eight()) {
        // No recently-deleted state before iOS 8: a normal, empty end.
        EXPECT_EQ(recorder.names(), QStringList({kStartScan, kCompleteScan}));
        EXPECT_TRUE(scan.photoItems().empty());
        return;
    }
    EXPECT_EQ(pathsOf(scan.photoItems()), QStringList({Library::photo(4), Library::photo(5), Library::photo(7)}));
    EXPECT_EQ(rates(recorder.named(kProgressScan)), QList<float>({1.f / 3, 2.f / 3, 1.f}));
    const GRVPhotoEntity &photo = *scan.photoItems()[0];
    EXPECT_EQ(photo.checkState(), 1);
    // The two keys of photo 4 differ, 4 here and 104 below, so a scan that mixed them up would
    // fail.
    EXPECT_EQ(photo.asset(), 4);
    EXPECT_EQ(photo.addtionZPK(), 104);
    EXPECT_EQ(photo.thumbPath(), QString("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0004.JPG/5003.JPG"));
    const GRVPhotoEntity &video = *scan.photoItems()[1];
    // This path starts with a slash while the thumbnail path above does not. Code that joins
    // either to a root has to cope with both forms.
    EXPECT_EQ(video.videoPath(), QString("/PhotoData/Metadata/DCIM/100APPLE/IMG_0005.THM"));
    EXPECT_TRUE(video.thumbPath().isEmpty());
    EXPECT_EQ(scan.getScanResult().checkFileCount, 3);
    EXPECT_EQ(complete[0].userInfo.value(kScanCount).toLongLong(), 3);
    EXPECT_EQ(complete[0].userInfo.value(kScanType).toInt(), GRVScanTypePhotoTrash);
}

TEST_P(JunkScanByVersion, EditedScanFindsEditedPhotosThatHaveARendering)
{
    const GRVJunkDevice device = writeLibrary(GetParam());
    GRVEditerPhotoScan scan(device, GRVScanTypeEditerPhoto, GRVScanControl::create(), &center);
    scan.startScanWithPathArray();

    // Photo 3 has no rendering; photo 7 (iOS 8+) is trashed.
    ASSERT_EQ(pathsOf(scan.photoItems(), true), QStringList({Library::photo(1), Library::photo(2), Library::photo(12)}));
    const GRVPhotoEntity &portrait = *scan.photoItems()[0];
    EXPECT_EQ(portrait.editerFilePath(), library->rendering(1));
    // Orientation 6 is a quarter turn, so the sides are swapped compared with the 40 by 30 of
    // photo 12 below.
    EXPECT_EQ(QSize(portrait.editerFileWidth(), portrait.editerFileHeight()), QSize(30, 40));   // orientation 6
    EXPECT_EQ(portrait.zpk(), 101);
    EXPECT_EQ(portrait.asset(), 1);
    EXPECT_EQ(portrait.oriCheckState(), 1);
    EXPECT_EQ(portrait.editCheckState(), 0);
    EXPECT_EQ(portrait.mark(), 0);
    const GRVPhotoEntity &lesser = *scan.photoItems()[1];
    EXPECT_EQ(lesser.editerFilePath(), library->rendering(2));
    EXPECT_EQ(lesser.oriCheckState(), 0);   // never offered as the photo's replacement
    EXPECT_EQ(QSize(scan.photoItems()[2]->editerFileWidth(), scan.photoItems()[2]->editerFileHeight()), QSize(40, 30));

    // Keys: 1, 2, 3, 12 (and 7 on iOS 8+); the rate counts matched rows, dropped ones included.
    const float keys = library->eight() ? 5.f : 4.f;
    // Photo 3 is matched third and dropped, so it moves the count on but posts no rate. With 5
    // keys the rates are 0.2, 0.4 and 0.8, and trashed photo 7 takes the last step in silence.
    // With 4 keys photo 12 is the last row and its rate is 1.
    EXPECT_EQ(rates(recorder.named(kProgressScan)), QList<float>({1 / keys, 2 / keys, 4 / keys}));
    const auto complete = recorder.named(kCompleteScan);
    ASSERT_EQ(complete.size(), 1u);
    // The count is 6 for three listed photos, so it must not be taken for the size of
    // photoItems().
    EXPECT_EQ(complete[0].userInfo.value(kScanCount).toLongLong(), 6);
    EXPECT_FLOAT_EQ(complete[0].userInfo.value(kScanRate).toFloat(), 1.f);
    const GRVResultList &r = scan.getScanResult();
    // Photos 1 and 12 are ticked and photo 2 is not, so the ticked size is the sum of those two
    // originals alone.
    EXPECT_EQ(r.checkFileCount, 2);
    EXPECT_EQ(r.checkFileSize, portrait.originalFileSize() + scan.photoItems()[2]->originalFileSize());
}

// No library is written here, so the scans find no database. They must still post a start and a
// completion, with no progress between them, or a listener would wait forever.
TEST_F(JunkDeviceFixture, ScansWithoutAPhotoDatabaseEndWithTheErrorFlag)
{
    GRVPhotoTrashScan trash(junkDevice("9.3"), GRVScanControl::create(), &center);
    trash.startScanWithPathArray();
    GRVEditerPhotoScan edited(junkDevice("9.3"), GRVScanTypeEditerPhoto, GRVScanControl::create(), &center);
    edited.startScanWithPathArray();
    EXPECT_EQ(recorder.names(), QStringList({kStartScan, kCompleteScan, kStartScan, kCompleteScan}));
    for (const auto &n : recorder.named(kCompleteScan))
        EXPECT_TRUE(n.userInfo.value(kScanError).toBool());
}

TEST_F(JunkDeviceFixture, CacheScanNeverFollowsALinkAndTheCleanDeletesOnlyWhatItFound)
{
    writeLibrary("9.3");
    const auto before = deviceFiles();
    GRVPhotoCacheScan scan(junkDevice("9.3"), GRVScanTypePhotoCache, GRVScanControl::create(), &center);
    scan.startScanWithPathArray({"/DCIM/.THMB", "/Missing/Folder", "/PhotoData/Backup", "/Books/Backup"});

    QStringList found;
    for (const auto &f : scan.getScanResult().scanItems)
        found << f->filePath.mid(f->filePath.startsWith(u'/') ? 1 : 0);
    // Sorted because the order in which a folder's entries are listed is not part of what is
    // tested.
    found.sort();
    EXPECT_EQ(found, QStringList({"Books/Backup/z.bin", "DCIM/.THMB/a.thm", "DCIM/.THMB/sub/b.thm", "DCIM/.THMB/sub/c.thm",
                                  "PhotoData/Backup/sub/y.bin", "PhotoData/Backup/x.bin"}));
    EXPECT_EQ(scan.getScanResult().checkFileSize, 210);
    const QList<float> scanRates = rates(recorder.named(kProgressScan));
    ASSERT_FALSE(scanRates.isEmpty());
    EXPECT_FLOAT_EQ(scanRates.last(), 1.f);
    for (qsizetype i = 1; i < scanRates.size(); ++i)
        EXPECT_LE(scanRates[i - 1], scanRates[i]);

    // One file unchecked by the user; another turned into a link to the photos since the scan.
    scan.getScanResult().scanItems[0]->checkState = 0;
    // Written after the first snapshot, so the loop over that snapshot below does not cover it and
    // it gets its own check.
    library->put("DCIM/100APPLE/x.bin", "photo-side file");
    QFile::remove(library->path("PhotoData/Backup/x.bin"));
    library->link("PhotoData/Backup/x.bin", "../../DCIM/100APPLE/x.bin");
    // And one the device refuses to delete: not counted as cleaned.
    faulty->refuse("unlink", "Books/Backup/z.bin");
    scan.cleanScanItem();

    const GRVCleanResultPtr result = scan.lastCleanResult();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->success);
    // Six files were found and one was unticked, which leaves five to handle: 3 cleaned, the link
    // dropped and the refused one failed. This relies on the unticked first item being neither the
    // link nor the refused file.
    EXPECT_EQ(result->count(GRVCleanItemResult::Outcome::Cleaned), 3);
    EXPECT_EQ(result->count(GRVCleanItemResult::Outcome::Dropped), 1);
    EXPECT_EQ(result->count(GRVCleanItemResult::Outcome::Failed), 1);
    EXPECT_EQ(scan.getScanResult().cleanFileCount, 3);
    EXPECT_TRUE(QFile::exists(library->path("Books/Backup/z.bin")));
    const auto after = deviceFiles();
    // A photo deleted by mistake is missing from the second snapshot and reads as an empty value,
    // which then differs from the recorded one.
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (it.key().startsWith(QLatin1String("DCIM/100APPLE"))) {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    EXPECT_TRUE(after.contains("DCIM/100APPLE/x.bin"));
    EXPECT_FALSE(after.contains("DCIM/.THMB/sub/b.thm"));
    EXPECT_EQ(result->bytesFreed, scan.getScanResult().cleanFileSize);
    const auto cleanRates = rates(recorder.named(kProgressClean), kCleanRate);
    // One rate for each of the five ticked files, whether it was cleaned, dropped or failed.
    ASSERT_EQ(cleanRates.size(), 5);
    EXPECT_LT(cleanRates.last(), 1.f);   // the denominator is what was found
    const auto complete = recorder.named(kCompleteClean);
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(complete[0].userInfo.value(kCleanFreed).toLongLong(), result->bytesFreed);
}

// The file is found but starts unticked, so the clean has no work. The exact list of names shows
// that it posts neither a start nor any progress of its own.
TEST_F(JunkDeviceFixture, CacheCleanWithNothingCheckedPostsOnlyTheCompletion)
{
    writeLibrary("9.3");
    GRVPhotoCacheScan scan(junkDevice("9.3"), GRVScanTypeAllFilesUnchecked, GRVScanControl::create(), &center);
    scan.startScanWithPathArray({"/Books/Backup"});
    scan.cleanScanItem();
    EXPECT_EQ(recorder.names(), QStringList({kStartScan, kProgressScan, kCompleteScan, kCompleteClean}));
    EXPECT_TRUE(QFile::exists(library->path("Books/Backup/z.bin")));
}

TEST_F(JunkDeviceFixture, AStoppedScanKeepsWhatItFoundAndEnds)
{
    writeLibrary("9.3");
    const auto control = GRVScanControl::create();
    GRVPhotoCacheScan scan(junkDevice("9.3"), GRVScanTypePhotoCache, control, &center);
    // The stop is called from inside the first progress notification, after one file has been
    // found. The scan must notice it before adding a second.
    center.addObserver(kProgressScan, [&](const Notification &) { control->stopScan(); });
    scan.startScanWithPathArray({"/DCIM/.THMB", "/PhotoData/Backup", "/Books/Backup"});
    EXPECT_EQ(scan.getScanResult().scanItems.size(), 1);
    EXPECT_EQ(recorder.names().last(), kCompleteScan);
}

TEST_F(JunkDeviceFixture, OtherPhotoScanSkipsApplePhotosAndReadsTenAsNine)
{
    for (const char *version : {"9.3", "10.2"}) {
        SCOPED_TRACE(version);
        // The library stays in its 9.3 form in both passes and only the device's version changes,
        // so the 10.2 pass succeeds only if that version is read with the layout used for 9.
        writeLibrary("9.3");
        GRVOtherPhotoScan scan(junkDevice(version), GRVScanControl::create(), &center);
        scan.startScanWithPathArray();
        EXPECT_EQ(pathsOf(scan.photoItems()), QStringList({Library::photo(8), Library::photo(10)}));
        for (const auto &p : scan.photoItems())
            EXPECT_EQ(p->checkState(), 0);
        EXPECT_EQ(scan.getScanResult().checkFileCount, 0);
        // The answer is a number and not a bool: 1 for an Apple photo and -1 for a path the
        // library does not have. Testing it as true or false would take -1 for a yes.
        EXPECT_EQ(scan.checkisApplePhoto(Library::photo(9)), 1);
        EXPECT_EQ(scan.checkisApplePhoto("DCIM/100APPLE/none.JPG"), -1);
    }
}
