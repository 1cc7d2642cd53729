/*
 * Puts whole import, delete and rename runs through a simulated sync device and compares what a
 * run reports with what the device's library holds afterwards. Imports go through ImportRun, which
 * starts the run, waits for its end and keeps the Trans_Complete user info; the delete and rename
 * forms are called directly and answer with a bool. The scenario is set before the run starts,
 * since it steers how the device answers. Report and library are read separately, so a run that
 * claims a success it did not have is caught.
 */
#include "GRVAirSyncGeneralImport.h"

#include "AtcSyncLibrary.h"
#include "GRVCreatePhotoSyncPlist.h"
#include "GRVPhotoEntity.h"
#include "GRVResultSingleton.h"
#include "GRVTransResultState.h"
#include "NotificationCenter.h"
#include "PhotoSyncTestSupport.h"
#include "PropertyList.h"
#include "StringTable.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <future>

namespace {

// Without a UUID, as for "Holiday", the record leads to a new album; with the UUID of a synced
// album it names that one.
std::shared_ptr<GRVPhotoEntity> albumRecord(const QString &title, const QString &uuid = {})
{
    auto album = std::make_shared<GRVPhotoEntity>();
    album->setAlbumTitle(title);
    album->setAlbumUUIDString(uuid);
    album->setAlbumKind(1550);
    return album;
}

// One import run against the simulated device, with its own notification centre and result log.
struct ImportRun {
    NotificationCenter center;
    GRVResultSingleton log;
    QVariantMap complete;
    // Declared last so that it is destroyed first: it is given plain pointers to the centre and
    // the log above.
    std::unique_ptr<GRVAirSyncGeneralImport> run;

    ImportRun(SimulatedSyncDevice &sim, const QStringList &files, std::shared_ptr<GRVPhotoEntity> album)
    {
        run = std::make_unique<GRVAirSyncGeneralImport>(sim.device, files, std::move(album));
        run->setNotificationCenter(&center);
        run->setTransResult(&log);
        run->session().setTimeouts(quickSyncTimeouts());
        // The observer captures this, so the object has to stay where it was built. Until the
        // notification comes, complete is empty and a number read from it is 0.
        center.addObserver("Trans_Complete", [this](const Notification &n) { complete = n.userInfo; });
    }
    void runToEnd()
    {
        run->startProgress();
        ASSERT_TRUE(run->waitUntilFinished(60000));
    }
    int successes() const { return int(log.mediaSuccessCount()); }
};

QVariantMap deviceSyncList(SimulatedSyncDevice &sim)
{
    // What a reload of the device's library sees: a fresh copy of its database.
    GRVCreatePhotoSyncPlist reload(sim.device);
    return reload.getPlistDictionary().value_or(QVariantMap{});
}

// Gives the first album entry with that name, or an empty map when there is none, so duplicates
// have to be counted separately.
QVariantMap albumNamed(const QVariantMap &list, const QString &name)
{
    for (const QVariant &u : list["updates"].toList())
        if (u.toMap()["itemType"] == "Album" && u.toMap()["albumName"] == name)
            return u.toMap();
    return {};
}

} // namespace

