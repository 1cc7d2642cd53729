/*
 * Plays the host's side of a photo sync against the service over a socket pair and checks the
 * messages, the files and the database that result. A session runs in a fixed order: greetings,
 * sync request, the list of wanted photos, the manifest of those the device lacks, their delivery,
 * and the finish. Results are read after the host has closed the connection and the service is
 * idle. Further tests cover scripted refusals, damaged thumbnail files and many connections at
 * once.
 */
#include "AtcService.h"
#include "AtcSyncLibrary.h"
#include "AtcTestLibrary.h"
#include "AtcThumbnailFile.h"

#include "AirTrafficHost.h"
#include "AthSocketTransport.h"
#include "PropertyList.h"
#include "SqliteStatement.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const QString kNewUUID = "30000000-0000-0000-0000-0000000000AA";
const QString kNewAlbumUUID = "40000000-0000-0000-0000-000000000001";

// Encoded in memory, so the tests need no picture file on disk.
QByteArray jpeg()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// A thumbnail file with the picture and empty thumbnails: enough for the device's checks.
QByteArray thumbnailFile(const QByteArray &picture, const QString &uuid)
{
    // The picture comes first and a trailer of 124 bytes follows: 24 numbers (96 bytes), the UUID
    // (16), two more numbers (8) and the closing "imth" (4). The first triple covers the picture,
    // from 0 for p bytes; the next four start at its end with length zero.
    const quint32 p = quint32(picture.size());
    QByteArray out = picture;
    const auto put = [&out](quint32 v) {
        char b[4];
        qToBigEndian(v, b);
        out.append(b, 4);
    };
    for (quint32 v : {4035u, 0u, p, 3041u, p, 0u, 3141u, p, 0u, 4040u, p, 0u, 4031u, p, 0u, 4032u, p, 2048u,
                      0u, 32u, 0u, 6u, 12u, p})
        put(v);
    // Without its dashes the UUID is 32 hex digits, so 16 bytes.
    out += QByteArray::fromHex(uuid.toLatin1().replace('-', ""));
    // The length of the whole file: a picture of 1000 bytes gives 1124. Any change to the trailer
    // above must change the 124 as well.
    put(p + 124);
    put(2);
    out += "imth";
    return out;
}

// The date is cast to a 64-bit integer because 3500000000 doesn't fit in an int, whose largest
// value is 2147483647.
QVariantMap asset(const QString &uuid)
{
    return {{"itemType", "Asset"}, {"uuid", uuid}, {"caption", ""}, {"modificationDate", qlonglong(3500000000LL)},
            {"isVideo", false}, {"latitude", qInf()}, {"longitude", qInf()}};
}

// Membership is given by UUID alone; the tests list the photos themselves as separate entries.
QVariantMap album(const QString &name, const QString &uuid, int subclass, const QStringList &assets)
{
    return {{"albumName", name}, {"uuid", uuid}, {"itemType", "Album"}, {"subclass", subclass}, {"assetUUIDs", assets}};
}

// One device folder with its service and the host's end of a connection. Call connect() first,
// since host has no usable value before it, then requestSync(). The folder is declared before the
// service so that it is removed after the service is gone.
struct Fixture {
    QTemporaryDir root;
    std::unique_ptr<AtcService> service;
    ATHostConnectionRef host;

