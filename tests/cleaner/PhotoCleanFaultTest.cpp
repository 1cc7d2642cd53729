#include "PhotoCleanFixture.h"
#include "PhoneLibrary.h"

#include "DeviceNotifications.h"
#include "GRVPhotoClean.h"
#include "GRVPhotoLibraryRecord.h"
#include "GRVPhotoLibraryRepair.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <sqlite3.h>

#include <future>

using namespace GRVCleanerNotifications;
using junklib::Library;
using Outcome = GRVCleanItemResult::Outcome;

namespace {

QMap<QString, QByteArray> photoFiles(const QMap<QString, QByteArray> &files)
{
    QMap<QString, QByteArray> out;
    for (auto it = files.begin(); it != files.end(); ++it)
        if (!it.key().startsWith(QLatin1String("PhotoData/Photos.sqlite")))
            out.insert(it.key(), it.value());
    return out;
}

} // namespace

// A fault in any step up to the swap: the clean fails, the device's photo database is
// byte-identical to before and no file of the device was deleted or replaced.
struct ProtocolFault {
    const char *name;
    std::function<void(PhotoClean &, GRVPhotoCleanOptions &)> arrange;
    bool leavesTemporaryFiles = false;   // an unplugged device keeps the temporary files it was given
};

class PhotoCleanFault : public PhotoClean, public ::testing::WithParamInterface<ProtocolFault> {};

TEST_P(PhotoCleanFault, LeavesTheDeviceAsItWas)
{
    scan("9.3");
    GRVPhotoCleanOptions options;
    GetParam().arrange(*this, options);
    edited->setCleanOptions(options);
    const auto before = deviceFiles();

    const GRVCleanResultPtr result = clean();
    EXPECT_FALSE(result->success);
    EXPECT_FALSE(result->error.isEmpty());
    dev->controls().clearFaults();
    if (holder) {
        holder->endSync();
        holder.reset();
    }
    const auto after = deviceFiles();
    const QMap<QString, QByteArray> databaseBefore = databaseFilesOf(before);
    QMap<QString, QByteArray> left = photoFiles(after);
    QMap<QString, QByteArray> db = databaseFiles();
    if (GetParam().leavesTemporaryFiles) {
        // Unplugged midway: the clean's own temporary names stay until the next clean.
        for (auto *files : {&left, &db})
            files->removeIf([](const auto &entry) { return entry.key().contains(QLatin1String(".corvo-")); });
    }
    expectSameFiles(db, databaseBefore);
    expectSameFiles(left, photoFiles(before));
    for (const auto &i : result->items)
        EXPECT_NE(i.outcome, Outcome::Cleaned) << i.path.toStdString();
    // "Left as it was" only when checked; an unplugged device is told to be finished or undone later.
    EXPECT_EQ(result->libraryUnchanged, !GetParam().leavesTemporaryFiles);
    EXPECT_EQ(result->interrupted, GetParam().leavesTemporaryFiles);
    EXPECT_EQ(recorder.named(kCompleteClean).back().userInfo.value(kCleanSuccess).toBool(), false);
    // The lock was given back.
    GRVAMFileSystem other(AFCMediaDirectory::initWithAMDevice(*amDevice), nullptr, nullptr);
    other.setSyncLockWait(2, std::chrono::milliseconds(10));
    EXPECT_TRUE(other.startSync());
    other.endSync();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PhotoCleanFault,
    ::testing::Values(
        ProtocolFault{"FailingStatement",
                      [](PhotoClean &, GRVPhotoCleanOptions &o) {
                          // The album links of removed photos cannot be deleted: after the updates ran.
                          o.onWorkingCopyOpened = [](sqlite3 *db) {
                              sqlite3_set_authorizer(
                                  db,
                                  [](void *, int action, const char *table, const char *, const char *, const char *) {
                                      return action == SQLITE_DELETE && table && QByteArray(table) == "Z_15ASSETS"
                                                 ? SQLITE_DENY
                                                 : SQLITE_OK;
                                  },
                                  nullptr);
                          };
                      }},
        ProtocolFault{"FailingCommit",
                      [](PhotoClean &, GRVPhotoCleanOptions &o) {
                          o.onWorkingCopyOpened = [](sqlite3 *db) {
                              sqlite3_commit_hook(db, [](void *) { return 1; }, nullptr);
                          };
                      }},
        ProtocolFault{"UploadCutAfterNBytes",
                      [](PhotoClean &t, GRVPhotoCleanOptions &o) {
                          o.onStep = [&t](const QString &step) {
                              if (step == "upload")
                                  t.dev->controls().failWriteAfter(3000);
                          };
                      }},
        ProtocolFault{"UnplugBetweenUploadAndRename",
                      [](PhotoClean &t, GRVPhotoCleanOptions &o) {
                          o.onStep = [&t](const QString &step) {
                              if (step == "swap")
                                  t.faulty->unplug();
                          };
                      },
                      true},
        ProtocolFault{"RenameIntoPlaceRefused",
                      [](PhotoClean &t, GRVPhotoCleanOptions &) {
                          t.faulty->refuse("rename", "PhotoData/Photos.sqlite.corvo-new");
                      }},
        ProtocolFault{"LockHeldElsewhere",
                      [](PhotoClean &t, GRVPhotoCleanOptions &) {
                          t.holder = std::make_unique<GRVAMFileSystem>(AFCMediaDirectory::initWithAMDevice(*t.amDevice),
                                                                       nullptr, nullptr);
                          ASSERT_TRUE(t.holder->startSync());
                      }},
        ProtocolFault{"UnreadableDatabaseCopy",
                      [](PhotoClean &t, GRVPhotoCleanOptions &) {
                          t.faulty->refuse("download", "PhotoData/Photos.sqlite-wal");
                      }},
        ProtocolFault{"MissingAlbumTable", [](PhotoClean &t, GRVPhotoCleanOptions &) {
                          t.library->exec("DROP TABLE Z_15ASSETS");
                      }}),
    [](const ::testing::TestParamInfo<ProtocolFault> &info) { return std::string(info.param.name); });

