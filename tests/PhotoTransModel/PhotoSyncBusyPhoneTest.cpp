// The photo sync with a busy phone: one answer held a while, then given and carried out, on the
// simulated device whose photo service holds its library open in WAL mode (its newest changes
// live in the log, "PhotoData/Photos.sqlite-wal"). The sync hands the phone the whole list of
// synced photos and the phone removes what the list leaves out: after every run the synced
// photos are exactly those expected, the words are true, and nothing of ours is left in the
// Airlock folder.
#include "PhotoSyncDeviceFixture.h"

#include "NotificationCenter.h"
#include "PhotoTransNotifications.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <functional>
#include <future>

namespace {

const QString kVersion = QStringLiteral("9.3.5");
const QString kMain = QStringLiteral("PhotoData/Photos.sqlite");
const QString kLog = QStringLiteral("PhotoData/Photos.sqlite-wal");
// Past the five seconds a call is given: the call is cut, and the device carries it out later.
constexpr std::chrono::milliseconds kLate{7000};
// The synced photo the deletes choose ("IMG_0002.JPG", in the main file since the start).
constexpr qint64 kChosenKey = 2;
const QString kChosenUUID = QStringLiteral("10000000-0000-0000-0000-000000000102");

using Fault = std::function<void(devicesim::DeviceControls &)>;

Fault holding(const QString &request, std::chrono::milliseconds hold = kLate)
{
    return [request, hold](devicesim::DeviceControls &c) { c.holdAnswer(request, hold); };
}

// What one run said, and its words.
struct Told
{
    bool confirmed = false;   // delete: the run's answer
    int imported = 0;   // import: "successNum"
    QString words;   // the failure, the notes and every result row's reason
    QString reason;   // import: why the run as a whole did not do its work, as its result has it
};

// A library's call and error code ("AFCFileRefLock failed: 12", "AFCFileRefOpen failed: Return
// code = 0x000C"): for the log, never for the user.
bool namesALibraryCode(const QString &words)
{
    static const QRegularExpression code(QStringLiteral("\\w+ failed: (-?\\d|Return code)"));
    return words.contains(code);
}

}   // namespace

