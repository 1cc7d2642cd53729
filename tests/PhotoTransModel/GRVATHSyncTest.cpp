/*
 * Runs the host side of a photo sync against a simulated device and checks both ends of the
 * conversation. A helper builds a sync list with new pictures, a second one takes the sync as far
 * as the device's manifest, and the tests then deliver the files and wait for the finish.
 * Scenarios set on the simulation before the sync starts choose how the device answers, refuses or
 * falls silent. The device's session record is read back to compare what it saw with what the host
 * reported.
 */
#include "GRVATHSync.h"

#include "AtcSyncLibrary.h"
#include "GRVCreatePhotoSyncPlist.h"
#include "PhotoSyncTestSupport.h"
#include "PropertyList.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// The sync list of the device's library plus the given new pictures in a new album.
QList<GRVSyncPhotoData> addNewPictures(SimulatedSyncDevice &sim, const QStringList &paths, std::optional<QString> *plist)
{
    GRVCreatePhotoSyncPlist builder(sim.device);
    // Numbering continues from the library's highest key. Each round takes the next UUID as text
    // and then advances the bytes by one, so both stay in step and no two pictures share a UUID.
    QByteArray uuid = builder.getMaxZ_PKUUID();
    QList<GRVSyncPhotoData> records;
    std::optional<QVariantMap> list = builder.getPlistDictionary();
    // The entries already in the list are kept, and the new assets are appended behind them.
    QVariantList updates = list->value("updates").toList();
    QStringList uuids;
    for (const QString &path : paths) {
        GRVSyncPhotoData r;
        r.photoUUID = GRVCreatePhotoSyncPlist::getMaxUUIDAdd1(uuid);
        uuid = GRVCreatePhotoSyncPlist::incrementUUIDBytes(uuid);
        r.photoName = path;
        // The size is read before the record is appended, so the dates differ by one: 3700000000
        // for the first picture, 3700000001 for the second.
        r.photoDate = 3700000000LL + records.size();
        records << r;
        uuids << r.photoUUID;
        updates << QVariantMap{{"itemType", "Asset"}, {"uuid", r.photoUUID}, {"caption", ""}, {"isVideo", false},
                               {"modificationDate", qlonglong(r.photoDate)}, {"latitude", qInf()}, {"longitude", qInf()}};
    }
    // The album goes in after its pictures and names them by the UUIDs collected in the loop.
    QVariantMap album = builder.createNullAlbumInfo("New album", uuids);
    album.insert("assetUUIDs", uuids);
    updates << album;
    list->insert("updates", updates);
    *plist = builder.savePlistToPath(list);
    return records;
}

// The import's steps before its deliveries, on short limits: the sync started with the listener
// and told the sync list. The device's manifest of the pictures it asks for; none, with the
// failed step told, when a step failed.
std::optional<QVariantMap> manifestAfterSyncList(GRVATHSync &sync, RecordingListener &listener,
                                                 const std::optional<QString> &plist)
{
    // Limits and listener are set before startSync so that they hold for the whole sync.
    sync.setTimeouts(quickSyncTimeouts(3000));
    sync.setListener(&listener);
    const std::optional<QVariantMap> ready = sync.startSync();
    if (!ready) {
        ADD_FAILURE() << "the sync did not start: " << sync.lastError().toStdString();
        return std::nullopt;
    }
    // A result of 0 means that the list was not sent; waiting for a manifest would then be
    // pointless.
    if (sync.sendMetaDataSync(*ready, plist) == 0) {
        ADD_FAILURE() << "the sync list was not sent: " << sync.lastError().toStdString();
        return std::nullopt;
    }
    std::optional<QVariantMap> manifest = sync.waitAssetManifestDictionary();
    if (!manifest)
        ADD_FAILURE() << "no manifest: " << sync.lastError().toStdString();
    return manifest;
}

} // namespace

// Follows a whole import with two listed pictures and one asset the host never listed. The device
// asks for three, gets two and is told of an error for the third, which must not spoil the finish.
TEST(GRVATHSync, ImportDeliversEveryAskedAssetAndTheDeviceKeepsThem)
{
    SimulatedSyncDevice sim;
    AtcScenario scenario;
    scenario.unknownAsset = true;
    scenario.pings = true;
    sim.setScenario(scenario);
    std::optional<QString> plist;
    const QList<GRVSyncPhotoData> records = addNewPictures(sim, sim.makePictures(2), &plist);
    ASSERT_TRUE(plist);

    GRVATHSync sync(sim.device, GRVATHSync::Import);
    RecordingListener listener(sim.device);
    const std::optional<QVariantMap> manifest = manifestAfterSyncList(sync, listener, plist);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->value("Photo").toList().size(), 3);
    EXPECT_TRUE(sync.addTracks(records, *manifest));
    EXPECT_TRUE(sync.waitSyncFinished());
    EXPECT_FALSE(sync.hasConnection());
    // The device works on its own side of the connection, so its record and library are read only
    // once it is idle.
    ASSERT_TRUE(sim.service->waitUntilIdle(60000));

    const AtcSessionRecord r = sim.service->record();
    EXPECT_TRUE(r.violations.isEmpty()) << r.violations.join("; ").toStdString();
    EXPECT_EQ(r.completed.size(), 2);
    ASSERT_EQ(r.fileErrors.size(), 1);   // the asset the host never listed
    EXPECT_EQ(r.fileErrors[0]["ErrorCode"].toInt(), 3);
    EXPECT_TRUE(r.pongSeen);
    EXPECT_EQ(r.hostInfo["LibraryID"], GRVATHSync::libraryIdentifier());
    EXPECT_EQ(r.requestParams["Dataclasses"].toStringList(), QStringList({"Keybag", "Photo"}));
    EXPECT_EQ(r.metadataParams["DataclassAnchors"].toMap()["Photo"], "1");
    EXPECT_EQ(listener.completed.size(), 2);
    // Read from the library under the device's root folder, so this checks what was stored and not
    // just what was reported.
    const QSet<QString> library = AtcSyncLibrary(sim.root.path(), "9.3").syncedAssetUUIDs();
    for (const GRVSyncPhotoData &rec : records)
        EXPECT_TRUE(library.contains(rec.photoUUID)) << rec.photoUUID.toStdString();
}