TEST_F(PhotoClean, APhotoSyncOfThisProgramKeepsItsLock)
{
    scan("9.3");
    ASSERT_TRUE(fileSystem->startSync());   // an import holds the device's lock through the same file system
    const auto before = deviceFiles();
    const GRVCleanResultPtr result = clean();
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(fileSystem->isSyncing());
    expectSameFiles(deviceFiles(), before);
    fileSystem->endSync();
}

// The phone writes to its library and closes it while the clean copies it: that copy is made
// again, and the clean goes through on the one that held.
TEST_F(PhotoClean, ACopyThePhoneChangedMidwayIsMadeAgain)
{
    scan("9.3");
    int opens = 0;
    sim().setPhotoLibraryUpkeep([&](devicesim::SimulatedDevice &) {
        if (++opens == 1)
            PhoneLibrary(media()).makeAlbum();
    });
    GRVPhotoList checked = trash->photoItems();
    const GRVCleanResultPtr result = edited->cleanPhoto(checked, {}, false, true);
    sim().setPhotoLibraryUpkeep({});
    EXPECT_TRUE(result->success) << result->error.toStdString();
    EXPECT_GE(opens, 2);
    EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK IN (4, 5)"), 0);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(PhotoClean, AChangedDeviceDatabaseIsNeverOverwritten)
{
    scan("9.3");
    QMap<QString, QByteArray> changed;
    GRVPhotoCleanOptions options;
    options.onStep = [&](const QString &step) {
        if (step != "transaction")
            return;
        // The device's photo service takes a photo while the clean works on its copy.
        library->exec("INSERT INTO ZGENERICASSET (Z_PK, ZADDITIONALATTRIBUTES, ZDIRECTORY, ZFILENAME) VALUES "
                      "(50, 150, 'DCIM/100APPLE', 'IMG_0050.JPG')");
        changed = databaseFiles();
    };
    edited->setCleanOptions(options);
    const auto before = photoFiles(deviceFiles());
    const GRVCleanResultPtr result = clean();
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(result->error.contains("changed")) << result->error.toStdString();
    expectSameFiles(databaseFiles(), changed);
    expectSameFiles(photoFiles(deviceFiles()), before);
}

TEST_F(PhotoClean, AStopIsHonouredOnlyBeforeTheDatabaseIsWritten)
{
    for (const char *step : {"copy", "validate", "stage", "transaction", "files"}) {
        SCOPED_TRACE(step);
        // The clean's own stop (the page's teardown sets it), not the scan's.
        const GRVScanControlPtr own = GRVScanControl::create();
        scan("9.3");
        const auto before = deviceFiles();
        GRVPhotoCleanOptions options;
        options.onStep = [&](const QString &s) {
            if (s == QLatin1String(step))
                own->stopScan();
        };
        edited->setCleanOptions(options);
        const GRVCleanResultPtr result = clean({}, own);
        const bool early = QByteArray(step) == "copy" || QByteArray(step) == "validate" || QByteArray(step) == "stage";
        EXPECT_EQ(result->stopped, early);
        EXPECT_EQ(result->success, !early);
        if (early) {
            expectSameFiles(deviceFiles(), before);
        } else {
            EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK IN (4, 5, 7)"), 0);
        }
    }
}

// The clean has a stop of its own: a scan the user stopped, or one a stop question answered
// too late left paused, neither stops the clean that follows nor holds it (with the device's
// sync lock) waiting.
TEST_F(PhotoClean, TheScanStopOrPauseNeverReachesTheClean)
{
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "scan left paused" : "scan stopped");
        control = GRVScanControl::create();
        scan("9.3");
        if (paused)
            control->pauseScan();
        else
            control->stopScan();
        auto running = std::async(std::launch::async, [this] { return clean(); });
        const bool ended = running.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!ended)
            control->stopScan();   // lets the held clean go
        const GRVCleanResultPtr result = running.get();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(result->success) << result->error.toStdString();
        EXPECT_FALSE(result->stopped);
        EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK IN (4, 5, 7)"), 0);
    }
}