    Fixture()
    {
        // The library must exist before the service is created on it. EXPECT is used because the
        // ASSERT macros return from the function, which a constructor doesn't allow.
        EXPECT_TRUE(makeAtcTestLibrary(root.path()));
        service = std::make_unique<AtcService>(root.path(), "9.3");
    }
    void connect()
    {
        // The service gets its end first, so it is already being served when the host starts to
        // read.
        auto [h, d] = AthSocketTransport::createPair();
        service->serve(std::move(d));
        host = ATHostConnectionCreateWithLibrary("11.3", "S", 0, std::move(h));
    }
    QString next()
    {
        const AthReadResult r = ATHostConnectionReadMessage(host, 5000);
        return r.hasMessage() ? ATCFMessageGetName(r.message) : QString("<none>");
    }
    AthReadResult nextMessage() { return ATHostConnectionReadMessage(host, 5000); }
    // The list describes the full wanted state, not a change: a synced photo left out of it is
    // removed. Write it before sending the metadata-finished message, which makes the service act
    // on it.
    void writeList(const QVariantList &updates)
    {
        QDir().mkpath(root.path() + "/Photos/Sync");
        ASSERT_TRUE(PropertyList::writeFile(root.path() + "/Photos/Sync/PhotoLibrary.plist",
                                            QVariantMap{{"libraryKind", "Folder"}, {"libraryUUID", "LIB"}, {"updates", updates}},
                                            PropertyList::Format::Binary));
    }
    // Reads the two greetings and sends the request, but leaves the answer for the caller to read.
    // A failed ASSERT here returns from this helper only; the test goes on and fails at its next
    // read.
    void requestSync()
    {
        ASSERT_EQ(next(), "Capabilities");
        ASSERT_EQ(next(), "SyncAllowed");
        ASSERT_EQ(ATHostConnectionSendHostInfo(host, {{"LibraryID", "11.3"}, {"SyncHostName", "h"},
                                                      {"SyncedDataclasses", QVariantList{}}, {"Version", "11.3"}}), 0);
        // The Grappa value matters only to a scenario that expects a particular one.
        const QVariantMap params{{"Dataclasses", QStringList{"Keybag", "Photo"}},
                                 {"DataclassAnchors", QVariantMap{{"Photo", "0"}}},
                                 {"HostInfo", QVariantMap{{"SyncedDataclasses", QStringList{"Data"}}, {"Grappa", QByteArray("token")}}}};
        ASSERT_EQ(ATHostConnectionSendMessage(host, ATCFMessageCreate(1, "RequestingSync", params)), 0);
    }
};

} // namespace

// Follows one new photo through a whole sync: announced in the list, asked for in the manifest,
// delivered, then found in its album and on disk.
TEST(AtcService, ImportDeliversIntoTheLibrary)
{
    Fixture f;
    f.connect();
    f.requestSync();
    ASSERT_EQ(f.next(), "ReadyForSync");
    // The two photos the library already has are listed again to keep them. Only the third is new,
    // so the manifest must ask for one.
    f.writeList({asset("10000000-0000-0000-0000-000000000101"), asset("10000000-0000-0000-0000-000000000102"),
                 asset(kNewUUID),
                 album("Trip", "AAAAAAAA-0000-0000-0000-000000000002", 1, {"10000000-0000-0000-0000-000000000101"}),
                 album("New", kNewAlbumUUID, 1, {kNewUUID})});
    ASSERT_EQ(ATHostConnectionSendMetadataSyncFinished(f.host, {{"Keybag", 1}, {"Photo", 1}}, {{"Photo", "1"}}), 1);
    const AthReadResult manifest = f.nextMessage();
    ASSERT_EQ(ATCFMessageGetName(manifest.message), "AssetManifest");
    const QVariantList photos = manifest.message["Params"].toMap()["AssetManifest"].toMap()["Photo"].toList();
    ASSERT_EQ(photos.size(), 1);
    EXPECT_EQ(photos[0].toMap()["AssetID"].toString(), kNewUUID);

    // The file has to be complete and closed before the message announces it, as the service may
    // read it at once. It is put in the Airlock folder under its bare UUID, although the message
    // gives another path.
    QDir().mkpath(f.root.path() + "/Airlock/Photo");
    QFile out(f.root.path() + "/Airlock/Photo/" + kNewUUID);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(thumbnailFile(jpeg(), kNewUUID));
    out.close();
    ATHostConnectionSendAssetCompleted(f.host, kNewUUID, "Photo", "Photos/Thumbs/" + kNewUUID + ".mthmb");
    EXPECT_EQ(f.next(), "SyncFinished");
    ATHostConnectionInvalidate(f.host);
    ASSERT_TRUE(f.service->waitUntilIdle(60000));

    const AtcSessionRecord r = f.service->record();
    EXPECT_TRUE(r.violations.isEmpty()) << r.violations.join("; ").toStdString();
    EXPECT_EQ(r.completed, QStringList{kNewUUID});
    EXPECT_TRUE(r.libraryUpdated);
    // Two photos from the test library and the new one.
    EXPECT_EQ(AtcSyncLibrary(f.root.path(), "9.3").syncedAssetUUIDs().size(), 3);

    SqliteDatabase db;
    ASSERT_TRUE(db.open(f.root.path() + "/PhotoData/Photos.sqlite"));
    // Goes from the photo through the join table to its album, so a row comes back only if the
    // membership was stored too.
    SqliteStatement *s = db.prepare("SELECT A.ZTITLE, S.ZFILENAME, S.ZDIRECTORY FROM ZGENERICALBUM A JOIN Z_15ASSETS J"
                                    " ON J.Z_15ALBUMS = A.Z_PK JOIN ZGENERICASSET S ON S.Z_PK = J.Z_22ASSETS WHERE S.ZUUID = :u");
    ASSERT_TRUE(s);
    s->bind(":u", kNewUUID);
    ASSERT_TRUE(s->step());
    EXPECT_EQ(s->text("ZTITLE"), "New");
    // The database's own folder and name must lead to the file, and the delivered copy must be
    // gone from the Airlock.
    EXPECT_TRUE(QFile::exists(f.root.path() + "/" + s->text("ZDIRECTORY") + "/" + s->text("ZFILENAME")));
    EXPECT_FALSE(QFile::exists(f.root.path() + "/Airlock/Photo/" + kNewUUID));
}