// Each case makes the device fail at a different point of the start. In all of them startSync must
// return nothing, name the reason in lastError and drop the connection, and the sync list must not
// have been announced as finished.
TEST(GRVATHSync, StartEndsClearlyOnEveryRefusal)
{
    struct Case {
        const char *name;
        std::function<void(AtcScenario &)> set;
        const char *error;          // part of lastError
        bool expectRequest;         // the device saw "RequestingSync"
    };
    // The last column tells how far the start got: a device silent from the beginning or reporting
    // an invalid connection never sees the request, while the others fail after it.
    const Case cases[] = {
        {"SyncFailed", [](AtcScenario &s) { s.ready = AtcScenario::Ready::SyncFailed; }, "refused the sync", true},
        {"silent device", [](AtcScenario &s) { s.start = AtcScenario::Start::Silent; }, "no answer", false},
        {"silent after request", [](AtcScenario &s) { s.ready = AtcScenario::Ready::Silent; }, "no answer", true},
        {"abrupt close", [](AtcScenario &s) { s.ready = AtcScenario::Ready::Close; }, "closed", true},
        {"invalid forever", [](AtcScenario &s) { s.connectionInvalidTimes = 100; }, "kept reporting", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedSyncDevice sim;
        AtcScenario s;
        c.set(s);
        sim.setScenario(s);
        GRVATHSync sync(sim.device, GRVATHSync::Import);
        GRVATHSync::Timeouts t = quickSyncTimeouts(3000);
        // A short message wait lets the silent cases end after 400 ms.
        t.messageMs = 400;
        sync.setTimeouts(t);
        EXPECT_FALSE(sync.startSync());
        EXPECT_TRUE(sync.lastError().contains(c.error)) << sync.lastError().toStdString();
        EXPECT_FALSE(sync.hasConnection());
        ASSERT_TRUE(sim.service->waitUntilIdle(60000));
        const AtcSessionRecord r = sim.service->record();
        EXPECT_EQ(r.commands.contains("RequestingSync"), c.expectRequest);
        EXPECT_FALSE(r.commands.contains("FinishedSyncingMetadata"));
        // The first attempt is not a restart, hence one connection more than maxRestarts.
        if (QString(c.name) == "invalid forever") {
            EXPECT_EQ(r.connections, quickSyncTimeouts(3000).maxRestarts + 1);
        }
    }
}

// Two invalid connections are followed by a good one, so the start succeeds on the third
// connection.
TEST(GRVATHSync, ConnectionInvalidRestartsTheStart)
{
    SimulatedSyncDevice sim;
    AtcScenario s;
    s.connectionInvalidTimes = 2;
    sim.setScenario(s);
    GRVATHSync sync(sim.device, GRVATHSync::Import);
    sync.setTimeouts(quickSyncTimeouts(3000));
    EXPECT_TRUE(sync.startSync()) << sync.lastError().toStdString();
    EXPECT_EQ(sim.service->record().connections, 3);
    sync.stopAirSync();
}

// With an empty loader the start fails with a message naming HostGrappaPath, and the connection
// count of 0 shows that the check comes before any contact.
TEST(GRVATHSync, NoHostTokenFailsBeforeTouchingTheDevice)
{
    SimulatedSyncDevice sim;
    GRVATHSync::setHostGrappaLoader({});
    GRVATHSync sync(sim.device, GRVATHSync::Import);
    EXPECT_FALSE(sync.startSync());
    EXPECT_TRUE(sync.lastError().contains("HostGrappaPath")) << sync.lastError().toStdString();
    EXPECT_EQ(sim.service->record().connections, 0);
}

TEST(GRVATHSync, StopEndsASilentWaitPromptly)
{
    SimulatedSyncDevice sim;
    AtcScenario s;
    s.ready = AtcScenario::Ready::Silent;
    sim.setScenario(s);
    GRVATHSync sync(sim.device, GRVATHSync::Import);
    GRVATHSync::Timeouts t = quickSyncTimeouts(3000);
    // Ten minutes of allowed silence, so a return within the 30 seconds below can only come from
    // the stop.
    t.messageMs = 600000;
    sync.setTimeouts(t);
    // startSync blocks while it waits, so it runs on another thread and leaves this one free to
    // stop it.
    auto result = std::async(std::launch::async, [&] { return sync.startSync().has_value(); });
    ASSERT_TRUE(sim.service->record().connections <= 1);
    // Once the request is out, stop.
    for (int i = 0; i < 500 && !sim.service->record().commands.contains("RequestingSync"); ++i)
        std::this_thread::yield(), result.wait_for(std::chrono::milliseconds(10));
    // The loop above gives the request up to 500 rounds of about 10 ms to appear, so the stop is
    // meant to hit the wait for the answer and not an earlier step.
    sync.setThreadBreak(true);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);   // far short of the message wait
    EXPECT_FALSE(result.get());
    EXPECT_TRUE(sync.lastError().contains("stopped"));
}