class BusyPhoneSync : public PhotoSyncDeviceFixture
{
protected:
    void SetUp() override
    {
        PhotoSyncDeviceFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The phone's photo service holds its library open in WAL mode.
        ASSERT_TRUE(phone.open(dev->mediaPath() + QLatin1Char('/') + kMain, SqliteDatabase::Mode::ReadWrite));
        ASSERT_TRUE(phone.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        // A read, as the service does: from then on its library stays open with its log.
        ASSERT_TRUE(phone.exec(QStringLiteral("SELECT count(*) FROM ZGENERICASSET")));
        // An earlier import whose three pictures the library holds only in its log.
        const Told earlier = runImport(3, {});
        ASSERT_EQ(earlier.imported, 3) << earlier.words.toStdString();
        before = synced();
        ASSERT_EQ(before.size(), 5);
        ASSERT_EQ(syncedInTheMainFileAlone(), 2);
    }
    void TearDown() override
    {
        phone.close();
        PhotoSyncDeviceFixture::TearDown();
    }

    QSet<QString> synced() const { return AtcSyncLibrary(dev->mediaPath(), kVersion).syncedAssetUUIDs(); }
    // What a reader that leaves the log out sees.
    int syncedInTheMainFileAlone()
    {
        QTemporaryDir copy;
        const QString path = copy.filePath(QStringLiteral("Photos.sqlite"));
        EXPECT_TRUE(QFile::copy(dev->mediaPath() + QLatin1Char('/') + kMain, path));
        SqliteDatabase db;
        EXPECT_TRUE(db.open(path, SqliteDatabase::Mode::ReadWrite));
        SqliteStatement *s = db.prepare(QStringLiteral("SELECT count(*) AS n FROM ZGENERICASSET WHERE ZSAVEDASSETTYPE = 256"));
        const int n = s && s->step() ? s->int32(QStringLiteral("n")) : -1;
        if (s)
            s->reset();
        return n;
    }
    // Files in the Airlock folder, ours in transit included.
    QStringList airlockFiles() const
    {
        return QDir(dev->mediaPath() + QStringLiteral("/Airlock/Photo")).entryList(QDir::Files | QDir::Hidden);
    }

    // A delete of the chosen photo; `atList` runs once, as the run starts to make its list.
    Told runDelete(const Fault &atList)
    {
        auto photo = std::make_shared<GRVPhotoEntity>();
        photo->setPhotoZpk(kChosenKey);
        GRVAirSyncGeneralImport run(syncDevice, QList<std::shared_ptr<GRVPhotoEntity>>{photo});
        bool armed = false;
        Told told;
        told.confirmed = run.deletePhotoProgress([&](int percent) {
            if (percent == 20 && atList && !std::exchange(armed, true))
                atList(dev->controls());
        });
        told.words = run.failureReason();
        return told;
    }
    // An import of n new pictures; `atList` runs once, as the run starts to number them and
    // make its list; `atFirstPicture` as the first picture goes over.
    Told runImport(int n, const Fault &atList, const std::function<void()> &atFirstPicture = {})
    {
        NotificationCenter center;
        GRVResultSingleton log;
        QVariantMap complete;
        QString error;
        const QString detecting = StringTable::localizedString(QStringLiteral("MSG_COM_Detect_Data"));
        bool armed = false, first = false;
        center.addObserver(GRVTransferNotification::CurrentMessage, [&](const Notification &note) {
            if (note.object.toString() == detecting && atList && !std::exchange(armed, true))
                atList(dev->controls());
        });
        center.addObserver(GRVTransferNotification::CounterProgress, [&](const Notification &note) {
            if (note.userInfo.value(GRVTransferNotification::CurItemIndex).toInt() == 1 && atFirstPicture &&
                !std::exchange(first, true))
                atFirstPicture();
        });
        center.addObserver(QStringLiteral("Trans_Complete"), [&](const Notification &note) { complete = note.userInfo; });
        center.addObserver(QStringLiteral("Trans_Error"), [&](const Notification &note) { error = note.object.toString(); });
        auto album = std::make_shared<GRVPhotoEntity>();
        album->setAlbumTitle(QStringLiteral("From the host"));
        Told told;
        {
            GRVAirSyncGeneralImport run(syncDevice, pictures(n), album);
            run.setNotificationCenter(&center);
            run.setTransResult(&log);
            run.startProgress();
            EXPECT_TRUE(run.waitUntilFinished(120000));
            told.words = run.failureReason();
        }
        told.imported = complete.value(GRVTransferNotification::SuccessNum).toInt();
        told.reason = complete.value(GRVTransferNotification::FailureReason).toString();
        told.words += QLatin1Char(' ') + error + QLatin1Char(' ') +
            complete.value(GRVTransferNotification::RescueNote).toString();
        for (const GRVTransResultEntry &e : log.mediaResultInfoArray())
            told.words += QLatin1Char(' ') + e.reason();
        EXPECT_EQ(int(log.mediaSuccessCount()) + int(log.mediaFaildCount()) + int(log.mediaIgnoreCount()), n);
        return told;
    }

    SqliteDatabase phone;
    QSet<QString> before;
};

// ---- the list, the numbering and the count come from a whole copy of the library -----------

struct LateLibraryCase
{
    const char *name;
    bool import;
    Fault fault;   // armed as the run makes its list
    bool changes;   // the run goes on (the answer came when asked again) or stops
    const char *said = "did not answer";   // a run that stops: what it says of the device
};

class BusyPhoneLibraryCopy : public BusyPhoneSync, public ::testing::WithParamInterface<LateLibraryCase>
{ };

TEST_P(BusyPhoneLibraryCopy, TheListIsMadeOnlyFromTheWholeLibrary)
{
    const LateLibraryCase &c = GetParam();
    const Told told = c.import ? runImport(2, c.fault) : runDelete(c.fault);
    const QSet<QString> after = synced();
    if (!c.changes) {
        // Nothing synced: the device's synced photos are as they were, and the run says why.
        EXPECT_EQ(after, before);
        EXPECT_FALSE(told.confirmed);
        EXPECT_EQ(told.imported, 0);
        EXPECT_TRUE(told.words.contains(QLatin1String(c.said))) << told.words.toStdString();
    } else if (c.import) {
        EXPECT_EQ(told.imported, 2) << told.words.toStdString();
        EXPECT_TRUE(after.contains(before)) << told.words.toStdString();
        EXPECT_EQ(after.size(), before.size() + 2);
    } else {
        EXPECT_TRUE(told.confirmed) << told.words.toStdString();
        QSet<QString> expected = before;
        expected.remove(kChosenUUID);
        EXPECT_EQ(after, expected) << told.words.toStdString();
        EXPECT_TRUE(told.words.trimmed().isEmpty()) << told.words.toStdString();
    }
    EXPECT_TRUE(airlockFiles().isEmpty()) << airlockFiles().join(' ').toStdString();
    EXPECT_FALSE(fileSystem->isSyncing());
}

INSTANTIATE_TEST_SUITE_P(
    BusyPhone, BusyPhoneLibraryCopy,
    ::testing::Values(LateLibraryCase{"DeleteControl", false, {}, true},
                      LateLibraryCase{"DeleteWithTheLogsInformationLate", false, holding("FILE_INFO " + kLog), true},
                      LateLibraryCase{"DeleteWithTheMainFilesInformationLate", false, holding("FILE_INFO " + kMain), true},
                      LateLibraryCase{"DeleteWithAReadOfTheLogLate", false, holding("READ " + kLog), true},
                      LateLibraryCase{"DeleteWhereTheDeviceRefusesToSayWhetherTheLogIsThere", false,
                                      [](devicesim::DeviceControls &c) { c.refusePath(kLog); }, false, "refused"},
                      LateLibraryCase{"ImportControl", true, {}, true},
                      LateLibraryCase{"ImportWithTheLogsInformationLate", true, holding("FILE_INFO " + kLog), true},
                      LateLibraryCase{"ImportWithTheMainFilesInformationLate", true, holding("FILE_INFO " + kMain), true},
                      LateLibraryCase{"ImportWithAReadOfTheLogLate", true, holding("READ " + kLog), true},
                      LateLibraryCase{"ImportWhereTheDeviceRefusesToSayWhetherTheLogIsThere", true,
                                      [](devicesim::DeviceControls &c) { c.refusePath(kLog); }, false, "refused"}),
    [](const ::testing::TestParamInfo<LateLibraryCase> &info) { return std::string(info.param.name); });

// ---- after the sync, what nobody chose is checked too --------------------------------------

TEST_F(BusyPhoneSync, WhatTheSyncChangedThatNobodyChoseIsToldByName)
{
    // Control: a delete changes only the chosen photo, and says nothing more.
    {
        const Told told = runDelete({});
        EXPECT_TRUE(told.confirmed);
        EXPECT_TRUE(told.words.trimmed().isEmpty()) << told.words.toStdString();
    }
    // While the sync runs the phone itself lets go of a synced photo that nobody chose: the run
    // tells it by name, and does not count it among what it did.
    const QSet<QString> was = synced();
    const Told told = runImport(1, {}, [this] {
        ASSERT_TRUE(phone.exec(QStringLiteral("UPDATE ZGENERICASSET SET ZSAVEDASSETTYPE = 0 WHERE Z_PK = 1")));
    });
    EXPECT_EQ(told.imported, 1) << told.words.toStdString();
    EXPECT_TRUE(told.words.contains(QStringLiteral("IMG_0001.JPG"))) << told.words.toStdString();
    EXPECT_EQ(synced().size(), was.size());
}

// ---- the sync lock: after a cut the run holds it again, or stops -----------------------------

struct CutCase
{
    const char *name;
    QString request;   // held as the first picture goes over; empty: control
    std::chrono::milliseconds hold;
    bool otherProgramWaits;   // another program waits for the sync lock meanwhile
};

// How another program's wait for the sync lock ended.
struct OtherWait
{
    bool took = false;
    bool oursWasStillOn = false;   // our sync still held the lock when the other got it
};

class BusyPhoneUpload : public BusyPhoneSync, public ::testing::WithParamInterface<CutCase>
{ };

TEST_P(BusyPhoneUpload, NothingGoesWithoutTheSyncLockAndTheWordsAreTrue)
{
    const CutCase &c = GetParam();
    // The run waits long enough for its own cut connection's lock to go when nobody else waits,
    // and not as long as the late answer when another program does.
    if (auto *fs = dynamic_cast<GRVAMFileSystem *>(fileSystem.get()))
        fs->setSyncLockWait(c.otherProgramWaits ? 3 : 40, std::chrono::milliseconds(100));
    std::shared_ptr<GRVAMFileSystem> other;
    std::future<OtherWait> otherWait;
    const auto cut = [&] {
        if (c.request.isEmpty())
            return;
        dev->controls().holdAnswer(c.request, c.hold);
        if (!c.otherProgramWaits)
            return;
        other = std::make_shared<GRVAMFileSystem>(AFCMediaDirectory::initWithAMDevice(*device),
                                                  AMNotificationProxy::initWithAMDevice(*device), nullptr);
        other->setSyncLockWait(2000, std::chrono::milliseconds(10));
        otherWait = std::async(std::launch::async, [other, ours = fileSystem] {
            OtherWait w;
            w.took = other->startSync().ok();
            // Our run ends its sync under its own guard: asked now, it tells whether the lock
            // came free by our end or while our sync was still on.
            w.oursWasStillOn = ours->isSyncing();
            return w;
        });
    };
    const Told told = runImport(2, {}, cut);
    const QSet<QString> after = synced();
    // Told imported is what the device's library gained.
    EXPECT_TRUE(after.contains(before));
    EXPECT_EQ(after.size() - before.size(), told.imported) << told.words.toStdString();
    EXPECT_FALSE(fileSystem->isSyncing());
    if (c.request.isEmpty())
        EXPECT_EQ(told.imported, 2) << told.words.toStdString();
    if (c.otherProgramWaits) {
        // The late answer cut only the upload's connection: the lock, on its own, stayed ours.
        // The other program got it only once our sync ended, and our run carried on: the
        // picture whose rename the device carried out late is there too.
        const OtherWait w = otherWait.get();
        EXPECT_TRUE(w.took);
        EXPECT_FALSE(w.oursWasStillOn);
        EXPECT_EQ(told.imported, 2) << told.words.toStdString();
        if (w.took)
            other->endSync();
        other.reset();
    }
    EXPECT_FALSE(told.words.contains(QStringLiteral("another program"))) << told.words.toStdString();
    // The late answer is carried out by now; the next connect and sync leave nothing of ours in
    // the Airlock folder.
    for (int i = 0; i < 200 && !dev->controls().holdReport().startsWith(QStringLiteral("held")) && !c.request.isEmpty(); ++i)
        QThread::msleep(50);
    QThread::msleep(1000);
    plugAgain();
    ASSERT_FALSE(HasFatalFailure());
    const Told next = runImport(1, {});
    EXPECT_EQ(next.imported, 1) << next.words.toStdString();
    EXPECT_TRUE(airlockFiles().isEmpty()) << airlockFiles().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BusyPhone, BusyPhoneUpload,
                         ::testing::Values(CutCase{"Control", {}, {}, false},
                                           CutCase{"OpenLate", QStringLiteral("OPEN /Airlock/Photo/*"), kLate, false},
                                           CutCase{"WriteLate", QStringLiteral("WRITE /Airlock/Photo/*"), kLate, false},
                                           CutCase{"CloseLate", QStringLiteral("CLOSE /Airlock/Photo/*"), kLate, false},
                                           CutCase{"RenameIntoPlaceLate", QStringLiteral("RENAME /Airlock/Photo/*"),
                                                   std::chrono::milliseconds(5500), false},
                                           CutCase{"RenameIntoPlaceLateWithAnotherProgramWaitingForTheLock",
                                                   QStringLiteral("RENAME /Airlock/Photo/*"), kLate, true}),
                         [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

// ---- the lock's own reason, and the phone's last word --------------------------------------

TEST_F(BusyPhoneSync, ALateLockAnswerIsToldAsWhatItIs)
{
    for (const bool import : {true, false}) {
        SCOPED_TRACE(import ? "import" : "delete");
        dev->controls().holdAnswer(QStringLiteral("LOCK ") + GRVAMFileSystem::kSyncLockPath, kLate);
        const Told told = import ? runImport(1, {}) : runDelete({});
        EXPECT_EQ(synced(), before);
        EXPECT_FALSE(told.confirmed);
        EXPECT_EQ(told.imported, 0);
        EXPECT_TRUE(told.words.contains(QStringLiteral("lock"))) << told.words.toStdString();
        EXPECT_FALSE(told.words.contains(QStringLiteral("another program"))) << told.words.toStdString();
        EXPECT_FALSE(namesALibraryCode(told.words)) << told.words.toStdString();
        // The import's result gives the reason it brought nothing, for its page to say once.
        if (import)
            EXPECT_TRUE(told.reason.contains(QStringLiteral("did not answer"))) << told.reason.toStdString();
        QThread::msleep(2500);   // the held answer is given; the device lets the lock go with its connection
        plugAgain();
        ASSERT_FALSE(HasFatalFailure());
    }
}

// A phone busy when a picture's upload opens its file answers long after the run gave the
// opening up, and makes the upload's empty temporary file then. The picture is said to have met
// a busy phone, not a phone that refused it; the next sync, with no replug between, removes the
// file under its lock.
TEST_F(BusyPhoneSync, AnUploadTheBusyPhoneOpenedLateIsToldAsBusyAndGoesAtTheNextSync)
{
    const auto partials = [&] {
        QStringList found;
        for (const QString &name : airlockFiles())
            if (name.startsWith(QLatin1Char('.')))
                found << name;
        return found;
    };
    const Told told = runImport(1, {}, [&] {
        dev->controls().holdAnswer(QStringLiteral("OPEN /Airlock/Photo/*"), std::chrono::milliseconds(9000));
    });
    EXPECT_EQ(told.imported, 0) << told.words.toStdString();
    EXPECT_EQ(synced(), before);
    EXPECT_TRUE(told.words.contains(QStringLiteral("busy"))) << told.words.toStdString();
    EXPECT_FALSE(told.words.contains(QStringLiteral("did not take the picture"))) << told.words.toStdString();
    EXPECT_FALSE(namesALibraryCode(told.words)) << told.words.toStdString();
    // The phone carries the opening out once it answers: the empty file is there now.
    for (int i = 0; i < 400 && partials().isEmpty(); ++i)
        QThread::msleep(50);
    ASSERT_EQ(partials().size(), 1) << airlockFiles().join(' ').toStdString();

    const Told next = runImport(1, {});
    EXPECT_EQ(next.imported, 1) << next.words.toStdString();
    EXPECT_TRUE(airlockFiles().isEmpty()) << airlockFiles().join(' ').toStdString();
}

TEST_F(BusyPhoneSync, AFailureThePhoneSendsLateIsHeard)
{
    AtcScenario scenario;
    scenario.grappa = "test-token";
    scenario.end = AtcScenario::End::SyncFailed;
    scenario.endDelayMs = 6000;
    atc->serviceFor(*dev).setScenario(scenario);
    const Told told = runImport(2, {});
    EXPECT_EQ(told.imported, 0) << told.words.toStdString();
    EXPECT_TRUE(told.words.contains(QStringLiteral("SyncFailed"))) << told.words.toStdString();
    EXPECT_EQ(synced(), before);

    // Control: a phone that takes as long to say the sync went well.
    scenario.end = AtcScenario::End::SyncFinished;
    atc->serviceFor(*dev).setScenario(scenario);
    const Told fine = runImport(2, {});
    EXPECT_EQ(fine.imported, 2) << fine.words.toStdString();
    EXPECT_EQ(synced().size(), before.size() + 2);
}

// ---- Stop while another program holds the lock ------------------------------------------------

TEST_F(BusyPhoneSync, StopEndsTheWaitForAnotherProgramsLock)
{
    // Another program holds the sync lock; ours would wait for it 40 s.
    auto other = std::make_shared<GRVAMFileSystem>(AFCMediaDirectory::initWithAMDevice(*device),
                                                   AMNotificationProxy::initWithAMDevice(*device), nullptr);
    ASSERT_TRUE(other->startSync().ok());
    if (auto *fs = dynamic_cast<GRVAMFileSystem *>(fileSystem.get()))
        fs->setSyncLockWait(400, std::chrono::milliseconds(100));
    NotificationCenter center;
    GRVResultSingleton log;
    GRVAirSyncGeneralImport run(syncDevice, pictures(1), std::make_shared<GRVPhotoEntity>());
    run.setNotificationCenter(&center);
    run.setTransResult(&log);
    run.startProgress();
    // The page stops the run through its base, as the Stop button does.
    QThread::msleep(500);
    static_cast<GRVAbstractProgress &>(run).setThreadBreak(true);
    EXPECT_TRUE(run.waitUntilFinished(15000)) << "the run still waits for the lock";
    EXPECT_EQ(int(log.mediaSuccessCount()), 0);
    EXPECT_EQ(synced(), before);
    other->endSync();
    // A later run of the same device object waits for the lock again, and syncs.
    if (auto *fs = dynamic_cast<GRVAMFileSystem *>(fileSystem.get()))
        fs->setSyncLockWait(3, std::chrono::milliseconds(100));
    expectASyncWorks();
}