TEST_F(PhotoClean, AMissingOrTruncatedRenderingLeavesTheOriginal)
{
    for (const bool truncated : {false, true}) {
        SCOPED_TRACE(truncated ? "truncated" : "missing");
        scan("9.3");
        const QString rendering = library->rendering(12);
        if (truncated)
            library->put(rendering, junklib::readFile(library->path(rendering)).left(200));
        else
            QFile::remove(library->path(rendering));
        editedPhoto(1)->setOriCheckState(0);   // only photo 12 is asked for
        const auto before = deviceFiles();
        const GRVCleanResultPtr result = edited->cleanPhoto({}, edited->photoItems(), true, false);
        ASSERT_TRUE(result->success) << result->error.toStdString();
        EXPECT_EQ(result->count(Outcome::Dropped), 1);
        EXPECT_EQ(result->count(Outcome::Cleaned), 0);
        EXPECT_EQ(result->bytesFreed, 0);
        expectSameFiles(deviceFiles(), before);   // nothing left to do: the device is not written
    }
}

// The staged name of a kept edited version is a link the device makes; a link whose answer did
// not come is looked at: made, the clean goes on with it; not made, the photo keeps its original.
// Never read as the device refusing links (no copy is made of it).
struct LinkUnanswered {
    const char *name;
    bool made;
};

void PrintTo(const LinkUnanswered &l, std::ostream *os)
{
    *os << l.name;
}

class PhotoCleanLinkUnanswered : public PhotoClean, public ::testing::WithParamInterface<LinkUnanswered> {};