// The delivery is the same in each case and succeeds; only the device's last word differs. A
// failure message or a closed connection makes waitSyncFinished false, whereas silence is ended by
// the host and still counts as finished.
TEST(GRVATHSync, HowTheDeviceEndsDecidesTheFinish)
{
    struct Case {
        const char *name;
        AtcScenario::End end;
        bool otherCategories;
        bool finished;
    };
    const Case cases[] = {
        {"SyncFinished", AtcScenario::End::SyncFinished, true, true},
        {"SyncFailed", AtcScenario::End::SyncFailed, false, false},
        {"abrupt close", AtcScenario::End::Close, false, false},
        {"silence: the host ends it", AtcScenario::End::Silent, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedSyncDevice sim;
        AtcScenario s;
        s.end = c.end;
        s.otherCategories = c.otherCategories;
        sim.setScenario(s);
        std::optional<QString> plist;
        const QList<GRVSyncPhotoData> records = addNewPictures(sim, sim.makePictures(1), &plist);
        GRVATHSync sync(sim.device, GRVATHSync::Import);
        RecordingListener listener(sim.device);
        const std::optional<QVariantMap> manifest = manifestAfterSyncList(sync, listener, plist);
        ASSERT_TRUE(manifest);
        EXPECT_TRUE(sync.addTracks(records, *manifest));
        EXPECT_EQ(sync.waitSyncFinished(), c.finished);
        EXPECT_FALSE(sync.hasConnection());
        ASSERT_TRUE(sim.service->waitUntilIdle(60000));
        if (c.otherCategories) {
            QStringList declined;
            for (const QVariantMap &e : sim.service->record().fileErrors)
                declined << e["Dataclass"].toString();
            // Categories the host has nothing for are answered with one file error each, in this
            // order, and do not prevent the finish.
            EXPECT_EQ(declined, QStringList({"Media", "Ringtone", "Book", "VoiceMemo"}));
        }
        // The device keeps the picture only when the sync ended well.
        EXPECT_EQ(AtcSyncLibrary(sim.root.path(), "9.3").syncedAssetUUIDs().contains(records[0].photoUUID), c.finished);
    }
}

// Of three pictures one is deliverable, one is gone from the host and one is refused by the
// device. The two failures are declined one by one, and the sync still ends well.
TEST(GRVATHSync, DeliveryDeclinesWhatItCannotWrite)
{
    SimulatedSyncDevice sim;
    sim.setScenario({});
    std::optional<QString> plist;
    QList<GRVSyncPhotoData> records = addNewPictures(sim, sim.makePictures(3), &plist);
    // Removed after the sync list was built, so the device still asks for it.
    QFile::remove(records[1].photoName);       // the picture went missing on the host
    sim.device->refuseWritesUnder = "/Airlock/Photo/" + records[2].photoUUID;   // the device refuses this one
    GRVATHSync sync(sim.device, GRVATHSync::Import);
    RecordingListener listener(sim.device);
    const std::optional<QVariantMap> manifest = manifestAfterSyncList(sync, listener, plist);
    ASSERT_TRUE(manifest);
    // Refused without harm to the sync: the same object goes on with the real manifest on the next
    // line.
    EXPECT_FALSE(sync.addTracks(records, QVariantMap{{"Media", QVariantList{}}}));   // no "Photo" list
    // True although two pictures fail, so the result does not tell whether each file arrived; the
    // device's record and the listener do.
    EXPECT_TRUE(sync.addTracks(records, *manifest));
    EXPECT_TRUE(sync.waitSyncFinished());
    ASSERT_TRUE(sim.service->waitUntilIdle(60000));
    const AtcSessionRecord r = sim.service->record();
    EXPECT_EQ(r.completed, QStringList{records[0].photoUUID});
    EXPECT_EQ(r.fileErrors.size(), 2);
    EXPECT_TRUE(r.violations.isEmpty()) << r.violations.join("; ").toStdString();
    EXPECT_EQ(listener.written, QStringList{records[0].photoUUID});
}
