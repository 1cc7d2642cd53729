// A clean cut off by an unplug at each step of its change of the device, then the device
// connected again through the device pool: the library is one whole state, the old one or the
// cleaned one, and nothing of the clean is left on the device.
#include "JunkDeviceFixture.h"
#include "PhoneLibrary.h"
#include "PhotoDatabaseIntegrity.h"

#include "DeviceReach.h"
#include "GRVEditerPhotoScan.h"
#include "GRVInformation.h"
#include "GRVJunkPaths.h"
#include "GRVPhotoClean.h"
#include "GRVIpodPool.h"
#include "GRVPhotoTrashScan.h"
#include "GRVRunNotices.h"
#include "GRVScanType.h"
#include "MobileDeviceAccess.h"
#include "SqliteDatabase.h"
#include "StringTable.h"
#include "../support/WarningLog.h"

#include <PhotoLibraryGenerator.h>

#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int kWaitMs = 30000;

QString localized(const char *id)
{
    return StringTable::localizedString(QLatin1String(id));
}

// The sentence of a translated text before its first argument: what every use of it says.
QString opening(const char *id)
{
    return localized(id).section(QStringLiteral("%1"), 0, 0);
}

// Where the device goes: right after the named operation on the path. "{staged}" stands for
// the rendering staged beside the photo that keeps its edited version.
struct Cut {
    const char *name;
    const char *operation;
    const char *path;
    bool cleaned;              // the cleaned library is expected after the next connect, else the old one
    bool uploadBreaks = false; // the upload itself breaks off midway
    bool noHardLinks = false;  // the device makes no hard links: the staging copies
};

void PrintTo(const Cut &cut, std::ostream *os)
{
    *os << cut.name;
}

class InterruptedClean : public JunkDeviceFixture {
protected:
    void SetUp() override
    {
        JunkDeviceFixture::SetUp();
        ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
        (void)GRVRunNotices::singleton().take(serial);   // none left by an earlier test
        manifest = generateLibrary(31, 60);
        ASSERT_TRUE(manifest);
        ASSERT_GE(manifest->editedPhotos.size(), 2);
        ipod = makeIPod(QStringLiteral("9.3"));
        rollBefore = pathsOf(load(ipod)->camerarollArray());
        ASSERT_FALSE(rollBefore.isEmpty());
        device = junkDevice(QStringLiteral("9.3"));
        edited = std::make_unique<GRVEditerPhotoScan>(device, GRVScanTypeEditerPhoto, control, &center);
        edited->startScanWithPathArray();
        trash = std::make_unique<GRVPhotoTrashScan>(device, control, &center);
        trash->startScanWithPathArray();
        // One edited photo removed whole, one that keeps its edited version in place of the original.
        for (const auto &p : edited->photoItems()) {
            if (p->oriCheckState() != 1)
                continue;
            if (!whole)
                whole = p;
            else if (!kept)
                kept = p;
        }
        ASSERT_TRUE(whole && kept);
        whole->setEditCheckState(1);
        keptOriginal = deviceFiles().value(kept->originalFilePath());
        keptRendering = deviceFiles().value(kept->editerFilePath());
        ASSERT_FALSE(keptOriginal.isEmpty());
        ASSERT_FALSE(keptRendering.isEmpty());
    }
    void TearDown() override
    {
        if (pool) {
            pool->stopListen();
            EXPECT_TRUE(pool->waitUntilIdle(kWaitMs));
        }
        pool.reset();
        watcher.reset();
        edited.reset();
        trash.reset();
        ipod.reset();
        JunkDeviceFixture::TearDown();
    }

    std::shared_ptr<GRVInformation> load(const std::shared_ptr<GRVIPod> &of, GRVPhotoLoadResult *result = nullptr)
    {
        auto info = GRVInformation::initWith(of, host.filePath("config"));
        const GRVPhotoLoadResult loaded = info->loadphotoData();
        if (result)
            *result = loaded;
        else
            EXPECT_TRUE(loaded.ok()) << loaded.message.toStdString();
        return info;
    }
    GRVCleanResultPtr clean()
    {
        GRVPhotoList checkedTrash;
        for (const auto &p : trash->photoItems())
            if (p->checkState() == 1)
                checkedTrash.push_back(p);
        return edited->cleanPhoto(checkedTrash, edited->photoItems(), true, true, {whole});
    }
    // The device leaves and comes again; the pool loads it as the app does. The device object
    // it built, once loaded. beforeAttach: what the device does differently this time; waitMs:
    // how long the connect may take.
    std::shared_ptr<GRVIPod> reconnect(const std::function<void()> &beforeAttach = {}, int waitMs = kWaitMs)
    {
        dev->controls().clearFaults();
        dev->detach();
        if (pool) {
            // A second connect in one test: the earlier pool lets its device go first.
            pool->stopListen();
            EXPECT_TRUE(pool->waitUntilIdle(kWaitMs));
            pool.reset();
        }
        watcher = std::make_unique<MobileDeviceAccess>(poolCenter);
        pool = std::make_unique<GRVIpodPool>(*watcher, poolCenter, host.filePath("support"));
        pool->setFileWork(&GRVPhotoClean::finishFileWork);   // as the program hands it in
        if (!countingLoads) {
            poolCenter.addObserver(QStringLiteral("ipod_load_complete"), [this](const Notification &) { ++loads; });
            countingLoads = true;
        }
        const int before = loads;
        // After the unplug, which disarms a held answer.
        if (beforeAttach)
            beforeAttach();
        pool->startListen();
        dev->attach();
        if (!QTest::qWaitFor([&] { return loads > before; }, waitMs))
            return nullptr;
        const auto all = pool->getAllConnectedIPod();
        return all.isEmpty() ? nullptr : all.front();
    }
    // A later clean of other photos on a device loaded again: the first edited photo's edit
    // dropped, nothing else. None when the scan found no edited photo.
    GRVCleanResultPtr cleanOneEdit(const std::shared_ptr<GRVIPod> &of)
    {
        GRVJunkDevice later = GRVJunkDevice::fromIPod(of);
        later.backupRoot = device.backupRoot;
        GRVEditerPhotoScan edits(later, GRVScanTypeEditerPhoto, control, &center);
        edits.startScanWithPathArray();
        GRVPhotoEntityPtr first;
        for (const auto &p : edits.photoItems()) {
            p->setOriCheckState(0);
            p->setEditCheckState(first ? 0 : 1);
            if (!first)
                first = p;
        }
        EXPECT_TRUE(first) << "no edited photo to clean";
        return first ? edits.cleanPhoto({}, edits.photoItems(), true, false) : nullptr;
    }
    // The first trashed photo the clean removes.
    GRVPhotoEntityPtr firstCheckedTrashed() const
    {
        for (const auto &p : trash->photoItems())
            if (p->checkState() == 1)
                return p;
        return nullptr;
    }
    // The record a clean left on the device, when it is there and whole.
    std::optional<GRVPhotoLibraryRecord> recordLeft() const
    {
        return GRVPhotoLibraryRecord::fromBytes(deviceFiles().value(GRVPhotoLibraryRecord::kPath));
    }
    static bool holdsWorkOf(const GRVPhotoLibraryRecord &record, qint64 asset)
    {
        return std::any_of(record.fileWork.cbegin(), record.fileWork.cend(),
                           [&](const GRVPhotoLibraryRecord::FileWork &w) { return w.asset == asset; });
    }
    // The clean's own names still on the device, one text.
    std::string leftovers() const
    {
        QStringList out;
        for (const QString &path : deviceFiles().keys())
            if (path.contains(QLatin1String(".corvo-")))
                out << path;
        return out.join(QStringLiteral(", ")).toStdString();
    }
    QString integrity() const { return photoDatabaseIntegrity(QDir(media()).filePath("PhotoData/Photos.sqlite")); }
    // The one notice the device's next page shows after a connect: what the repair found and did.
    static QString theNotice(const std::shared_ptr<GRVIPod> &of)
    {
        const QList<GRVRunNotice> notices = of ? GRVRunNotices::singleton().take(of->uniqueKey()) : QList<GRVRunNotice>();
        EXPECT_EQ(notices.size(), 1);
        return notices.isEmpty() ? QString() : notices.front().text;
    }

    // After a connect: the device's library is whole, the model lists every photo of held, no
    // file of one of them that was on the device before the clean is gone, and the file of the
    // photo the clean keeps as its edited version is keptFile.
    void expectWholeLibrary(const std::shared_ptr<GRVIPod> &of, const QStringList &held, const QByteArray &keptFile)
    {
        ASSERT_TRUE(of);
        EXPECT_EQ(integrity(), QStringLiteral("ok"));
        GRVPhotoLoadResult loaded;
        const QStringList listed = pathsOf(load(of, &loaded)->camerarollArray());
        ASSERT_TRUE(loaded.ok()) << loaded.message.toStdString();
        for (const QString &path : held)
            EXPECT_TRUE(listed.contains(path)) << "not listed: " << path.toStdString();
        const auto files = deviceFiles();
        for (const QString &path : held) {
            if (rollBefore.contains(path)) {
                EXPECT_TRUE(files.contains(path)) << "gone: " << path.toStdString();
            }
        }
        EXPECT_TRUE(files.value(kept->originalFilePath()) == keptFile)
            << (keptFile == keptRendering ? "the clean was not applied" : "the clean was applied");
    }

    std::optional<photolibgen::PhotoLibraryManifest> manifest;
    std::shared_ptr<GRVIPod> ipod;
    QStringList rollBefore;
    GRVScanControlPtr control = GRVScanControl::create();
    GRVJunkDevice device;
    std::unique_ptr<GRVEditerPhotoScan> edited;
    std::unique_ptr<GRVPhotoTrashScan> trash;
    GRVPhotoEntityPtr whole, kept;
    QByteArray keptOriginal, keptRendering;
    NotificationCenter poolCenter;
    std::unique_ptr<MobileDeviceAccess> watcher;
    std::unique_ptr<GRVIpodPool> pool;
    std::atomic<int> loads{0};
    bool countingLoads = false;
};

class InterruptedCleanAt : public InterruptedClean, public ::testing::WithParamInterface<Cut> {};