TEST_P(PhotoCleanLinkUnanswered, TheStagedNameIsLookedAt)
{
    scan("9.3");
    const QString staged = Library::photo(12) + QStringLiteral(".corvo-staged");
    if (GetParam().made)
        faulty->loseAnswer(QStringLiteral("link"), staged);
    else
        faulty->refuse(QStringLiteral("link"), staged);
    editedPhoto(1)->setOriCheckState(0);   // only photo 12 is asked for
    const QByteArray original = junklib::readFile(library->path(Library::photo(12)));
    const QByteArray rendered = junklib::readFile(library->path(library->rendering(12)));
    GRVCleanResultPtr result;
    const QStringList log = requestsNaming(QStringLiteral(".corvo-staged"),
                                           [&] { result = edited->cleanPhoto({}, edited->photoItems(), true, false); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->count(Outcome::Cleaned), GetParam().made ? 1 : 0) << result->error.toStdString();
    EXPECT_EQ(result->count(Outcome::Failed), GetParam().made ? 0 : 1);
    EXPECT_EQ(deviceFiles().value(Library::photo(12)), GetParam().made ? rendered : original);
    EXPECT_EQ(deviceFiles().contains(library->rendering(12)), !GetParam().made);
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral(" (OPEN|WRITE) .*corvo-staged"))), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Link, PhotoCleanLinkUnanswered,
                         ::testing::Values(LinkUnanswered{"MadeItsAnswerLost", true}, LinkUnanswered{"NotMade", false}),
                         [](const ::testing::TestParamInfo<LinkUnanswered> &info) { return std::string(info.param.name); });

TEST_F(PhotoClean, APhotoRestoredOnTheDeviceSinceTheScanIsKept)
{
    scan("9.3");
    library->exec("UPDATE ZGENERICASSET SET ZTRASHEDSTATE = 0 WHERE Z_PK = 4");
    const QByteArray photo4 = junklib::readFile(library->path(Library::photo(4)));
    const GRVCleanResultPtr result = edited->cleanPhoto(trash->photoItems(), {}, false, true);
    ASSERT_TRUE(result->success) << result->error.toStdString();
    ASSERT_EQ(result->items.size(), 3u);
    EXPECT_EQ(result->items[0].outcome, Outcome::Dropped);
    EXPECT_EQ(result->items[1].outcome, Outcome::Cleaned);
    EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK = 4"), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM Z_15ASSETS WHERE Z_22ASSETS = 4")), 1);
    EXPECT_EQ(junklib::readFile(library->path(Library::photo(4))), photo4);
    EXPECT_TRUE(QFile::exists(library->path("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0004.JPG/5003.JPG")));
    EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK IN (5, 7)"), 0);
}

TEST_F(PhotoClean, DecoyAndCraftedAssetTablesAreLeftAlone)
{
    junklib::Options options;
    options.decoyTables = true;
    scan("9.3", options);
    const GRVCleanResultPtr result = edited->cleanPhoto(trash->photoItems(), {}, false, true);
    ASSERT_TRUE(result->success) << result->error.toStdString();
    EXPECT_EQ(rows("SELECT count(*) FROM Z_40CURATEDASSETS"), 3);
    EXPECT_EQ(rows("SELECT count(*) FROM \"ZGENERICASSET --ASSETS\""), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM Z_15ASSETS WHERE Z_22ASSETS = 4"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM Z_15ASSETS"), 2);
    EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET"), 9);
}