// Assets of one import get neighbouring UUIDs (they differ in the last digits only); a device
// stores each as its own file, with its own bytes, named after what the picture is.
TEST(AtcService, NeighbouringAssetsAreFilesOfTheirOwn)
{
    // Different colours and formats give different bytes, so a file that is swapped or overwritten
    // by a neighbour shows up in the comparison.
    const auto picture = [](const char *format, QColor colour) {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    const QStringList uuids{"30000000-0000-0000-0000-0000000000AA", "30000000-0000-0000-0000-0000000000AB",
                            "30000000-0000-0000-0000-0000000000AC"};
    const QList<QByteArray> pictures{picture("JPG", Qt::red), picture("PNG", Qt::green), picture("JPG", Qt::blue)};
    // These follow from the picture's format alone: all three photos are delivered in the same
    // way, without a hint in the name.
    const QStringList extensions{"JPG", "PNG", "JPG"};

    Fixture f;
    f.connect();
    f.requestSync();
    ASSERT_EQ(f.next(), "ReadyForSync");
    f.writeList({asset("10000000-0000-0000-0000-000000000101"), asset("10000000-0000-0000-0000-000000000102"),
                 asset(uuids[0]), asset(uuids[1]), asset(uuids[2]),
                 album("Trip", "AAAAAAAA-0000-0000-0000-000000000002", 1, {"10000000-0000-0000-0000-000000000101"}),
                 album("New", kNewAlbumUUID, 1, uuids)});
    ASSERT_EQ(ATHostConnectionSendMetadataSyncFinished(f.host, {{"Keybag", 1}, {"Photo", 1}}, {{"Photo", "1"}}), 1);
    ASSERT_EQ(f.next(), "AssetManifest");
    QDir().mkpath(f.root.path() + "/Airlock/Photo");
    for (int i = 0; i < uuids.size(); ++i) {
        QFile out(f.root.path() + "/Airlock/Photo/" + uuids[i]);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(thumbnailFile(pictures[i], uuids[i]));
        out.close();
        ATHostConnectionSendAssetCompleted(f.host, uuids[i], "Photo", "Photos/Thumbs/" + uuids[i] + ".mthmb");
    }
    // The next message after three deliveries is the finish, so nothing is sent in between.
    EXPECT_EQ(f.next(), "SyncFinished");
    ATHostConnectionInvalidate(f.host);
    ASSERT_TRUE(f.service->waitUntilIdle(60000));
    const AtcSessionRecord r = f.service->record();
    EXPECT_TRUE(r.violations.isEmpty()) << r.violations.join("; ").toStdString();

    SqliteDatabase db;
    ASSERT_TRUE(db.open(f.root.path() + "/PhotoData/Photos.sqlite"));
    SqliteStatement *s = db.prepare("SELECT ZDIRECTORY, ZFILENAME FROM ZGENERICASSET WHERE ZUUID = :u");
    ASSERT_TRUE(s);
    QSet<QString> paths;
    for (int i = 0; i < uuids.size(); ++i) {
        SCOPED_TRACE(uuids[i].toStdString());
        s->bind(":u", uuids[i]);
        ASSERT_TRUE(s->step());
        const QString path = s->text("ZDIRECTORY") + "/" + s->text("ZFILENAME");
        // A stepped SQLite statement must be reset before new values can be bound. Both texts are
        // read first, as the reset gives up the current row.
        s->reset();
        paths.insert(path);
        EXPECT_EQ(QFileInfo(path).suffix(), extensions[i]);
        QFile stored(f.root.path() + "/" + path);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(stored.readAll(), pictures[i]);
    }
    // A set drops duplicates, so three paths remain only if no two photos share one.
    EXPECT_EQ(paths.size(), uuids.size());
    for (const QString &taken : {QStringLiteral("PhotoData/Sync/100SYNCD/IMG_0001.JPG"),
                                 QStringLiteral("PhotoData/Sync/100SYNCD/IMG_0002.JPG")})
        EXPECT_FALSE(paths.contains(taken));
}

// Photo 102 is left out of the list and nothing new is in it. With no file to wait for, the
// service skips the manifest and answers with the finish directly, leaving photo 101 alone in the
// library.
TEST(AtcService, ListWithoutAPhotoRemovesItAndFinishesAtOnce)
{
    Fixture f;
    f.connect();
    f.requestSync();
    ASSERT_EQ(f.next(), "ReadyForSync");
    f.writeList({asset("10000000-0000-0000-0000-000000000101"),
                 album("Trip", "AAAAAAAA-0000-0000-0000-000000000002", 1, {"10000000-0000-0000-0000-000000000101"})});
    ASSERT_EQ(ATHostConnectionSendMetadataSyncFinished(f.host, {{"Keybag", 1}, {"Photo", 1}}, {{"Photo", "1"}}), 1);
    EXPECT_EQ(f.next(), "SyncFinished");
    ATHostConnectionInvalidate(f.host);
    ASSERT_TRUE(f.service->waitUntilIdle(60000));
    EXPECT_EQ(AtcSyncLibrary(f.root.path(), "9.3").syncedAssetUUIDs(),
              QSet<QString>{"10000000-0000-0000-0000-000000000101"});
}

// Each scenario changes how a session opens. A refused connection gets a single message in place
// of the greetings; the other two cases greet as usual and fail at the sync request.
TEST(AtcService, ScenariosShapeTheStart)
{
    struct Case {
        const char *name;
        AtcScenario scenario;
        QStringList expected;   // device messages up to the answer to RequestingSync
    };
    AtcScenario invalid;
    invalid.connectionInvalidTimes = 1;
    AtcScenario failed;
    failed.ready = AtcScenario::Ready::SyncFailed;
    AtcScenario wrongToken;
    // Differs from the "token" that requestSync() sends, so the request is turned down.
    wrongToken.grappa = "expected";
    const Case cases[] = {
        {"connection invalid", invalid, {"ConnectionInvalid"}},
        {"sync failed", failed, {"Capabilities", "SyncAllowed", "SyncFailed"}},
        {"wrong token", wrongToken, {"Capabilities", "SyncAllowed", "SyncFailed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Set before connecting, because the scenario already decides the first message.
        f.service->setScenario(c.scenario);
        f.connect();
        // requestSync() has checked the two greetings itself, so only the last name is left to
        // compare. A one-message case must not call it, as no greeting comes.
        if (c.expected.size() > 1) {
            f.requestSync();
            EXPECT_EQ(f.next(), c.expected.last());
        } else {
            EXPECT_EQ(f.next(), c.expected.first());
        }
        ATHostConnectionInvalidate(f.host);
        EXPECT_TRUE(f.service->waitUntilIdle(60000));
    }
}

TEST(AtcThumbnailFile, RejectsDamagedFiles)
{
    const QByteArray good = thumbnailFile(jpeg(), kNewUUID);
    ASSERT_TRUE(AtcThumbnailFile::parse(good));
    EXPECT_EQ(AtcThumbnailFile::parse(good)->uuid, kNewUUID);
    QByteArray wrongLength = good;
    // The file ends in a 4-byte length, a 4-byte number and "imth", so the ninth byte from the end
    // is the lowest byte of the big-endian length.
    wrongLength[wrongLength.size() - 9] = 1;
    // In turn: the last byte cut off, the first byte cut off so that the length no longer fits, a
    // wrong length, and an ending with no file before it. Each must also give an error text.
    for (const QByteArray &bad : {good.left(good.size() - 1), good.mid(1), wrongLength, QByteArray("imth")}) {
        QString error;
        EXPECT_FALSE(AtcThumbnailFile::parse(bad, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// Hosts that open connection after connection as fast as the last one ends (devices that keep
// answering "ConnectionInvalid") never find the service stuck: taking on a new connection while
// an earlier one's thread is on its way out must not wait for that thread.
TEST(AtcService, ConnectionsOneAfterAnotherAreAllServed)
{
    // Shared with the host threads, as is the counter below: if they have to be left running, both
    // must outlive this function.
    auto f = std::make_shared<Fixture>();
    AtcScenario invalid;
    // About a thousand million, far above the 8 * 500 = 4000 connections made here, so none of
    // them gets past the refusal.
    invalid.connectionInvalidTimes = 1 << 30;
    f->service->setScenario(invalid);
    constexpr int kHosts = 8;
    constexpr int kConnections = 500;
    auto answered = std::make_shared<std::atomic_int>(0);
    std::vector<std::thread> hosts;
    for (int h = 0; h < kHosts; ++h) {
        hosts.emplace_back([f, answered] {
            for (int i = 0; i < kConnections; ++i) {
                auto [host, device] = AthSocketTransport::createPair();
                f->service->serve(std::move(device));
                const ATHostConnectionRef c = ATHostConnectionCreateWithLibrary("11.3", "S", 0, std::move(host));
                const AthReadResult r = ATHostConnectionReadMessage(c, 5000);
                // A read that times out or brings another message is not counted, so a single lost
                // answer keeps the total below 4000 and fails the test at the deadline.
                if (r.hasMessage() && ATCFMessageGetName(r.message) == "ConnectionInvalid")
                    ++*answered;
                ATHostConnectionInvalidate(c);
            }
        });
    }
    // The hosts run on threads of their own so that a stuck service fails this test, not the run.
    QDeadlineTimer deadline(90000);
    while (*answered < kHosts * kConnections && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Joining a stuck thread would hang the test, and destroying one that is still joinable would
    // end the program, so they are detached before the failure returns.
    if (*answered < kHosts * kConnections) {
        for (std::thread &t : hosts)
            t.detach();   // stuck for good: leave them, and the service they hold, to the process's end
        FAIL() << "the service stopped taking connections after " << answered->load();
    }
    // Once every answer is counted, the threads have at most a last close to do, so joining is
    // quick. It comes before the idle check so that no host is still using the service.
    for (std::thread &t : hosts)
        t.join();
    EXPECT_TRUE(f->service->waitUntilIdle(60000));
}