TEST_P(InterruptedCleanAt, TheNextConnectFinishesOrUndoesIt)
{
    const Cut &cut = GetParam();
    const QString staged = kept->originalFilePath() + QStringLiteral(".corvo-staged");
    faulty->unplugAfter(QLatin1String(cut.operation), QString::fromLatin1(cut.path).replace("{staged}", staged));
    dev->controls().setHardLinksUnsupported(cut.noHardLinks);
    if (cut.uploadBreaks) {
        GRVPhotoCleanOptions options;
        options.onStep = [this](const QString &step) {
            if (step == QLatin1String("upload"))
                dev->controls().failWriteAfter(3000);
        };
        edited->setCleanOptions(options);
    }
    const WarningLog log;
    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result);
    // What the page is told: the clean was cut, never that the library was left as it was.
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(result->interrupted);
    EXPECT_FALSE(result->libraryUnchanged);
    // The unplug is told as an unplug, never as a cause read off the missing device.
    EXPECT_EQ(result->errorId, QStringLiteral("Junk_Why_Unplugged")) << result->error.toStdString();
    EXPECT_FALSE(log.matching(QStringLiteral("was unplugged")).isEmpty()) << log.lines().join(u'\n').toStdString();
    for (const char *falseCause : {"changed its photo library", "quick_check", "rendering is missing"})
        EXPECT_TRUE(log.matching(QLatin1String(falseCause)).isEmpty()) << log.lines().join(u'\n').toStdString();

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    EXPECT_EQ(leftovers(), "");
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    QStringList expected = rollBefore;
    if (cut.cleaned)
        expected.removeAll(whole->originalFilePath());
    EXPECT_EQ(pathsOf(load(again)->camerarollArray()), expected);
    const QByteArray keptNow = deviceFiles().value(kept->originalFilePath());
    EXPECT_TRUE(keptNow == (cut.cleaned ? keptRendering : keptOriginal)) << "the photo kept as its edited version";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InterruptedCleanAt,
    ::testing::Values(Cut{"WhileStaging", "link", "{staged}", false},
                      Cut{"WhileStagingByCopy", "copy", "{staged}", false, false, true},
                      Cut{"DuringTheUpload", "upload", "PhotoData/Photos.sqlite.corvo-new", false, true},
                      Cut{"AfterTheUpload", "upload", "PhotoData/Photos.sqlite.corvo-new", false},
                      Cut{"AfterTheLogWasMovedAside", "rename", "PhotoData/Photos.sqlite-wal", false},
                      Cut{"AfterTheIndexWasMovedAside", "rename", "PhotoData/Photos.sqlite-shm", false},
                      Cut{"AfterTheRenameIntoPlace", "rename", "PhotoData/Photos.sqlite.corvo-new", true},
                      Cut{"AfterTheRenderingWasPutInPlace", "rename", "{staged}", true},
                      Cut{"AfterTheOldLogWasRemoved", "unlink", "PhotoData/Photos.sqlite-wal.corvo-old", true}),
    [](const ::testing::TestParamInfo<Cut> &info) { return std::string(info.param.name); });

// Unplugged while the clean chooses what may go (the device's answers about its folders never
// come): nothing is changed, and each item is not cleaned because the device was disconnected,
// never for a cause read off the missing answers (a file of a photo that stays, unanswered).
TEST_F(InterruptedClean, AnUnplugWhileChoosingGivesEveryItemTheUnplugAsItsCause)
{
    const QString unplugged = QStringLiteral("not cleaned: ") + DeviceReachRule::why(DeviceReach::Gone);
    for (const char *asked : {"items", "info"}) {
        SCOPED_TRACE(asked);
        GRVPhotoCleanOptions options;
        options.onStep = [this, asked](const QString &step) {
            if (step == QLatin1String("validate"))
                faulty->unplugAtNextAsk(QLatin1String(asked));
        };
        edited->setCleanOptions(options);
        const auto before = deviceFiles();
        const GRVCleanResultPtr result = clean();
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->success);
        EXPECT_FALSE(result->interrupted);
        EXPECT_EQ(result->errorId, QStringLiteral("Junk_Why_Unplugged")) << result->error.toStdString();
        int told = 0;
        for (const GRVCleanItemResult &item : result->items) {
            if (item.outcome == GRVCleanItemResult::Outcome::Untouched || item.changedSinceScan)
                continue;
            EXPECT_NE(item.outcome, GRVCleanItemResult::Outcome::Cleaned) << item.path.toStdString();
            EXPECT_EQ(item.reason, unplugged) << item.path.toStdString();
            ++told;
        }
        EXPECT_GT(told, 0);
        faulty->plugBackIn();
        expectSameFiles(deviceFiles(), before);
    }
}

// A log beside the old database that holds no frame valid for its header is no write of the
// phone's: the moved log goes back in its place, and the library is whole again.
TEST_F(InterruptedClean, ALogWithNoFrameIsNotAWrite)
{
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite-wal"));
    ASSERT_TRUE(clean());
    ASSERT_FALSE(QFile::exists(QDir(media()).filePath("PhotoData/Photos.sqlite-wal")));
    QFile written(QDir(media()).filePath("PhotoData/Photos.sqlite-wal"));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(QByteArray(4096, '\0'));
    written.close();

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    EXPECT_EQ(leftovers(), "");
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    EXPECT_EQ(pathsOf(load(again)->camerarollArray()), rollBefore);
}

// What the phone does with its library after a clean was cut right after its log and index were
// moved aside, before the device connects again.
enum class PhoneDoes {
    TakesPhotosAndCloses,          // 200 photos, then closes (SQLite checkpoints and removes its log)
    TakesPhotosClosingLater,       // 200 photos, still open at the next connect, closed before the one after
    OnlyReads,                     // opens read-only (an empty log and an index are left)
};

struct AfterCut {
    const char *name;
    PhoneDoes phone;
};

void PrintTo(const AfterCut &c, std::ostream *os)
{
    *os << c.name;
}

class PhoneAfterACut : public InterruptedClean, public ::testing::WithParamInterface<AfterCut> {};

TEST_P(PhoneAfterACut, ThePhonesLibraryIsNeverOverwritten)
{
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite-shm"));
    ASSERT_TRUE(clean());
    PhoneLibrary phone(media());
    QStringList taken;
    switch (GetParam().phone) {
    case PhoneDoes::TakesPhotosAndCloses: taken = phone.takePhotos(200, PhoneLibrary::Then::Close); break;
    case PhoneDoes::TakesPhotosClosingLater: taken = phone.takePhotos(200, PhoneLibrary::Then::StayOpen); break;
    case PhoneDoes::OnlyReads: phone.read(); break;
    }

    std::shared_ptr<GRVIPod> again = reconnect();
    expectWholeLibrary(again, rollBefore + taken, keptOriginal);
    EXPECT_EQ(leftovers(), "");
    // Told once, on the device's next page: what was found and done.
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    const std::optional<QString> notice = notices.front().text;
    if (GetParam().phone == PhoneDoes::OnlyReads) {
        EXPECT_EQ(*notice, localized("Repair_Undone"));
        EXPECT_EQ(pathsOf(load(again)->camerarollArray()), rollBefore);
    } else {
        EXPECT_TRUE(notice->startsWith(localized("Repair_PhoneKept"))) << notice->toStdString();
        // The log the clean had moved aside is kept on this computer.
        const QStringList copies = QDir(host.filePath("support/CleanBackup/" + serial)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_FALSE(copies.isEmpty());
        EXPECT_TRUE(QFile::exists(host.filePath("support/CleanBackup/" + serial + "/" + copies.front()
                                                + "/left-on-device/PhotoData_Photos.sqlite-wal.corvo-old")));
    }
    if (GetParam().phone == PhoneDoes::TakesPhotosClosingLater) {
        phone.openAndClose();
        again.reset();
        again = reconnect();
        expectWholeLibrary(again, rollBefore + taken, keptOriginal);
        EXPECT_EQ(leftovers(), "");
    }
    // Scans read the library again.
    GRVPhotoTrashScan rescan(GRVJunkDevice::fromIPod(again), control, &center);
    rescan.startScanWithPathArray();
    EXPECT_FALSE(rescan.photoItems().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Phone, PhoneAfterACut,
    ::testing::Values(AfterCut{"TakesPhotosAndCloses", PhoneDoes::TakesPhotosAndCloses},
                      AfterCut{"TakesPhotosClosingLater", PhoneDoes::TakesPhotosClosingLater},
                      AfterCut{"OnlyReads", PhoneDoes::OnlyReads}),
    [](const ::testing::TestParamInfo<AfterCut> &info) { return std::string(info.param.name); });

// A device this program never cleaned (a restored copy, another machine) holds files named like
// a clean's, an older log among them, and no record: they are left alone, never put back.
TEST_F(InterruptedClean, NamesWithoutARecordAreLeftAlone)
{
    const QString data = QDir(media()).filePath("PhotoData/Photos.sqlite");
    ASSERT_TRUE(QFile::rename(data + "-wal", data + "-wal.corvo-old"));
    ASSERT_TRUE(QFile::remove(data + "-shm"));
    ASSERT_TRUE(QFile::copy(data, data + ".corvo-new"));
    const QStringList taken = PhoneLibrary(media()).takePhotos(200, PhoneLibrary::Then::Close);
    const auto before = databaseFiles();

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    expectSameFiles(databaseFiles(), before);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    GRVPhotoLoadResult loaded;
    const QStringList listed = pathsOf(load(again, &loaded)->camerarollArray());
    ASSERT_TRUE(loaded.ok()) << loaded.message.toStdString();
    for (const QString &path : rollBefore + taken)
        EXPECT_TRUE(listed.contains(path)) << "not listed: " << path.toStdString();
}

// Files named like a clean's without a record are copied to the clean's backup and removed
// before it starts; a device name that is no safe file name here never names a host file: that
// file stays on the device.
TEST_F(InterruptedClean, StraysAreKeptUnderSafeNamesOnly)
{
    const QDir photoData(QDir(media()).filePath(QStringLiteral("PhotoData")));
    const QString plain = QStringLiteral("Photos.sqlite-wal.corvo-old");
    const QString unsafe = QStringLiteral("Photos\x01.sqlite.corvo-new");
    for (const QString &name : {plain, unsafe}) {
        QFile stray(photoData.filePath(name));
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
        stray.write("left by another computer");
    }

    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result && result->success) << (result ? result->error.toStdString() : "");
    const QDir kept(QDir(result->backupFolder).filePath(QStringLiteral("left-on-device")));
    EXPECT_EQ(kept.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({plain}));
    EXPECT_FALSE(photoData.exists(plain));
    EXPECT_TRUE(photoData.exists(unsafe)) << "a file no copy was kept of is never removed";
}

// The phone changes its library while the clean uploads: the clean sees it just before it moves
// or renames anything, stops, removes its upload and says nothing was changed.
class PhoneDuringTheUpload : public InterruptedClean, public ::testing::WithParamInterface<bool> {};

TEST_P(PhoneDuringTheUpload, ThePutBackPhotoStays)
{
    const bool logAtTheCopy = GetParam();
    PhoneLibrary phone(media());
    if (!logAtTheCopy)
        phone.openAndClose();
    const GRVPhotoEntityPtr putBack = firstCheckedTrashed();
    ASSERT_TRUE(putBack);
    const QString file = putBack->allPath();
    ASSERT_TRUE(deviceFiles().contains(file));
    GRVPhotoCleanOptions options;
    options.onStep = [&](const QString &step) {
        if (step == QLatin1String("upload"))
            phone.putBack(putBack->asset(), PhoneLibrary::Then::StayOpen);
    };
    edited->setCleanOptions(options);

    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(result->libraryUnchanged);
    EXPECT_FALSE(result->interrupted);
    EXPECT_EQ(leftovers(), "");
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    EXPECT_TRUE(deviceFiles().contains(file)) << "the put-back photo lost its file";
    EXPECT_EQ(deviceFiles().value(kept->originalFilePath()), keptOriginal);
    const QStringList roll = pathsOf(load(ipod)->camerarollArray());
    EXPECT_TRUE(roll.contains(file)) << "the put-back photo is not listed";
    for (const QString &path : rollBefore)
        EXPECT_TRUE(roll.contains(path)) << "not listed: " << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Log, PhoneDuringTheUpload, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "ALogAtTheCopy" : "NoLogAtTheCopy");
                         });