TEST_F(PhotoClean, ADirectoryWithDotDotNeverLeadsADeleteOutOfItsPlace)
{
    scan("9.3");
    // An adjusted photo whose directory climbs out: its adjustment folder would be
    // "PhotoData/Mutations/../../DCIM", which holds a rendering so the scan would take it.
    library->exec("UPDATE ZGENERICASSET SET ZDIRECTORY = '../..', ZFILENAME = 'DCIM.JPG' WHERE Z_PK = 3");
    library->put("DCIM/Adjustments/FullSizeRender.jpg", junklib::jpeg(40, 30));
    GRVEditerPhotoScan rescan(device, GRVScanTypeEditerPhoto, control, &center);
    rescan.startScanWithPathArray();
    for (const auto &p : rescan.photoItems())
        EXPECT_NE(p->asset(), 3);

    // A record forged with such a path is dropped by the clean, whatever its check states.
    auto forged = std::make_shared<GRVPhotoEntity>();
    forged->setZpk(103);
    forged->setAddtionZPK(103);
    forged->setAsset(3);
    forged->setOriginalFilePath("../../DCIM.JPG");
    forged->setEditerFilePath("PhotoData/Mutations/../../DCIM/Adjustments/FullSizeRender.jpg");
    forged->setOriCheckState(1);
    forged->setEditCheckState(1);
    const auto before = deviceFiles();
    const GRVCleanResultPtr result = edited->cleanPhoto({}, {forged}, true, false, {forged});
    ASSERT_TRUE(result->success) << result->error.toStdString();
    EXPECT_EQ(result->count(Outcome::Dropped), 1);
    expectSameFiles(deviceFiles(), before);
}

// The device gives no answer about a path: a busy phone holds one answer past the limit (the
// connection that asked is cut, and the device answers on a fresh one), a path it refuses to
// describe, a connection it drops. "Could not ask" never reads "not there": an item is Cleaned
// only with its files gone; where a file stays the item says the device kept it. The library
// stays whole, every photo it lists keeps its file, and nobody else takes the device's lock while
// the clean changes its files.
struct Unanswered {
    const char *name;
    const char *step;   // the fault is arranged as this step begins
    std::function<void(PhotoClean &)> arrange;
    const char *held = nullptr;   // a request whose answer the device holds (the log tells it did)
    bool succeeds = true;         // the device answers all the same: the clean goes through
    bool everyItemCleaned = false;   // asked again and answered: every item asked for is cleaned
};

void PrintTo(const Unanswered &u, std::ostream *os)
{
    *os << u.name;
}

class PhotoCleanUnanswered : public PhotoClean, public ::testing::WithParamInterface<Unanswered> {
public:
    // Each photo row of the device's library with its path.
    QStringList listed() const
    {
        SqliteDatabase db;
        EXPECT_TRUE(db.open(library->db(), SqliteDatabase::Mode::ReadOnly)) << db.lastError().toStdString();
        SqliteStatement *s = db.prepare(QStringLiteral("SELECT ZDIRECTORY || '/' || ZFILENAME AS path FROM ZGENERICASSET"));
        QStringList out;
        while (s && s->step())
            out << s->text(QStringLiteral("path"));
        if (s)
            s->reset();
        return out;
    }
};

