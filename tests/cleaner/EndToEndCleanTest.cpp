/*
 * Runs scans for edited photos, trashed photos and caches over a generated library, cleans what
 * they found, and checks the outcome twice: as the photo model lists it and file by file. The
 * generator's manifest says what each scan must find. The model and the device's files are
 * recorded before anything is cleaned, since later checks need bytes and paths that the clean
 * removes. The photo clean takes its items from both photo scans, so those must run first; the
 * cache scan cleans its own finds.
 */
#include "JunkDeviceFixture.h"

#include "GRVDeviceBaseInfo.h"
#include "GRVEditerPhotoScan.h"
#include "GRVIPod.h"
#include "GRVInformation.h"
#include "GRVPhotoCacheScan.h"
#include "GRVPhotoTrashScan.h"
#include "GRVScanType.h"
#include "GRVSession.h"

#include <PhotoLibraryGenerator.h>

namespace {

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// The whole run against the simulated device and the generated library with its junk: the
// scans, the clean, then the library read again through the photo model.
TEST_F(JunkDeviceFixture, ScanCleanAndReloadTheLibrary)
{
    const auto manifest = generateLibrary(22);
    ASSERT_TRUE(manifest);
    // With no edited or no trashed photos, the loops near the end would pass without checking
    // anything, so an empty list stops the test here.
    ASSERT_FALSE(manifest->editedPhotos.isEmpty());
    ASSERT_FALSE(manifest->trashedPhotos.isEmpty());

    auto ipod = makeIPod(QStringLiteral("9.3"));
    // Loads a model at each call, so the library is read anew after the clean. A failed load is an
    // EXPECT because a fatal ASSERT returns void and cannot stand in a lambda that returns a
    // value.
    const auto model = [&] {
        auto info = GRVInformation::initWith(ipod, host.filePath("config"));
        const auto loaded = info->loadphotoData();
        EXPECT_TRUE(loaded.ok()) << loaded.message.toStdString();
        return info;
    };
    const auto before = model();
    const QStringList rollBefore = pathsOf(before->camerarollArray());
    EXPECT_EQ(rollBefore, manifest->cameraRoll);
    const auto filesBefore = deviceFiles();

    GRVJunkDevice device = GRVJunkDevice::fromIPod(ipod);
    EXPECT_EQ(device.sessionFolder, ipod->session().sessionFolderPath().value_or(QString()));
    device.backupRoot = host.filePath("CleanBackup");
    const auto control = GRVScanControl::create();
    GRVEditerPhotoScan edited(device, GRVScanTypeEditerPhoto, control, &center);
    edited.startScanWithPathArray();
    GRVPhotoTrashScan trash(device, control, &center);
    trash.startScanWithPathArray();
    GRVPhotoCacheScan caches(device, GRVScanTypePhotoCache, control, &center);
    caches.startScanWithPathArray({"/DCIM/.THMB", "/PhotoData/Backup", "/Books/Backup"});

    QStringList full, lesser;
    for (const auto &p : edited.photoItems())
        (p->oriCheckState() == 1 ? full : lesser) << p->originalFilePath();
    EXPECT_EQ(sorted(full), sorted(manifest->editedPhotos));
    EXPECT_EQ(sorted(lesser), sorted(manifest->lesserEditedPhotos));
    QStringList trashed;
    for (const auto &p : trash.photoItems())
        trashed << p->allPath();
    EXPECT_EQ(sorted(trashed), sorted(manifest->trashedPhotos));
    QStringList cacheFiles;
    // Drops one leading slash so that the paths compare equal to the manifest's: /Books/Backup/a
    // becomes Books/Backup/a.
    for (const auto &f : caches.getScanResult().scanItems)
        cacheFiles << f->filePath.mid(f->filePath.startsWith(u'/') ? 1 : 0);
    EXPECT_EQ(sorted(cacheFiles), sorted(manifest->cacheFiles));

    // The page's clean with the default choices: keep the edited versions, empty the trash, the caches.
    const GRVCleanResultPtr result = edited.cleanPhoto(trash.photoItems(), edited.photoItems(), true, true);
    ASSERT_TRUE(result->success) << result->error.toStdString();
    caches.cleanScanItem();
    ASSERT_TRUE(caches.lastCleanResult()->success);

    // The library reads as before (the trash was never listed) and the files moved as asked.
    const auto after = model();
    EXPECT_EQ(pathsOf(after->camerarollArray()), rollBefore);
    EXPECT_EQ(pathsOf(after->photolibraryArray()), pathsOf(before->photolibraryArray()));
    EXPECT_EQ(pathsOf(after->myAlbumsArray()).size(), pathsOf(before->myAlbumsArray()).size());
    const auto filesAfter = deviceFiles();
    QSet<QString> changed;
    for (const auto &p : edited.photoItems()) {
        // An item in another state adds nothing to the changed set, so its original must pass the
        // byte comparison below.
        if (p->oriCheckState() != 1)
            continue;
        EXPECT_EQ(filesAfter.value(p->originalFilePath()), filesBefore.value(p->editerFilePath()));
        changed << p->originalFilePath();
        EXPECT_FALSE(filesAfter.contains(p->editerFilePath()));
    }
    for (const auto &p : trash.photoItems()) {
        EXPECT_FALSE(filesAfter.contains(p->allPath()));
        changed << p->allPath() << p->thumbPath();
    }
    for (const QString &f : manifest->cacheFiles)
        EXPECT_FALSE(filesAfter.contains(f));
    for (auto it = filesBefore.begin(); it != filesBefore.end(); ++it) {
        const QString &path = it.key();
        // Renderings under Mutations need no entry in the set, as the prefix skips them. The
        // database prefix also covers SQLite's -wal and -shm files.
        if (changed.contains(path) || path.startsWith("PhotoData/Photos.sqlite") || path.startsWith("PhotoData/Mutations/")
            || manifest->cacheFiles.contains(path))
            continue;
        // The == inside EXPECT_TRUE makes a failure print the path and not the file's bytes.
        EXPECT_TRUE(filesAfter.value(path) == it.value()) << "changed: " << path.toStdString();
    }
    EXPECT_GT(result->bytesFreed, 0);
}