// The rename of the cleaned database into place commits the clean. Cut after it, then the phone
// takes photos and closes its library (SQLite checkpoints them into the cleaned database): the
// next connect finishes the clean and keeps the phone's photos.
struct CommittedCut {
    const char *name;
    const char *operation;
    const char *path;
};

void PrintTo(const CommittedCut &cut, std::ostream *os)
{
    *os << cut.name;
}

class ACommittedClean : public InterruptedClean, public ::testing::WithParamInterface<CommittedCut> {};

TEST_P(ACommittedClean, IsFinishedAfterThePhoneCheckpointsIntoIt)
{
    faulty->unplugAfter(QLatin1String(GetParam().operation), QLatin1String(GetParam().path));
    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->interrupted);
    const QStringList taken = PhoneLibrary(media()).takePhotos(20, PhoneLibrary::Then::Close);

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    EXPECT_EQ(leftovers(), "");
    QStringList held = rollBefore + taken;
    held.removeAll(whole->originalFilePath());
    expectWholeLibrary(again, held, keptRendering);
    EXPECT_FALSE(pathsOf(load(again)->camerarollArray()).contains(whole->originalFilePath()));
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().text, localized("Repair_Finished"));
    // Nothing of the clean is pending: its backup counts among the older ones that may go.
    EXPECT_TRUE(QFile::exists(QDir(result->backupFolder).filePath(QStringLiteral("finished"))));
}

INSTANTIATE_TEST_SUITE_P(
    Cut, ACommittedClean,
    ::testing::Values(CommittedCut{"RightAfterTheRenameIntoPlace", "rename", "PhotoData/Photos.sqlite.corvo-new"},
                      CommittedCut{"WithOnlyTheRecordLeft", "unlink", "PhotoData/Photos.sqlite-shm.corvo-old"}),
    [](const ::testing::TestParamInfo<CommittedCut> &info) { return std::string(info.param.name); });

// The phone's latest photos are still in its log when the clean copies the library; it writes
// while the clean has that log moved aside, and they are no longer in its library. The user is
// told so, and where this computer's copy of that log is; never that the library was left as it was.
class LostLogChanges : public InterruptedClean {
protected:
    void SetUp() override
    {
        InterruptedClean::SetUp();
        phone.emplace(media());
        (void)phone->takePhotos(5, PhoneLibrary::Then::StayOpen);
    }
    // The library after the phone's late write: whole, every photo the phone holds listed, the
    // clean not applied.
    void expectThePhonesLibrary(const std::shared_ptr<GRVIPod> &of)
    {
        EXPECT_EQ(leftovers(), "");
        expectWholeLibrary(of, rollBefore + taken, keptOriginal);
    }
    // The text names the folder, and the folder holds the log the clean had moved aside.
    void expectTheLogsCopyNamed(const QString &text, const QString &folder)
    {
        EXPECT_TRUE(text.contains(opening("Repair_LogLost"))) << text.toStdString();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(text.contains(folder)) << text.toStdString();
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("PhotoData_Photos.sqlite-wal.corvo-old"))));
    }

    std::optional<PhoneLibrary> phone;
    QStringList taken;
};

TEST_F(LostLogChanges, AreToldOnTheNextConnect)
{
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite-shm"));
    ASSERT_TRUE(clean());
    taken = phone->takePhotos(3, PhoneLibrary::Then::Close);

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    expectThePhonesLibrary(again);
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    expectTheLogsCopyNamed(notices.front().text, notices.front().folder);
}

TEST_F(LostLogChanges, AreToldByTheCleanItself)
{
    faulty->whenFirstDone(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite-shm"),
                     [this] { taken = phone->takePhotos(3, PhoneLibrary::Then::Close); });
    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->success);
    EXPECT_FALSE(result->interrupted);
    EXPECT_FALSE(result->libraryUnchanged) << "the phone's latest changes are not on the device any more";
    ASSERT_FALSE(taken.isEmpty());
    expectThePhonesLibrary(ipod);
    const QString folder = QDir(result->backupFolder).filePath(QStringLiteral("left-on-device"));
    expectTheLogsCopyNamed(result->repairMessage, folder);
}

// An ordinary connect, no clean ever cut: nothing is told, even when the photo folder cannot be
// listed, and the record, normally absent, is no failure in the log.
TEST_F(InterruptedClean, AnOrdinaryConnectTellsNothing)
{
    {
        const WarningLog log(WarningLog::Levels::All);
        const std::shared_ptr<GRVIPod> again = reconnect();
        ASSERT_TRUE(again);
        EXPECT_TRUE(GRVRunNotices::singleton().take(again->uniqueKey()).isEmpty());
        EXPECT_EQ(log.matching(GRVPhotoLibraryRecord::kFileName).filter(QStringLiteral("failed")), QStringList());
    }
    const std::shared_ptr<GRVIPod> again = reconnect([this] { dev->controls().refusePath(QStringLiteral("/PhotoData")); });
    ASSERT_TRUE(again);
    EXPECT_TRUE(GRVRunNotices::singleton().take(again->uniqueKey()).isEmpty());
}