TEST(GRVAirSyncGeneralImport, ImportIntoANewAndAnExistingAlbum)
{
    struct Case {
        const char *name;
        std::shared_ptr<GRVPhotoEntity> album;
        const char *albumName;
        int pictures;
        // Counts the whole album, not just the new pictures: "Holiday" starts empty and gets 3,
        // "Trip" already holds 1 and gets 2, which also makes 3.
        int albumCountAfter;
    };
    const Case cases[] = {
        {"new album", albumRecord("Holiday"), "Holiday", 3, 3},
        {"existing album", albumRecord("Trip", "AAAAAAAA-0000-0000-0000-000000000002"), "Trip", 2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedSyncDevice sim;
        sim.setScenario({});
        ImportRun import(sim, sim.makePictures(c.pictures), c.album);
        import.runToEnd();
        EXPECT_EQ(import.complete["successNum"].toInt(), c.pictures);
        EXPECT_EQ(import.complete["type"], "import");
        EXPECT_EQ(import.successes(), c.pictures);
        for (const GRVTransResultEntry &e : import.log.mediaResultInfoArray())
            EXPECT_EQ(e.resultState(), GRVTransResultStateSuccess) << e.reason().toStdString();
        EXPECT_EQ(sim.device->lockTaken, 1);
        EXPECT_EQ(sim.device->lockReleased, 1);
        ASSERT_TRUE(sim.service->waitUntilIdle(60000));
        EXPECT_TRUE(sim.service->record().violations.isEmpty()) << sim.service->record().violations.join("; ").toStdString();

        const QVariantMap reloaded = deviceSyncList(sim);
        const QVariantMap album = albumNamed(reloaded, c.albumName);
        EXPECT_EQ(album["assetUUIDs"].toList().size(), c.albumCountAfter);
        // Imported pictures join the library album too, next to the 2 synced before: 2 + 3 = 5 in
        // the first case, 2 + 2 = 4 in the second.
        EXPECT_EQ(albumNamed(reloaded, "My Pictures")["assetUUIDs"].toList().size(), 2 + c.pictures);
        int albumsNamed = 0;
        for (const QVariant &u : reloaded["updates"].toList())
            albumsNamed += u.toMap()["albumName"] == c.albumName;
        // A single entry shows that the import into "Trip" extended the synced album instead of
        // adding a second one with the same title.
        EXPECT_EQ(albumsNamed, 1);
    }
}

TEST(GRVAirSyncGeneralImport, DeleteRemovesLibraryPhotos)
{
    SimulatedSyncDevice sim;
    sim.setScenario({});
    auto photo = std::make_shared<GRVPhotoEntity>();
    photo->setPhotoZpk(2);
    GRVAirSyncGeneralImport run(sim.device, QList<std::shared_ptr<GRVPhotoEntity>>{photo});
    run.session().setTimeouts(quickSyncTimeouts());
    QList<int> bar;
    EXPECT_TRUE(run.deletePhotoProgress([&bar](int v) { bar << v; })) << run.failureReason().toStdString();
    EXPECT_EQ(bar, QList<int>({20, 40, 60, 80, 100}));
    EXPECT_EQ(sim.device->lockTaken, 1);
    EXPECT_EQ(sim.device->lockReleased, 1);
    EXPECT_EQ(AtcSyncLibrary(sim.root.path(), "9.3").syncedAssetUUIDs(),
              QSet<QString>{"10000000-0000-0000-0000-000000000101"});
}

TEST(GRVAirSyncGeneralImport, FailuresEndWithATruthfulResult)
{
    struct Case {
        const char *name;
        std::function<void(AtcScenario &)> set;
        bool lockAvailable;
    };
    const Case cases[] = {
        {"SyncFailed at start", [](AtcScenario &s) { s.ready = AtcScenario::Ready::SyncFailed; }, true},
        {"ConnectionInvalid forever", [](AtcScenario &s) { s.connectionInvalidTimes = 100; }, true},
        {"silent device", [](AtcScenario &s) { s.start = AtcScenario::Start::Silent; }, true},
        {"SyncFailed at the end", [](AtcScenario &s) { s.end = AtcScenario::End::SyncFailed; }, true},
        {"abrupt close at the end", [](AtcScenario &s) { s.end = AtcScenario::End::Close; }, true},
        {"sync lock held elsewhere", [](AtcScenario &) {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedSyncDevice sim;
        AtcScenario s;
        c.set(s);
        sim.setScenario(s);
        sim.device->lockAvailable = c.lockAvailable;
        ImportRun import(sim, sim.makePictures(2), albumRecord("Holiday"));
        import.runToEnd();
        EXPECT_EQ(import.complete["successNum"].toInt(), 0);
        // The zero above would also come from a missing Trans_Complete, so the log has to show
        // both pictures as failed.
        EXPECT_EQ(int(import.log.mediaFaildCount()), 2);
        for (const GRVTransResultEntry &e : import.log.mediaResultInfoArray()) {
            EXPECT_EQ(e.resultState(), GRVTransResultStateFailed);
            EXPECT_FALSE(e.reason().isEmpty());
        }
        // Compared with each other and not with 1, because a lock held elsewhere cannot be taken.
        EXPECT_EQ(sim.device->lockTaken, sim.device->lockReleased);
        EXPECT_EQ(AtcSyncLibrary(sim.root.path(), "9.3").syncedAssetUUIDs().size(), 2);
    }
}

// A picture whose first bytes say PNG but whose data is torn passes the chooser; no thumbnails
// can be made of it, so the device is not given it, and its result says why. The others go on.
TEST(GRVAirSyncGeneralImport, APictureNoThumbnailsCanBeMadeOfIsNotSentAndItsResultSaysWhy)
{
    SimulatedSyncDevice sim;
    sim.setScenario({});
    QStringList files = sim.makePictures(2);
    const QString torn = sim.pictures.filePath(QStringLiteral("torn.png"));
    {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
        QFile file(torn);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 60 bytes hold the 8-byte signature and the 25-byte header chunk of a PNG but not all of
        // the image data, so the file starts right and cannot be decoded in full. It is closed,
        // and so written out, at the end of this block, before the import reads it.
        file.write(png.left(60));
    }
    // Placed between the two good pictures, so that one of them comes after the failure and shows
    // that the run goes on.
    files.insert(1, torn);
    ImportRun import(sim, files, albumRecord("Holiday"));
    import.runToEnd();
    EXPECT_EQ(import.complete["successNum"].toInt(), 2);
    EXPECT_EQ(int(import.log.mediaFaildCount()), 1);
    for (const GRVTransResultEntry &e : import.log.mediaResultInfoArray()) {
        SCOPED_TRACE(e.itemName().toStdString());
        EXPECT_EQ(e.resultState(), e.itemName() == QLatin1String("torn.png") ? GRVTransResultStateFailed : GRVTransResultStateSuccess);
        if (e.itemName() == QLatin1String("torn.png")) {
            EXPECT_TRUE(e.reason().contains(QLatin1String("thumbnails"))) << e.reason().toStdString();
        }
    }
    ASSERT_TRUE(sim.service->waitUntilIdle(60000));
    EXPECT_TRUE(sim.service->record().violations.isEmpty()) << sim.service->record().violations.join("; ").toStdString();
    EXPECT_EQ(AtcSyncLibrary(sim.root.path(), "9.3").syncedAssetUUIDs().size(), 2 + 2);
}

TEST(GRVAirSyncGeneralImport, StopEndsTheRunAndCountsPicturesAsIgnored)
{
    SimulatedSyncDevice sim;
    AtcScenario s;
    s.ready = AtcScenario::Ready::Silent;
    sim.setScenario(s);
    ImportRun import(sim, sim.makePictures(2), albumRecord("Holiday"));
    GRVATHSync::Timeouts t = quickSyncTimeouts();
    // Ten minutes, far more than the 60-second waits below: the silent device cannot end the run
    // by this timeout before the stop does.
    t.messageMs = 600000;
    import.run->session().setTimeouts(t);
    std::promise<void> requested;
    auto requestedFuture = requested.get_future();
    // Guards the promise: a second set_value would throw if the message is posted again.
    bool once = false;
    import.center.addObserver("Trans_Current_Message", [&](const Notification &n) {
        // The stop must come in the middle of the run, so the test waits for this message with the
        // lock already taken; an earlier stop would not show that the lock is given back.
        if (!once && n.object.toString() == StringTable::localizedString("ImportSync_id_1") && sim.device->lockTaken == 1) {
            once = true;
            requested.set_value();
        }
    });
    import.run->startProgress();
    ASSERT_EQ(requestedFuture.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    import.run->setThreadBreak(true);
    ASSERT_TRUE(import.run->waitUntilFinished(60000));
    EXPECT_EQ(import.complete["successNum"].toInt(), 0);
    // A stop is not a failure: both pictures land in the ignored count and the failed count stays
    // 0.
    EXPECT_EQ(int(import.log.mediaIgnoreCount()), 2);
    EXPECT_EQ(int(import.log.mediaFaildCount()), 0);
    EXPECT_EQ(sim.device->lockReleased, 1);
}

TEST(GRVAirSyncGeneralImport, RenameChangesTheSyncedAlbumTitle)
{
    SimulatedSyncDevice sim;
    sim.setScenario({});
    GRVAirSyncGeneralImport run(sim.device, QStringLiteral("Voyage"), albumRecord("Trip", "AAAAAAAA-0000-0000-0000-000000000002"));
    run.session().setTimeouts(quickSyncTimeouts());
    EXPECT_TRUE(run.renameAlbum()) << run.failureReason().toStdString();
    EXPECT_EQ(sim.device->lockTaken, sim.device->lockReleased);
    const QVariantMap reloaded = deviceSyncList(sim);
    EXPECT_TRUE(albumNamed(reloaded, "Trip").isEmpty());
    // The UUID is unchanged, so the album was renamed in place and not replaced by a new one.
    EXPECT_EQ(albumNamed(reloaded, "Voyage")["uuid"], "AAAAAAAA-0000-0000-0000-000000000002");
}