TEST_P(PhotoCleanUnanswered, NoAnswerIsNeverTakenForNotThere)
{
    const Unanswered &fault = GetParam();
    scan("9.3");
    sim().requestLog().setEnabled(true);
    const auto filesBefore = deviceFiles();
    QStringList withFile;
    for (const QString &path : listed())
        if (filesBefore.contains(path))
            withFile << path;
    bool arranged = false;
    std::optional<bool> othersLock;
    GRVPhotoCleanOptions options;
    options.onStep = [&](const QString &step) {
        if (step == QLatin1String("files") && !othersLock) {
            GRVAMFileSystem other(AFCMediaDirectory::initWithAMDevice(*amDevice), nullptr, nullptr);
            other.setSyncLockWait(20, std::chrono::milliseconds(20));
            othersLock = other.startSync().ok();
            if (*othersLock)
                other.endSync();
        }
        if (step == QLatin1String(fault.step) && !arranged) {
            arranged = true;
            fault.arrange(*this);
        }
    };
    edited->setCleanOptions(options);

    const GRVCleanResultPtr result = clean();
    dev->controls().clearFaults();
    ASSERT_TRUE(arranged);
    if (fault.held) {
        EXPECT_FALSE(sim().requestLog().lines().filter(QStringLiteral("holding the answer")).isEmpty());
    }
    if (fault.succeeds) {
        EXPECT_TRUE(result->success) << result->error.toStdString();
    }
    if (fault.everyItemCleaned) {
        for (const GRVCleanItemResult &i : result->items) {
            if (i.outcome != Outcome::Untouched) {
                EXPECT_EQ(i.outcome, Outcome::Cleaned) << i.path.toStdString() << " - " << i.reason.toStdString();
            }
        }
    }
    // Once the clean changes the device's files, it holds the lock.
    EXPECT_EQ(othersLock.value_or(false), false);
    const auto files = deviceFiles();
    for (const GRVCleanItemResult &i : result->items) {
        SCOPED_TRACE(i.path.toStdString() + " - " + i.reason.toStdString());
        const bool removes = i.action == GRVCleanItemResult::Action::RemoveTrashed
            || i.action == GRVCleanItemResult::Action::RemoveWhole;
        const QString edit = QStringLiteral("PhotoData/Mutations/") + i.path.section(u'.', 0, -2) + u'/';
        const bool editLeft = std::any_of(files.keyBegin(), files.keyEnd(), [&](const QString &f) { return f.startsWith(edit); });
        if (i.outcome == Outcome::Cleaned) {
            EXPECT_EQ(files.contains(i.path), !removes);
            EXPECT_TRUE(!editLeft || i.action == GRVCleanItemResult::Action::RemoveTrashed);
        }
        if (i.outcome == Outcome::Failed) {
            EXPECT_TRUE(i.reason.contains(QStringLiteral("the device kept")) || i.reason.startsWith("the original stays"));
        }
    }
    EXPECT_EQ(rows("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    const QStringList now = listed();
    for (const QString &path : withFile) {
        SCOPED_TRACE(path.toStdString());
        if (now.contains(path)) {
            EXPECT_TRUE(files.contains(path));   // a photo the library lists keeps its file
        } else if (files.contains(path)) {
            // A removed photo whose file stays is named as kept.
            const bool named = std::any_of(result->items.begin(), result->items.end(), [&](const GRVCleanItemResult &i) {
                return i.outcome != Outcome::Cleaned && i.reason.contains(path);
            });
            EXPECT_TRUE(named);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PhotoCleanUnanswered,
    ::testing::Values(
        // Asked alone, on the connection the clean's questions began on (the one holding the lock).
        Unanswered{"AnswerHeldWhileChoosing", "validate",
                   [](PhotoClean &t) {
                       t.dev->controls().holdAnswer(QStringLiteral("FILE_INFO DCIM/100APPLE/IMG_0005.MOV"),
                                                    std::chrono::seconds(7));
                   },
                   "FILE_INFO DCIM/100APPLE/IMG_0005.MOV"},
        Unanswered{"PathTheDeviceWillNotDescribe", "validate",
                   [](PhotoClean &t) { t.dev->controls().refusePath(QStringLiteral("/DCIM/100APPLE/IMG_0004.JPG")); }},
        Unanswered{"ConnectionDroppedInTheFileWork", "files",
                   [](PhotoClean &t) { t.dev->controls().dropAfcConnectionAfter(0); }, nullptr, false},
        // A kept edited version's rendering is read while it is staged: a read is asked again.
        Unanswered{"AnswerHeldAtARenderingsRead", "stage",
                   [](PhotoClean &t) {
                       t.dev->controls().holdAnswer(
                           QStringLiteral("READ PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments/FullSizeRender.jpg"),
                           std::chrono::seconds(7));
                   },
                   "READ PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments/FullSizeRender.jpg", true, true},
        // An edit's folder is removed again on a connection that answers.
        Unanswered{"AnswerHeldAtAnEditsFolder", "files",
                   [](PhotoClean &t) {
                       t.dev->controls().holdAnswer(
                           QStringLiteral("READ_DIR PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments"),
                           std::chrono::seconds(7));
                   },
                   "READ_DIR PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments", true, true},
        Unanswered{"ConnectionDroppedWhileStaging", "stage",
                   [](PhotoClean &t) { t.dev->controls().dropAfcConnectionAfter(3); }, nullptr, false}),
    [](const ::testing::TestParamInfo<Unanswered> &info) { return std::string(info.param.name); });

// A phone that freezes in the file work, after the new database was renamed into place: the
// clean is cut off, not failed, whenever its record stays for the next connect to finish it.
TEST_F(PhotoClean, AFreezeAfterTheRenameIsACutTheNextConnectFinishes)
{
    scan("9.3");
    bool frozen = false;
    GRVPhotoCleanOptions options;
    options.onStep = [&](const QString &step) {
        if (step == QLatin1String("files") && !frozen) {
            frozen = true;
            dev->controls().setFrozen(true);
        }
    };
    edited->setCleanOptions(options);

    const GRVCleanResultPtr result = clean();
    dev->controls().setFrozen(false);
    ASSERT_TRUE(frozen);
    EXPECT_FALSE(result->success);
    EXPECT_FALSE(result->libraryUnchanged);
    EXPECT_TRUE(deviceFiles().contains(GRVPhotoLibraryRecord::kPath));
    EXPECT_TRUE(result->interrupted) << result->error.toStdString();
}

// A photo that keeps its original gets its thumbnails made again; the device answers the rename
// of one new thumbnail over the edited one late (past the call's limit). The photo is not told
// Cleaned while the edited thumbnail may still be in place: its work waits in the record, whose
// work names the temporary name too, and the next connect makes the thumbnails again, leaving no
// name of ours behind.
TEST_F(PhotoClean, AThumbnailRenameAnsweredLateIsNotCleanedUntilTheNextConnect)
{
    scan("9.3");
    for (const auto &p : edited->photoItems()) {
        p->setOriCheckState(0);
        p->setEditCheckState(p->asset() == 1 ? 1 : 0);
    }
    const QString thumbs = QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/");
    GRVPhotoCleanOptions options;
    options.onStep = [&](const QString &step) {
        if (step == QLatin1String("files"))
            dev->controls().holdAnswer(QStringLiteral("RENAME ") + thumbs + QStringLiteral("5005.jpg.corvo-new"),
                                       std::chrono::seconds(7));
    };
    edited->setCleanOptions(options);

    const GRVCleanResultPtr result = clean({}, nullptr);
    ASSERT_TRUE(result);
    EXPECT_TRUE(dev->controls().holdReport().startsWith(QStringLiteral("held"))) << dev->controls().holdReport().toStdString();
    EXPECT_TRUE(result->success) << result->error.toStdString();
    for (const GRVCleanItemResult &i : result->items) {
        if (i.path == Library::photo(1)) {
            EXPECT_NE(i.outcome, Outcome::Cleaned) << "told cleaned with its edited thumbnail perhaps in place";
            EXPECT_TRUE(i.reason.contains(QStringLiteral("5005.jpg"))) << i.reason.toStdString();
        }
    }
    EXPECT_EQ(result->waitingItems, 1);
    EXPECT_TRUE(deviceFiles().contains(GRVPhotoLibraryRecord::kPath)) << "the waiting work has no record";
    EXPECT_EQ(rows("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);

    // The next connect, the device answering: the thumbnails are the original's, nothing of ours stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !deviceFiles().contains(thumbs + QStringLiteral("5005.jpg.corvo-new")); }, 15000));
    const GRVPhotoLibraryRepair::Result repaired = GRVPhotoLibraryRepair::repairOnConnect(
        *fileSystem, {serial, device.backupRoot, &GRVPhotoClean::finishFileWork});
    EXPECT_EQ(repaired.outcome, GRVPhotoLibraryRepair::Outcome::Finished) << repaired.message.toStdString();
    const auto after = deviceFiles();
    for (const char *name : {"5003.JPG", "5005.jpg", "5011.JPG"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(QImage::fromData(after.value(thumbs + name)).size(), QSize(256, 192));
    }
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(rows("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}