// Cleans that change nothing (the same stale lists run again) keep no backup that counts: the
// only backup holding what the first clean removed stays, and so does a folder that is not a
// backup. The backups of an earlier version (no finished mark, no record beside them) are
// bounded with the rest: of all, the newest five stay.
TEST_F(InterruptedClean, TheOnlyBackupFromBeforeAChangeStays)
{
    const QDir root(host.filePath(QStringLiteral("support/CleanBackup/") + serial));
    QStringList expected;
    for (int day = 1; day <= 5; ++day) {
        const QString name = QStringLiteral("2020010%1-000000-000").arg(day);
        ASSERT_TRUE(root.mkpath(name));
        QFile old(root.filePath(name + QStringLiteral("/Photos.sqlite")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier version's backup");
        if (day > 1)
            expected << name;
    }
    const QString left = QStringLiteral("20200101-000000-000-left-on-device");
    ASSERT_TRUE(root.mkpath(left));
    expected << left;

    const GRVCleanResultPtr first = clean();
    ASSERT_TRUE(first && first->success) << (first ? first->error.toStdString() : "");
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const GRVCleanResultPtr again = clean();
        ASSERT_TRUE(again && again->success) << (again ? again->error.toStdString() : "");
    }
    EXPECT_TRUE(QFile::exists(QDir(first->backupFolder).filePath(QStringLiteral("Photos.sqlite"))));
    expected << QFileInfo(first->backupFolder).fileName();
    expected.sort();
    EXPECT_EQ(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);
}

// The phone's photo service opened its library before the clean and writes through it right
// after the clean moved the log aside (and the index too, in the second row): SQLite writes to
// the files it holds open, which by then carry the names of the files moved aside. The clean
// finds them changed before its database goes in place, puts back what it moved, removes its
// upload and says nothing was changed: the phone's write stays.
struct HeldOpen
{
    const char *name;
    const char *movedLast;   // the write comes right after this file was moved aside
};

void PrintTo(const HeldOpen &row, std::ostream *os)
{
    *os << row.name;
}

class PhoneHoldsItsLibraryOpen : public InterruptedClean, public ::testing::WithParamInterface<HeldOpen>
{ };

TEST_P(PhoneHoldsItsLibraryOpen, AWriteToTheFilesMovedAsideIsKept)
{
    PhoneLibrary phone(media());
    phone.holdOpen();
    const GRVPhotoEntityPtr putBack = firstCheckedTrashed();
    ASSERT_TRUE(putBack);
    const QString file = putBack->allPath();
    bool wrote = false;
    faulty->whenDone(QStringLiteral("rename"), QLatin1String(GetParam().movedLast), [&] {
        phone.putBackWhileOpen(putBack->asset());
        wrote = true;
    });

    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result);
    ASSERT_TRUE(wrote) << "the clean never moved " << GetParam().movedLast << " aside: " << result->error.toStdString();
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(result->libraryUnchanged) << result->error.toStdString();
    EXPECT_FALSE(result->interrupted);
    EXPECT_EQ(leftovers(), "");
    EXPECT_TRUE(deviceFiles().contains(file)) << "the put-back photo lost its file";
    EXPECT_EQ(deviceFiles().value(kept->originalFilePath()), keptOriginal);
    // While the phone still holds its library open, and once it closed it.
    for (int closed = 0; closed < 2; ++closed) {
        if (closed)
            phone.closeHeld();
        EXPECT_EQ(integrity(), QStringLiteral("ok"));
        const QStringList roll = pathsOf(load(ipod)->camerarollArray());
        EXPECT_TRUE(roll.contains(file)) << "the put-back photo is not listed";
        for (const QString &path : rollBefore)
            EXPECT_TRUE(roll.contains(path)) << "not listed: " << path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Moved, PhoneHoldsItsLibraryOpen,
                         ::testing::Values(HeldOpen{"TheLog", "PhotoData/Photos.sqlite-wal"},
                                           HeldOpen{"TheLogAndTheIndex", "PhotoData/Photos.sqlite-shm"}),
                         [](const ::testing::TestParamInfo<HeldOpen> &info) { return std::string(info.param.name); });

// The user keeps one edited photo as its edited version and nothing else is cleaned.
class OneEditKept : public InterruptedClean {
protected:
    void SetUp() override
    {
        InterruptedClean::SetUp();
        for (const auto &p : edited->photoItems()) {
            p->setOriCheckState(p == kept ? 1 : 0);
            p->setEditCheckState(0);
        }
        staged = kept->originalFilePath() + QStringLiteral(".corvo-staged");
    }
    GRVCleanResultPtr cleanKept() { return edited->cleanPhoto({}, edited->photoItems(), true, false); }
    // The library after the phone's write: whole, every photo listed with its own file, the
    // kept photo's original in place, nothing of the clean left on the device.
    void expectOriginalKept(const std::shared_ptr<GRVIPod> &of)
    {
        EXPECT_EQ(leftovers(), "");
        expectWholeLibrary(of, rollBefore, keptOriginal);
    }

    QString staged;
};

// What the phone does while the clean works on its copy, once the record and the staged
// rendering are written, before the upload.
enum class PhoneWrites {
    RevertsTheEdit,   // the kept photo back to its original: the rows a kept edit leaves
    MakesAnAlbum,     // rows the clean does not touch
};

struct DuringTheClean {
    const char *name;
    PhoneWrites phone;
};

void PrintTo(const DuringTheClean &c, std::ostream *os)
{
    *os << c.name;
}

class PhoneWritesDuringTheClean : public OneEditKept, public ::testing::WithParamInterface<DuringTheClean> {};

// The clean sees the change before its upload and stops; its undo never takes the phone's rows
// for its own commit: the original stays, and the page says nothing was changed.
TEST_P(PhoneWritesDuringTheClean, TheOriginalStays)
{
    PhoneLibrary phone(media());
    bool wrote = false;
    faulty->whenFirstDone(QStringLiteral("link"), staged, [&] {
        if (GetParam().phone == PhoneWrites::RevertsTheEdit)
            phone.revertToOriginal(kept->asset());
        else
            phone.makeAlbum();
        wrote = true;
    });
    const GRVCleanResultPtr result = cleanKept();
    ASSERT_TRUE(result);
    ASSERT_TRUE(wrote);
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(result->libraryUnchanged) << result->error.toStdString();
    EXPECT_FALSE(result->interrupted);
    EXPECT_EQ(result->errorId, QStringLiteral("Junk_Why_Library_Changed"));
    expectOriginalKept(ipod);
}

INSTANTIATE_TEST_SUITE_P(Phone, PhoneWritesDuringTheClean,
                         ::testing::Values(DuringTheClean{"RevertsTheEdit", PhoneWrites::RevertsTheEdit},
                                           DuringTheClean{"MakesAnAlbum", PhoneWrites::MakesAnAlbum}),
                         [](const ::testing::TestParamInfo<DuringTheClean> &info) { return std::string(info.param.name); });

// Cut at a moment between writing the record and the upload's first byte (or right after the
// rename into place, the control), then the phone writes, then the device is plugged in again.
struct CutThenPhone {
    const char *name;
    const char *operation;   // the device goes right after it ("step" : as that step begins)
    const char *path;
    PhoneWrites phone;
    bool committed;
};

void PrintTo(const CutThenPhone &c, std::ostream *os)
{
    *os << c.name;
}

class PhoneWritesAfterACut : public OneEditKept, public ::testing::WithParamInterface<CutThenPhone> {};

TEST_P(PhoneWritesAfterACut, OnlyARenameReachedIsFinished)
{
    const CutThenPhone &cut = GetParam();
    if (QLatin1String(cut.operation) == QLatin1String("step")) {
        GRVPhotoCleanOptions options;
        options.onStep = [this, &cut](const QString &step) {
            if (step == QLatin1String(cut.path))
                faulty->unplug();
        };
        edited->setCleanOptions(options);
    } else {
        faulty->unplugAfter(QLatin1String(cut.operation), QString::fromLatin1(cut.path).replace("{staged}", staged));
    }
    const GRVCleanResultPtr result = cleanKept();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->success);
    PhoneLibrary phone(media());
    if (cut.phone == PhoneWrites::RevertsTheEdit)
        phone.revertToOriginal(kept->asset());
    else
        phone.makeAlbum();

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    EXPECT_EQ(leftovers(), "");
    expectWholeLibrary(again, rollBefore, cut.committed ? keptRendering : keptOriginal);
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().text.startsWith(localized(cut.committed ? "Repair_Finished" : "Repair_PhoneKept")))
        << notices.front().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cut, PhoneWritesAfterACut,
    ::testing::Values(
        CutThenPhone{"AfterTheRecord", "rename", "PhotoData/Photos.sqlite.corvo-record.corvo-new", PhoneWrites::RevertsTheEdit, false},
        CutThenPhone{"AfterTheStagedRendering", "link", "{staged}", PhoneWrites::RevertsTheEdit, false},
        CutThenPhone{"AfterTheTransaction", "step", "checkpoint", PhoneWrites::RevertsTheEdit, false},
        CutThenPhone{"AtTheUpload", "step", "upload", PhoneWrites::RevertsTheEdit, false},
        CutThenPhone{"AfterTheRenameIntoPlaceAnAlbum", "rename", "PhotoData/Photos.sqlite.corvo-new", PhoneWrites::MakesAnAlbum, true}),
    [](const ::testing::TestParamInfo<CutThenPhone> &info) { return std::string(info.param.name); });

// Cut during the file step, the database already in place: the next connect finishes the clean,
// its file work included. No removed photo's original or thumbnail, and no dropped edit's
// adjustment folder, is left on the device.
TEST_F(InterruptedClean, AFinishedCleanFinishesItsFileWork)
{
    const QString staged = kept->originalFilePath() + QStringLiteral(".corvo-staged");
    faulty->unplugAfter(QStringLiteral("rename"), staged);
    GRVPhotoList removed{whole};
    QStringList gone;
    for (const auto &p : trash->photoItems())
        if (p->checkState() == 1)
            removed.push_back(p);
    for (const auto &p : removed) {
        gone << p->allPath();
        if (!p->thumbPath().isEmpty())
            gone << p->thumbPath();
    }
    const auto before = deviceFiles();
    QStringList folders;
    for (const auto &p : {whole, kept})
        folders << GRVJunkPaths::adjustmentFolder(p->originalFilePath()).value_or(QString());
    for (const QString &folder : folders) {
        ASSERT_FALSE(folder.isEmpty());
        ASSERT_TRUE(QFileInfo(QDir(media()).filePath(folder)).isDir()) << folder.toStdString();
    }
    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->interrupted);

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    EXPECT_EQ(leftovers(), "");
    QStringList held = rollBefore;
    held.removeAll(whole->originalFilePath());
    expectWholeLibrary(again, held, keptRendering);
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().text, localized("Repair_Finished"));
    const auto after = deviceFiles();
    for (const QString &path : gone) {
        EXPECT_TRUE(before.contains(path)) << "never there: " << path.toStdString();
        EXPECT_FALSE(after.contains(path)) << "left: " << path.toStdString();
    }
    for (const QString &folder : folders)
        EXPECT_FALSE(QFileInfo::exists(QDir(media()).filePath(folder))) << "left: " << folder.toStdString();
}

// What the user does with a photo on the phone after a clean that dropped the photo's edit was
// cut right after its database went in place, before the device connects again.
enum class PhoneChanges {
    EditsAgain,       // a new edit: its files in the photo's adjustment folder, its rows
    DeletesForGood,   // the photo's rows and files gone
};

struct AfterTheCommit {
    const char *name;
    PhoneChanges phone;
    PhoneLibrary::Then then;   // StayOpen: the phone's rows still in its log at the connect
    // The clean keeps the photo's edited version in place of its original, rather than
    // dropping its edit.
    bool keepsEdited = false;
};

void PrintTo(const AfterTheCommit &c, std::ostream *os)
{
    *os << c.name;
}

class PhoneAfterTheCommit : public InterruptedClean, public ::testing::WithParamInterface<AfterTheCommit> {
protected:
    void SetUp() override
    {
        InterruptedClean::SetUp();
        // The clean removes the checked trashed photos and drops one photo's edit, or puts the
        // edit in place of its original.
        const bool keepsEdited = GetParam().keepsEdited;
        for (const auto &p : edited->photoItems()) {
            p->setOriCheckState(p == kept && keepsEdited ? 1 : 0);
            p->setEditCheckState(p == kept && !keepsEdited ? 1 : 0);
        }
        adjustment = GRVJunkPaths::adjustmentFolder(kept->originalFilePath()).value_or(QString());
        ASSERT_FALSE(adjustment.isEmpty());
        for (const auto &p : trash->photoItems())
            if (p->checkState() == 1)
                removed.push_back(p);
        ASSERT_FALSE(removed.empty());
    }
    // The device files below a folder, with their bytes.
    QMap<QString, QByteArray> filesBelow(const QString &folder) const
    {
        QMap<QString, QByteArray> out;
        const auto all = deviceFiles();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it.key().startsWith(folder + u'/'))
                out.insert(it.key(), it.value());
        return out;
    }

    QString adjustment;
    GRVPhotoList removed;
};

TEST_P(PhoneAfterTheCommit, TheCleanIsFinishedAndThePhonesChangeStays)
{
    const AfterTheCommit &row = GetParam();
    const QString thumbnails = QStringLiteral("PhotoData/Thumbnails/V2/") + kept->originalFilePath();
    const auto before = deviceFiles();
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-new"));
    const GRVCleanResultPtr result = edited->cleanPhoto(removed, edited->photoItems(), true, true);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->interrupted);

    PhoneLibrary phone(media());
    const QByteArray newEdit = keptOriginal + QByteArrayLiteral("the phone's new edit");
    QStringList held = rollBefore;
    if (row.phone == PhoneChanges::EditsAgain) {
        phone.edit(kept->asset(), adjustment, newEdit, row.then);
    } else {
        phone.deleteForGood(kept->asset(), {kept->originalFilePath(), adjustment, thumbnails}, row.then);
        held.removeAll(kept->originalFilePath());
    }
    const auto thumbnailsBefore = filesBelow(thumbnails);
    const auto editBefore = filesBelow(adjustment);

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    EXPECT_EQ(leftovers(), "");
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    GRVPhotoLoadResult loaded;
    const QStringList listed = pathsOf(load(again, &loaded)->camerarollArray());
    ASSERT_TRUE(loaded.ok()) << loaded.message.toStdString();
    const auto after = deviceFiles();
    for (const QString &path : held) {
        EXPECT_TRUE(listed.contains(path)) << "not listed: " << path.toStdString();
        EXPECT_TRUE(after.contains(path)) << "gone: " << path.toStdString();
    }
    // The clean was applied: the removed photos' files are gone, and no scan lists them again.
    for (const auto &p : removed) {
        for (const QString &path : {p->allPath(), p->thumbPath()}) {
            if (path.isEmpty())
                continue;
            ASSERT_TRUE(before.contains(path)) << path.toStdString();
            EXPECT_FALSE(after.contains(path)) << "left: " << path.toStdString();
        }
    }
    GRVPhotoTrashScan rescan(GRVJunkDevice::fromIPod(again), control, &center);
    rescan.startScanWithPathArray();
    for (const auto &p : rescan.photoItems())
        for (const auto &r : removed)
            EXPECT_NE(p->asset(), r->asset()) << "listed again: " << r->allPath().toStdString();
    if (row.phone == PhoneChanges::EditsAgain) {
        // The new edit is the phone's: its folder and the photo's thumbnails are as the phone left them.
        EXPECT_EQ(filesBelow(adjustment), editBefore);
        EXPECT_TRUE(after.value(adjustment + QStringLiteral("/Adjustments/FullSizeRender.jpg")) == newEdit);
        EXPECT_EQ(filesBelow(thumbnails), thumbnailsBefore);
        EXPECT_TRUE(after.value(kept->originalFilePath()) == keptOriginal);
        GRVEditerPhotoScan rescanEdits(GRVJunkDevice::fromIPod(again), GRVScanTypeEditerPhoto, control, &center);
        rescanEdits.startScanWithPathArray();
        bool listedEdited = false;
        for (const auto &p : rescanEdits.photoItems())
            listedEdited = listedEdited || (p->asset() == kept->asset() && after.contains(p->editerFilePath()));
        EXPECT_TRUE(listedEdited) << "the photo's new edit is not listed";
    }
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().text, localized("Repair_Finished"));
}

INSTANTIATE_TEST_SUITE_P(
    Phone, PhoneAfterTheCommit,
    ::testing::Values(AfterTheCommit{"EditsAgainItsLogOpen", PhoneChanges::EditsAgain, PhoneLibrary::Then::StayOpen},
                      AfterTheCommit{"EditsAgainAndCloses", PhoneChanges::EditsAgain, PhoneLibrary::Then::Close},
                      AfterTheCommit{"DeletesItForGoodAndCloses", PhoneChanges::DeletesForGood, PhoneLibrary::Then::Close},
                      AfterTheCommit{"KeptEditedEditsAgainItsLogOpen", PhoneChanges::EditsAgain, PhoneLibrary::Then::StayOpen, true}),
    [](const ::testing::TestParamInfo<AfterTheCommit> &info) { return std::string(info.param.name); });

// The repair of a committed clean cannot ask the device what it needs for its file work: the
// library during the work (the phone is checkpointing its log). That is no answer, never "not
// there" nor a refusal for good: nothing it was not told is gone goes, the record keeps the work
// that waits, and the next connect that gets its answers does it.
TEST_F(InterruptedClean, RepairWithoutAnAnswerAboutTheLibraryWaitsForTheNextConnect)
{
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-new"));
    ASSERT_TRUE(clean());
    // The phone's photo service has its library open: its log is there to read.
    const QStringList taken = PhoneLibrary(media()).takePhotos(5, PhoneLibrary::Then::StayOpen);
    const GRVPhotoEntityPtr trashed = firstCheckedTrashed();
    ASSERT_TRUE(trashed);
    ASSERT_TRUE(deviceFiles().contains(trashed->allPath()));

    std::shared_ptr<GRVIPod> again =
        reconnect([&] { dev->controls().failReadAfter(0, QStringLiteral("/PhotoData/Photos.sqlite-wal")); });
    ASSERT_TRUE(again);
    QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().text, localized("Repair_Unfinished"));
    EXPECT_TRUE(deviceFiles().contains(trashed->allPath())) << "removed without an answer";
    const std::optional<GRVPhotoLibraryRecord> left = recordLeft();
    ASSERT_TRUE(left) << "the record of the pending work is gone";
    EXPECT_TRUE(holdsWorkOf(*left, trashed->asset()));
    EXPECT_EQ(integrity(), QStringLiteral("ok"));

    again.reset();
    again = reconnect();
    ASSERT_TRUE(again);
    EXPECT_EQ(leftovers(), "");
    notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().text, localized("Repair_Finished"));
    EXPECT_FALSE(deviceFiles().contains(trashed->allPath())) << "left: " << trashed->allPath().toStdString();
    QStringList held = rollBefore + taken;
    held.removeAll(whole->originalFilePath());
    expectWholeLibrary(again, held, keptRendering);
}

// After a committed clean cut before its file work, the device refuses (permission denied) every
// request on a file the work depends on: a removed photo's own file, or the file of a photo that
// stays (its way could lead anywhere). That is a refusal, told in the device's words, never "the
// device did not answer": the repair names what stays once and lets the record go, and a later
// clean of other photos (trashed photos only) goes on while the refusal lasts.
enum class RefusedFile { ARemovedPhotosFile, AStayingPhotosFile };

struct RefusedForGood {
    const char *name;
    RefusedFile what;
};

void PrintTo(const RefusedForGood &row, std::ostream *os)
{
    *os << row.name;
}

class RepairOfARefusedFile : public InterruptedClean, public ::testing::WithParamInterface<RefusedForGood> {};

TEST_P(RepairOfARefusedFile, IsToldOnceAndNeverLocksLaterCleansOut)
{
    // Only removals: no photo keeps an edited version.
    for (const auto &p : edited->photoItems()) {
        if (p == whole)
            continue;
        p->setOriCheckState(0);
        p->setEditCheckState(0);
    }
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-new"));
    ASSERT_TRUE(clean());
    const GRVPhotoEntityPtr trashed = firstCheckedTrashed();
    ASSERT_TRUE(trashed);
    ASSERT_TRUE(deviceFiles().contains(trashed->allPath()));
    QString staying;
    for (const QString &path : rollBefore)
        if (path != whole->originalFilePath() && path != kept->originalFilePath() && staying.isEmpty())
            staying = path;
    ASSERT_FALSE(staying.isEmpty());
    const QString refused = GetParam().what == RefusedFile::ARemovedPhotosFile ? trashed->allPath() : staying;
    const auto refuse = [&] { dev->controls().refusePath(u'/' + refused); };

    std::shared_ptr<GRVIPod> again = reconnect(refuse);
    ASSERT_TRUE(again);
    QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().text.startsWith(localized("Repair_Finished"))) << notices.front().text.toStdString();
    EXPECT_TRUE(notices.front().text.contains(
        localized("Repair_FilesKept").section(QStringLiteral("%1"), 1, 1).section(QStringLiteral("%2"), 0, 0)))
        << notices.front().text.toStdString();
    EXPECT_FALSE(recordLeft()) << "the refused work still waits";
    EXPECT_TRUE(deviceFiles().contains(trashed->allPath())) << "removed though refused";
    EXPECT_EQ(integrity(), QStringLiteral("ok"));

    // A later clean of other photos (an edit dropped), the refusal still on: not locked out.
    const GRVCleanResultPtr next = cleanOneEdit(again);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->success) << next->error.toStdString();
    EXPECT_TRUE(next->earlierClean.isEmpty()) << "told twice: " << next->earlierClean.toStdString();
    for (const GRVCleanItemResult &i : next->items) {
        EXPECT_FALSE(i.reason.contains(QStringLiteral("did not answer"))) << i.reason.toStdString();
    }
    EXPECT_EQ(integrity(), QStringLiteral("ok"));

    // The next connect with the refusal over has nothing left to finish.
    again.reset();
    again = reconnect();
    ASSERT_TRUE(again);
    EXPECT_TRUE(GRVRunNotices::singleton().take(again->uniqueKey()).isEmpty());
    EXPECT_EQ(leftovers(), "");
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Refused, RepairOfARefusedFile,
                         ::testing::Values(RefusedForGood{"ARemovedPhotosFile", RefusedFile::ARemovedPhotosFile},
                                           RefusedForGood{"AStayingPhotosFile", RefusedFile::AStayingPhotosFile}),
                         [](const ::testing::TestParamInfo<RefusedForGood> &info) { return std::string(info.param.name); });

// A clean that starts where an earlier one was cut after its commit finishes that one first. A
// removed photo's file the device refuses to describe during that step is a refusal, not "not
// there" and not a silence: the file stays and is told, the earlier record lets it go, and this
// clean goes on.
TEST_F(InterruptedClean, TheNextCleansRepairTellsAFileTheDeviceRefusesAndGoesOn)
{
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-new"));
    ASSERT_TRUE(clean());
    const GRVPhotoEntityPtr trashed = firstCheckedTrashed();
    ASSERT_TRUE(trashed);
    ASSERT_TRUE(deviceFiles().contains(trashed->allPath()));
    faulty->plugBackIn();

    GRVEditerPhotoScan edits(device, GRVScanTypeEditerPhoto, control, &center);
    edits.startScanWithPathArray();
    ASSERT_FALSE(edits.photoItems().empty());
    for (const auto &p : edits.photoItems()) {
        p->setOriCheckState(0);
        p->setEditCheckState(p == edits.photoItems().front() ? 1 : 0);
    }
    dev->controls().refusePath(u'/' + trashed->allPath());
    const GRVCleanResultPtr next = edits.cleanPhoto({}, edits.photoItems(), true, false);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->success) << next->error.toStdString();
    EXPECT_FALSE(next->earlierClean.isEmpty()) << "the file the earlier clean left was not told";
    dev->controls().clearFaults();
    EXPECT_TRUE(deviceFiles().contains(trashed->allPath())) << "removed though refused";
    const std::optional<GRVPhotoLibraryRecord> left = recordLeft();
    EXPECT_FALSE(left && holdsWorkOf(*left, trashed->asset())) << "the refused work still waits";
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// A file of the clean's own the device will not give up: the repair names it once and lets go of
// the record, and a later clean goes on.
TEST_F(InterruptedClean, ALeftoverTheDeviceKeepsIsToldOnceAndLaterCleansGoOn)
{
    const QString aside = QStringLiteral("PhotoData/Photos.sqlite-shm.corvo-old");
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-new"));
    ASSERT_TRUE(clean());
    ASSERT_TRUE(deviceFiles().contains(aside));
    const auto refuse = [this, &aside] { dev->controls().refuseRemoval(u'/' + aside); };

    std::shared_ptr<GRVIPod> again = reconnect(refuse);
    ASSERT_TRUE(again);
    QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().text.startsWith(localized("Repair_Finished"))) << notices.front().text.toStdString();
    EXPECT_FALSE(deviceFiles().contains(GRVPhotoLibraryRecord::kPath));
    QStringList held = rollBefore;
    held.removeAll(whole->originalFilePath());
    expectWholeLibrary(again, held, keptRendering);

    // Told once: the next connect has nothing to tell.
    again.reset();
    again = reconnect(refuse);
    ASSERT_TRUE(again);
    EXPECT_TRUE(GRVRunNotices::singleton().take(again->uniqueKey()).isEmpty());

    // A later clean is not held up by it.
    const GRVCleanResultPtr cleaned = cleanOneEdit(again);
    ASSERT_TRUE(cleaned);
    EXPECT_TRUE(cleaned->success) << cleaned->error.toStdString();
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// The repair of a clean cut right after its commit removes the clean's moved-aside files; the
// device answers one removal late (it holds the answer past the limit of a call that may work
// long, the library's own, then removes the file).
// No answer is no refusal: the repair never tells the file kept on the device, the record stays,
// and the next connect finishes the clean.
TEST_F(InterruptedClean, ARemovalOfTheRepairAnsweredLateIsNoRefusal)
{
    const QString aside = QStringLiteral("PhotoData/Photos.sqlite-shm.corvo-old");
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-new"));
    ASSERT_TRUE(clean());
    ASSERT_TRUE(deviceFiles().contains(aside));
    sim().requestLog().setEnabled(true);

    std::shared_ptr<GRVIPod> again = reconnect(
        [this, &aside] { dev->controls().holdAnswer(QStringLiteral("REMOVE /") + aside, std::chrono::seconds(33)); },
        2 * kWaitMs);
    EXPECT_EQ(theNotice(again), localized("Repair_Unfinished"));
    EXPECT_TRUE(recordLeft()) << "the record went while a removal of the clean's had no answer";
    const QRegularExpression removed(QStringLiteral("REMOVE /?%1 -> ").arg(QRegularExpression::escape(aside)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim().requestLog().lines().filter(removed).isEmpty(); }, kWaitMs))
        << dev->controls().holdReport().toStdString();

    again.reset();
    again = reconnect();
    EXPECT_EQ(theNotice(again), localized("Repair_Finished"));
    EXPECT_EQ(leftovers(), "");
    QStringList held = rollBefore;
    held.removeAll(whole->originalFilePath());
    expectWholeLibrary(again, held, keptRendering);
}

// A clean whose record would be larger than a record may be is refused before it changes anything.
TEST_F(InterruptedClean, ARecordTooLargeIsRefusedBeforeTheCleanStarts)
{
    QStringList steps;
    GRVPhotoCleanOptions options;
    options.onStep = [&steps](const QString &step) { steps << step; };
    options.maxRecordBytes = 512;
    edited->setCleanOptions(options);
    const auto before = deviceFiles();
    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(result->libraryUnchanged);
    EXPECT_TRUE(result->error.contains(QStringLiteral("too large"))) << result->error.toStdString();
    for (const char *step : {"stage", "transaction", "upload"})
        EXPECT_FALSE(steps.contains(QLatin1String(step))) << step << " reached";
    expectSameFiles(deviceFiles(), before);
}

// A second copy of the program connects while the first one cleans: the record of that running
// clean is on the device and the first copy holds the device's sync lock. It says only that the
// device is in use, and touches nothing.
TEST_F(InterruptedClean, ASecondCopyWhileACleanRunsSaysTheDeviceIsInUse)
{
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-record.corvo-new"));
    ASSERT_TRUE(clean());
    ASSERT_TRUE(deviceFiles().contains(GRVPhotoLibraryRecord::kPath));
    ASSERT_TRUE(fileSystem->startSync(true));
    const auto before = deviceFiles();
    GRVAMFileSystem second(AFCMediaDirectory::initWithAMDevice(*amDevice), AMNotificationProxy::initWithAMDevice(*amDevice),
                           nullptr);
    second.setSyncLockWait(3, std::chrono::milliseconds(20));
    const GRVPhotoLibraryRepair::Result r =
        GRVPhotoLibraryRepair::repairOnConnect(second, {serial, host.filePath(QStringLiteral("support/CleanBackup"))});
    fileSystem->endSync();
    EXPECT_EQ(r.outcome, GRVPhotoLibraryRepair::Outcome::InUse);
    EXPECT_EQ(r.message, localized("Repair_InUse"));
    EXPECT_FALSE(r.message.contains(QStringLiteral("cut off")));
    expectSameFiles(deviceFiles(), before);
}

// The device answers the repair's request for its sync lock late (past the call's limit): no
// other program holds the lock. The user reads that the device did not answer, never that it is
// in use; the record stays, and the next connect with the device answering deals with it.
TEST_F(InterruptedClean, ALockAnsweredLateIsNotAnotherProgram)
{
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-record.corvo-new"));
    ASSERT_TRUE(clean());
    ASSERT_TRUE(deviceFiles().contains(GRVPhotoLibraryRecord::kPath));
    const auto before = deviceFiles();
    {
        GRVAMFileSystem second(AFCMediaDirectory::initWithAMDevice(*amDevice),
                               AMNotificationProxy::initWithAMDevice(*amDevice), nullptr);
        second.setSyncLockWait(3, std::chrono::milliseconds(20));
        dev->controls().holdAnswer(QStringLiteral("LOCK /com.apple.itunes.lock_sync"), std::chrono::seconds(7));
        const GRVPhotoLibraryRepair::Result r =
            GRVPhotoLibraryRepair::repairOnConnect(second, {serial, host.filePath(QStringLiteral("support/CleanBackup"))});
        EXPECT_TRUE(dev->controls().holdReport().startsWith(QStringLiteral("held")))
            << dev->controls().holdReport().toStdString();
        EXPECT_NE(r.outcome, GRVPhotoLibraryRepair::Outcome::InUse);
        EXPECT_FALSE(r.whole());
        EXPECT_NE(r.message, localized("Repair_InUse"));
        EXPECT_FALSE(r.message.contains(QStringLiteral("in use"))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QStringLiteral("did not answer"))) << r.message.toStdString();
    }
    expectSameFiles(deviceFiles(), before);

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    EXPECT_FALSE(recordLeft());
    EXPECT_EQ(leftovers(), "");
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// The device answers a change of the swap late: it holds its answer past the limit, then makes
// the change (a busy phone that answers the quick question all along). The phone's last writes
// are in its log when the clean copies the library: two photos it took, or three it deleted for
// good. No answer is not "not done": the clean looks at the device before anything else, never
// puts a file back on a guess, and what it tells is what the device holds; where the device
// cannot say yet, the record keeps the change for the next connect, which brings it to an end.
enum class PhoneJustBefore { TakesTwoPhotos, DeletesThreePhotos };

struct LateAnswer
{
    const char *name;
    const char *from;   // the rename whose answer the device holds
    const char *to;
    int heldMs;
    PhoneJustBefore phone;
    int settlesWithinMs = 30000;   // how long the clean looks again for the change's end
};

void PrintTo(const LateAnswer &row, std::ostream *os)
{
    *os << row.name;
}

class ASwapAnsweredLate : public InterruptedClean, public ::testing::WithParamInterface<LateAnswer>
{
protected:
    // The device made the held rename (its log says so once it did).
    bool renameMade()
    {
        const QRegularExpression made(QStringLiteral("RENAME /?%1 /?%2 -> ")
                                          .arg(QRegularExpression::escape(QLatin1String(GetParam().from)),
                                               QRegularExpression::escape(QLatin1String(GetParam().to))));
        return !sim().requestLog().lines().filter(made).isEmpty();
    }
    // Three photos of the camera roll that no clean here touches.
    GRVPhotoList untouchedPhotos() const
    {
        QStringList cleaned;
        for (const auto &p : edited->photoItems())
            cleaned << p->originalFilePath();
        for (const auto &p : trash->photoItems())
            cleaned << p->allPath();
        GRVPhotoList out;
        const auto roll = GRVInformation::initWith(ipod, host.filePath("config"));
        EXPECT_TRUE(roll->loadphotoData().ok());
        for (const auto &p : *roll->camerarollArray())
            if (out.size() < 3 && !cleaned.contains(p->allPath()) && rollBefore.contains(p->allPath()))
                out.push_back(p);
        EXPECT_EQ(out.size(), 3u);
        return out;
    }
    // The device's library now: whole, every photo the phone holds listed (the one the clean
    // removes whole only when it was applied), none the phone deleted.
    void expectThePhonesLibrary(const std::shared_ptr<GRVIPod> &of, bool applied)
    {
        QStringList expected = held;
        if (applied)
            expected.removeAll(whole->originalFilePath());
        expectWholeLibrary(of, expected, applied ? keptRendering : keptOriginal);
        const QStringList listed = pathsOf(load(of)->camerarollArray());
        EXPECT_EQ(listed.contains(whole->originalFilePath()), !applied);
        for (const QString &path : deleted)
            EXPECT_FALSE(listed.contains(path)) << "listed again: " << path.toStdString();
    }
    // Whether the clean is applied on the device: the photo it removes whole is no longer listed.
    bool applied(const std::shared_ptr<GRVIPod> &of)
    {
        return !pathsOf(load(of)->camerarollArray()).contains(whole->originalFilePath());
    }

    QStringList held;   // the photos the phone holds
    QStringList deleted;   // the photos the phone deleted for good
};

TEST_P(ASwapAnsweredLate, IsLookedAtBeforeAnythingElse)
{
    const LateAnswer &row = GetParam();
    sim().requestLog().setEnabled(true);
    PhoneLibrary phone(media());
    held = rollBefore;
    if (row.phone == PhoneJustBefore::TakesTwoPhotos) {
        held << phone.takePhotos(2, PhoneLibrary::Then::StayOpen);
    } else {
        for (const GRVPhotoEntityPtr &p : untouchedPhotos()) {
            phone.deleteForGood(p->asset(), {p->allPath()}, PhoneLibrary::Then::StayOpen);
            held.removeAll(p->allPath());
            deleted << p->allPath();
        }
    }
    GRVPhotoCleanOptions options;
    options.changeSettlesWithin = std::chrono::milliseconds(row.settlesWithinMs);
    options.onStep = [this, &row](const QString &step) {
        if (step == QLatin1String("swap"))
            dev->controls().holdAnswer(QStringLiteral("RENAME /") + QLatin1String(row.from),
                                       std::chrono::milliseconds(row.heldMs));
    };
    edited->setCleanOptions(options);

    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result);
    // The device answers late, never not at all: it makes the change.
    ASSERT_TRUE(QTest::qWaitFor([this] { return renameMade(); }, kWaitMs)) << dev->controls().holdReport().toStdString();

    // What the page is told is what the device holds.
    const bool appliedNow = applied(ipod);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    if (result->success) {
        EXPECT_TRUE(appliedNow) << "told applied, not applied";
        EXPECT_EQ(leftovers(), "");
        for (const GRVCleanItemResult &i : result->items)
            if (i.outcome != GRVCleanItemResult::Outcome::Untouched) {
                EXPECT_EQ(i.outcome, GRVCleanItemResult::Outcome::Cleaned)
                    << i.path.toStdString() << ": " << i.reason.toStdString();
            }
        expectThePhonesLibrary(ipod, true);
    } else if (result->libraryUnchanged) {
        EXPECT_FALSE(appliedNow) << "told left as it was, applied";
        EXPECT_EQ(leftovers(), "");
        expectThePhonesLibrary(ipod, false);
    } else {
        // Neither applied nor left as it was: cut off, and the record keeps it for the next connect.
        EXPECT_TRUE(result->interrupted) << result->error.toStdString();
        EXPECT_TRUE(recordLeft()) << "files of the clean's without a record: " << leftovers();
        EXPECT_FALSE(result->error.contains(QStringLiteral("stopped answering"))) << result->error.toStdString();
    }

    // The next connect brings the device to one whole state, the phone's writes kept.
    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    EXPECT_EQ(leftovers(), "");
    const bool appliedAfter = applied(again);
    if (result->success || result->libraryUnchanged) {
        EXPECT_EQ(appliedAfter, result->success);
        EXPECT_TRUE(GRVRunNotices::singleton().take(again->uniqueKey()).isEmpty());
    } else {
        EXPECT_EQ(theNotice(again), localized(appliedAfter ? "Repair_Finished" : "Repair_Undone"));
    }
    expectThePhonesLibrary(again, appliedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Held, ASwapAnsweredLate,
    ::testing::Values(LateAnswer{"TheLogsMoveAsideAfter7s", "PhotoData/Photos.sqlite-wal",
                                 "PhotoData/Photos.sqlite-wal.corvo-old", 7000, PhoneJustBefore::TakesTwoPhotos},
                      LateAnswer{"TheCommitAt5020ms", "PhotoData/Photos.sqlite.corvo-new", "PhotoData/Photos.sqlite", 5020,
                                 PhoneJustBefore::DeletesThreePhotos},
                      LateAnswer{"TheCommitAt5000ms", "PhotoData/Photos.sqlite.corvo-new", "PhotoData/Photos.sqlite", 5000,
                                 PhoneJustBefore::DeletesThreePhotos},
                      // Later than the clean looks for it: the next connect decides.
                      LateAnswer{"TheLogsMoveAsideAfterTheCleanLooked", "PhotoData/Photos.sqlite-wal",
                                 "PhotoData/Photos.sqlite-wal.corvo-old", 9000, PhoneJustBefore::TakesTwoPhotos, 1000},
                      LateAnswer{"TheCommitAfterTheCleanLooked", "PhotoData/Photos.sqlite.corvo-new", "PhotoData/Photos.sqlite",
                                 9000, PhoneJustBefore::DeletesThreePhotos, 1000}),
    [](const ::testing::TestParamInfo<LateAnswer> &info) { return std::string(info.param.name); });


// The device answers the rename of a kept edited version over its original late (a busy phone:
// the host's limit passes, the device does the rename all the same), in the clean's file step or
// in the repair on the next connect. No answer is never "not done": the staged copy stays until
// the device shows where the rendering is, and the work waits in the record; in the end the
// photo's file is its rendering and its edit folder is gone, the edit never lost.
enum class RenameHeldIn { TheClean, TheRepair };

struct HeldRename
{
    const char *name;
    RenameHeldIn where;
    // The device does the held rename before the host looks at the photo again.
    bool doneBeforeTheHostLooks;
};

void PrintTo(const HeldRename &row, std::ostream *os)
{
    *os << row.name;
}

class KeptEditRenameHeld : public OneEditKept, public ::testing::WithParamInterface<HeldRename>
{
protected:
    bool stagedThere() const { return QFileInfo::exists(QDir(media()).filePath(staged)); }
    // Waits until the device has done the rename it held.
    bool renameLanded() const
    {
        return QTest::qWaitFor([this] { return !stagedThere(); }, kWaitMs);
    }
};

TEST_P(KeptEditRenameHeld, TheEditIsNeverLost)
{
    const HeldRename &row = GetParam();
    const QString adjustment = GRVJunkPaths::adjustmentFolder(kept->originalFilePath()).value_or(QString());
    ASSERT_FALSE(adjustment.isEmpty());
    const auto hold = [this] { dev->controls().holdAnswer(QStringLiteral("RENAME ") + staged, std::chrono::seconds(7)); };
    if (row.where == RenameHeldIn::TheClean) {
        GRVPhotoCleanOptions options;
        options.onStep = [&](const QString &step) {
            if (step == QLatin1String("files"))
                hold();
        };
        edited->setCleanOptions(options);
        if (row.doneBeforeTheHostLooks)
            faulty->whenFirstDone(QStringLiteral("rename"), staged, [this] { EXPECT_TRUE(renameLanded()); });
    } else {
        faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-new"));
    }
    const GRVCleanResultPtr result = cleanKept();
    ASSERT_TRUE(result);
    std::shared_ptr<GRVIPod> again;
    if (row.where == RenameHeldIn::TheRepair) {
        EXPECT_TRUE(result->interrupted);
        again = reconnect(hold);
        ASSERT_TRUE(again);
        EXPECT_TRUE(dev->controls().holdReport().startsWith(QStringLiteral("held")))
            << dev->controls().holdReport().toStdString();
        const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.front().text, localized("Repair_Unfinished")) << notices.front().text.toStdString();
    } else {
        EXPECT_TRUE(dev->controls().holdReport().startsWith(QStringLiteral("held")))
            << dev->controls().holdReport().toStdString();
        // The clean was applied, whatever the rename's answer: the page never says it failed.
        EXPECT_TRUE(result->success) << result->error.toStdString();
        const GRVCleanItemResult *item = nullptr;
        for (const GRVCleanItemResult &i : result->items)
            if (i.photo == kept)
                item = &i;
        ASSERT_TRUE(item);
        if (row.doneBeforeTheHostLooks) {
            // The device shows the rendering in place: done, and said so.
            EXPECT_EQ(item->outcome, GRVCleanItemResult::Outcome::Cleaned) << item->reason.toStdString();
            EXPECT_EQ(result->waitingItems, 0);
        } else {
            EXPECT_FALSE(item->reason.contains(QStringLiteral("the original stays"))) << item->reason.toStdString();
            EXPECT_TRUE(item->reason.contains(QStringLiteral("next connect"))) << item->reason.toStdString();
            EXPECT_EQ(result->waitingItems, 1);
        }
    }
    // Between the two connects: the library says no edit, and the rendering is on the device as
    // the staged copy or as the photo's file; while it is not in place, the record holds the work.
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    const std::optional<GRVPhotoLibraryRecord> left = recordLeft();
    const bool waits = left && holdsWorkOf(*left, kept->asset());
    EXPECT_EQ(waits, !(row.where == RenameHeldIn::TheClean && row.doneBeforeTheHostLooks));
    const auto between = deviceFiles();
    EXPECT_TRUE(between.value(staged) == keptRendering || between.value(kept->originalFilePath()) == keptRendering);
    EXPECT_TRUE(between.value(adjustment + QStringLiteral("/Adjustments/FullSizeRender.jpg")) == keptRendering || !waits);

    // The device does the held rename; the next connect finishes what waits.
    ASSERT_TRUE(renameLanded());
    again.reset();
    again = reconnect();
    ASSERT_TRUE(again);
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    if (waits) {
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.front().text, localized("Repair_Finished")) << notices.front().text.toStdString();
    } else {
        EXPECT_TRUE(notices.isEmpty());
    }
    EXPECT_EQ(leftovers(), "");
    EXPECT_FALSE(QFileInfo::exists(QDir(media()).filePath(adjustment))) << "left: " << adjustment.toStdString();
    expectWholeLibrary(again, rollBefore, keptRendering);
}

INSTANTIATE_TEST_SUITE_P(Rename, KeptEditRenameHeld,
                         ::testing::Values(HeldRename{"InTheCleanTheHostLooksFirst", RenameHeldIn::TheClean, false},
                                           HeldRename{"InTheCleanTheDeviceRenamesFirst", RenameHeldIn::TheClean, true},
                                           // The device renames after the host looked; the next connect finds it done.
                                           HeldRename{"InTheRepairTheHostLooksFirst", RenameHeldIn::TheRepair, false}),
                         [](const ::testing::TestParamInfo<HeldRename> &info) { return std::string(info.param.name); });

// The device answers the rename of a kept edited version over its original with a refusal
// (permission denied, or busy), in the clean's file step or in the repair after a clean cut right
// after its commit. The library let the edit go with the commit: the staged copy is kept, the
// work waits in the record, named to the user as waiting with the device's reason, and the next
// connect with the refusal gone puts the rendering in place. The edit is never lost.
struct RefusedRename
{
    const char *name;
    RenameHeldIn where;
    devicesim::AfcRefusal refusal;
};

void PrintTo(const RefusedRename &row, std::ostream *os)
{
    *os << row.name;
}

class KeptEditRenameRefused : public OneEditKept, public ::testing::WithParamInterface<RefusedRename> {};

TEST_P(KeptEditRenameRefused, KeepsTheStagedCopyAndIsTriedAgain)
{
    const RefusedRename &row = GetParam();
    const QString adjustment = GRVJunkPaths::adjustmentFolder(kept->originalFilePath()).value_or(QString());
    ASSERT_FALSE(adjustment.isEmpty());
    const auto refuse = [this, &row] { dev->controls().refuseRequest(QStringLiteral("RENAME ") + staged, row.refusal, -1); };
    if (row.where == RenameHeldIn::TheClean) {
        GRVPhotoCleanOptions options;
        options.onStep = [&](const QString &step) {
            if (step == QLatin1String("files"))
                refuse();
        };
        edited->setCleanOptions(options);
    } else {
        faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-new"));
    }
    const GRVCleanResultPtr result = cleanKept();
    ASSERT_TRUE(result);
    std::shared_ptr<GRVIPod> again;
    if (row.where == RenameHeldIn::TheClean) {
        EXPECT_TRUE(result->success) << result->error.toStdString();
        const GRVCleanItemResult *item = nullptr;
        for (const GRVCleanItemResult &i : result->items)
            if (i.photo == kept)
                item = &i;
        ASSERT_TRUE(item);
        EXPECT_NE(item->outcome, GRVCleanItemResult::Outcome::Cleaned);
        EXPECT_TRUE(item->reason.startsWith(QStringLiteral("waiting: the device refused"))) << item->reason.toStdString();
        EXPECT_TRUE(item->reason.contains(QStringLiteral("next connect"))) << item->reason.toStdString();
        EXPECT_EQ(result->waitingItems, 1);
    } else {
        EXPECT_TRUE(result->interrupted);
        again = reconnect(refuse);
        ASSERT_TRUE(again);
        const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.front().text, localized("Repair_Unfinished")) << notices.front().text.toStdString();
    }
    // Between the two connects: the library is whole and says no edit; the rendering is kept as
    // the staged copy and in its edit folder, the original in place, and the record holds the work.
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    const std::optional<GRVPhotoLibraryRecord> left = recordLeft();
    ASSERT_TRUE(left) << "the record of the refused rename is gone";
    EXPECT_TRUE(holdsWorkOf(*left, kept->asset()));
    const auto between = deviceFiles();
    EXPECT_TRUE(between.value(staged) == keptRendering) << "the staged copy is gone";
    EXPECT_TRUE(between.value(kept->originalFilePath()) == keptOriginal);
    EXPECT_TRUE(between.value(adjustment + QStringLiteral("/Adjustments/FullSizeRender.jpg")) == keptRendering);

    // The refusal is over: the next connect finishes the work.
    again.reset();
    again = reconnect();
    ASSERT_TRUE(again);
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().text, localized("Repair_Finished")) << notices.front().text.toStdString();
    EXPECT_EQ(leftovers(), "");
    EXPECT_FALSE(recordLeft());
    EXPECT_FALSE(QFileInfo::exists(QDir(media()).filePath(adjustment))) << "left: " << adjustment.toStdString();
    expectWholeLibrary(again, rollBefore, keptRendering);
}

INSTANTIATE_TEST_SUITE_P(
    Rename, KeptEditRenameRefused,
    ::testing::Values(RefusedRename{"InTheCleanPermissionDenied", RenameHeldIn::TheClean, devicesim::AfcRefusal::PermissionDenied},
                      RefusedRename{"InTheCleanBusy", RenameHeldIn::TheClean, devicesim::AfcRefusal::Busy},
                      RefusedRename{"InTheRepairPermissionDenied", RenameHeldIn::TheRepair, devicesim::AfcRefusal::PermissionDenied},
                      RefusedRename{"InTheRepairBusy", RenameHeldIn::TheRepair, devicesim::AfcRefusal::Busy}),
    [](const ::testing::TestParamInfo<RefusedRename> &info) { return std::string(info.param.name); });

// The device answers the link that stages a kept edited version late: the clean has looked for
// the staged name and gone on without it, and the name appears on the device after the clean
// ended, in the photo's camera folder. The next clean sweeps it there (its copy kept with the
// backup), whatever photos that clean is about: no name of ours stays for good.
TEST_F(OneEditKept, AStagingLinkAnsweredLateIsSweptByTheNextClean)
{
    GRVPhotoCleanOptions options;
    options.onStep = [&](const QString &step) {
        if (step == QLatin1String("stage"))
            dev->controls().holdAnswer(QStringLiteral("MAKE_LINK"), std::chrono::seconds(7));
    };
    edited->setCleanOptions(options);
    const GRVCleanResultPtr result = cleanKept();
    ASSERT_TRUE(result);
    EXPECT_TRUE(dev->controls().holdReport().startsWith(QStringLiteral("held"))) << dev->controls().holdReport().toStdString();
    for (const GRVCleanItemResult &i : result->items)
        if (i.photo == kept) {
            EXPECT_NE(i.outcome, GRVCleanItemResult::Outcome::Cleaned) << i.reason.toStdString();
        }
    EXPECT_TRUE(deviceFiles().value(kept->originalFilePath()) == keptOriginal);
    // The device makes the link it held.
    ASSERT_TRUE(QTest::qWaitFor([this] { return deviceFiles().contains(staged); }, kWaitMs));
    edited->setCleanOptions({});

    const GRVPhotoEntityPtr trashed = firstCheckedTrashed();
    ASSERT_TRUE(trashed);
    const GRVCleanResultPtr later = edited->cleanPhoto({trashed}, {}, false, true);
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->success) << later->error.toStdString();
    EXPECT_EQ(leftovers(), "");
    ASSERT_FALSE(later->backupFolder.isEmpty());
    EXPECT_TRUE(junklib::readFile(QDir(later->backupFolder).filePath(QStringLiteral("left-on-device/")
                                                                     + staged.section(u'/', -1))) == keptRendering);
    EXPECT_TRUE(deviceFiles().value(kept->originalFilePath()) == keptOriginal);
    EXPECT_TRUE(deviceFiles().value(kept->editerFilePath()) == keptRendering);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// A clean cut after its commit whose staged copy is gone while the photo's file is not its
// rendering (a file of the rendering's length, other bytes): the rendering was never put in
// place, so its edit folder stays and the photo is named as kept.
TEST_F(OneEditKept, ARenderingNotInPlaceKeepsItsEdit)
{
    const QString adjustment = GRVJunkPaths::adjustmentFolder(kept->originalFilePath()).value_or(QString());
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-new"));
    ASSERT_TRUE(cleanKept());
    ASSERT_TRUE(QFile::remove(QDir(media()).filePath(staged)));
    QByteArray sameLength = keptRendering;
    std::reverse(sameLength.begin(), sameLength.end());
    ASSERT_NE(sameLength, keptRendering);
    {
        QFile original(QDir(media()).filePath(kept->originalFilePath()));
        ASSERT_TRUE(original.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(original.write(sameLength), sameLength.size());
    }

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().text.startsWith(localized("Repair_Finished"))) << notices.front().text.toStdString();
    EXPECT_TRUE(notices.front().text.contains(
        localized("Repair_FilesKept").section(QStringLiteral("%1"), 1, 1).section(QStringLiteral("%2"), 0, 0)))
        << notices.front().text.toStdString();
    EXPECT_TRUE(deviceFiles().value(adjustment + QStringLiteral("/Adjustments/FullSizeRender.jpg")) == keptRendering)
        << "the edit went before its rendering was in place";
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// The phone rebuilds its library between a cut after the commit and the next connect: every
// photo numbered anew, so the keys of the photos the clean removed name other photos now. Which
// file a row reaches is a question of paths: the removed photos' files go all the same, and
// every photo listed keeps its own.
TEST_F(InterruptedClean, RowsNumberedAnewLetTheRemovedFilesGo)
{
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite.corvo-new"));
    GRVPhotoList removed{whole};
    for (const auto &p : trash->photoItems())
        if (p->checkState() == 1)
            removed.push_back(p);
    ASSERT_TRUE(clean());
    PhoneLibrary(media()).numberAnew();
    bool keyReused = false;
    for (const auto &p : removed)
        keyReused = keyReused ||
            PhoneLibrary(media()).count(QStringLiteral("ZGENERICASSET WHERE Z_PK = %1").arg(p->asset())) == 1;
    ASSERT_TRUE(keyReused) << "no removed photo's key names another photo now";

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    EXPECT_EQ(leftovers(), "");
    const QList<GRVRunNotice> notices = GRVRunNotices::singleton().take(again->uniqueKey());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.front().text, localized("Repair_Finished"));
    const auto after = deviceFiles();
    for (const auto &p : removed)
        EXPECT_FALSE(after.contains(p->allPath())) << "left: " << p->allPath().toStdString();
    QStringList held = rollBefore;
    held.removeAll(whole->originalFilePath());
    expectWholeLibrary(again, held, keptRendering);
}

} // namespace
