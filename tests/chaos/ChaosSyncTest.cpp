// The photo sync on the chaos phone: an import into an album and a delete of a synced photo,
// each under a fault schedule drawn from a seed, on a device whose photo service holds its
// library open in WAL mode (its newest synced photos live only in its log). After each run a
// judge compares the device with what the user chose and was told, then connects again with
// the faults off and runs the flow once more.
//
// The suite runs a fixed list of seeds; `./dev chaos` draws new ones for as long as asked:
//   CORVO_CHAOS_SECONDS=600 CORVO_CHAOS_FLOW=delete ./chaos_phone_tests --gtest_also_run_disabled_tests
//       --gtest_filter="ChaosExplore.*"
// and a failing seed replays alone with CORVO_CHAOS_SEED=<seed>.
#include "ChaosPhone.h"

#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "AMNotificationProxy.h"
#include "AtcServiceHost.h"
#include "AtcTestLibrary.h"
#include "DeviceControls.h"
#include "GRVAMFileSystem.h"
#include "GRVATHSync.h"
#include "GRVAirSyncGeneralImport.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVIPodSyncDevice.h"
#include "GRVPhotoEntity.h"
#include "GRVResultSingleton.h"
#include "NotificationCenter.h"
#include "PhotoTransNotifications.h"
#include "SimulatedDevice.h"
#include "SimulatorTestBed.h"
#include "StringTable.h"

#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

namespace {

const QString kVersion = QStringLiteral("9.3.5");
// The synced photo a delete chooses, and the one the next delete chooses.
constexpr qint64 kChosenKey = 2;
const QString kChosenUUID = QStringLiteral("10000000-0000-0000-0000-000000000102");
constexpr qint64 kNextKey = 1;
const QString kNextUUID = QStringLiteral("10000000-0000-0000-0000-000000000101");
const QString kAlbum = QStringLiteral("From the host");

// What one run said.
struct Told
{
    bool confirmed = false;   // delete: the run's answer
    int imported = -1;        // import: "successNum"
    QString words;            // the failure, the notes and every result row's reason
};

enum class Flow { Delete, Import };

const char *nameOf(Flow flow)
{
    return flow == Flow::Delete ? "delete" : "import";
}

// The requests the sync's schedules aim at: the library's files, the sync lock, the pictures on
// their way through the Airlock folder, the photo-sync service's start.
chaos::Aims syncAims()
{
    chaos::Aims aims;
    aims.patterns = {QStringLiteral("FILE_INFO PhotoData/Photos.sqlite"),
                     QStringLiteral("OPEN PhotoData/Photos.sqlite"),
                     QStringLiteral("READ PhotoData/Photos.sqlite-wal"),
                     QStringLiteral("READ PhotoData/Photos.sqlite"),
                     QStringLiteral("FILE_INFO PhotoData/Photos.sqlite-wal"),
                     QStringLiteral("OPEN PhotoData/Photos.sqlite-wal"),
                     QStringLiteral("CLOSE PhotoData/Photos.sqlite"),
                     QStringLiteral("OPEN com.apple.itunes.lock_sync"),
                     QStringLiteral("LOCK com.apple.itunes.lock_sync"),
                     QStringLiteral("OPEN Airlock/"),
                     QStringLiteral("WRITE Airlock/"),
                     QStringLiteral("RENAME Airlock/"),
                     QStringLiteral("FILE_INFO Airlock/"),
                     QStringLiteral("StartService")};
    return aims;
}

// One simulated phone for the sync: its library made for the sync, an earlier import whose three
// pictures live in the log of the library the phone holds open, and the device objects a plug makes.
class SyncStage
{
public:
    SyncStage()
    {
        qputenv("CORVO_HOME", home_.path().toUtf8());
        GRVATHSync::setHostGrappaLoader([](QString *) { return std::optional<QByteArray>(QByteArray("test-token")); });
        atc_ = std::make_unique<AtcServiceHost>(bed_.simulator());
        dev_ = &bed_.addDevice(QStringLiteral("iphone-9.3.5"));
        bed_.simulator().presetPairing(dev_->udid());
        ready_ = makeAtcTestLibrary(dev_->mediaPath(), QStringLiteral("9.3.5"));
        AtcScenario scenario;
        scenario.grappa = "test-token";
        atc_->serviceFor(*dev_).setScenario(scenario);
        phone_ = std::make_unique<chaos::Phone>(dev_->mediaPath(), dev_->mediaPath() + GRVAMFileSystem::kSyncLockPath);
        ready_ = ready_ && phone_->open() && connect();
        if (ready_) {
            const Told earlier = importPictures(3);
            ready_ = earlier.imported == 3;
            setUpError_ = earlier.words;
        }
    }
    ~SyncStage()
    {
        dev_->controls().setRequestFates(nullptr);
        disconnect();
        phone_.reset();
        atc_.reset();
    }

    bool ready() const { return ready_; }
    QString setUpError() const { return setUpError_; }
    devicesim::SimulatedDevice &device() { return *dev_; }
    chaos::Phone &phone() { return *phone_; }
    QString media() const { return dev_->mediaPath(); }

    // Unplugged and plugged in again: new device objects.
    bool plugAgain()
    {
        disconnect();
        dev_->detach();
        dev_->attach();
        return connect();
    }

    Told deletePhoto(qint64 key)
    {
        auto photo = std::make_shared<GRVPhotoEntity>();
        photo->setPhotoZpk(key);
        GRVAirSyncGeneralImport run(sync_, QList<std::shared_ptr<GRVPhotoEntity>>{photo});
        Told told;
        told.confirmed = run.deletePhotoProgress({});
        told.words = run.failureReason();
        return told;
    }
    Told importPictures(int n)
    {
        NotificationCenter center;
        GRVResultSingleton log;
        QVariantMap complete;
        QString error;
        center.addObserver(QStringLiteral("Trans_Complete"), [&](const Notification &note) { complete = note.userInfo; });
        center.addObserver(QStringLiteral("Trans_Error"), [&](const Notification &note) { error = note.object.toString(); });
        auto album = std::make_shared<GRVPhotoEntity>();
        album->setAlbumTitle(kAlbum);
        Told told;
        {
            GRVAirSyncGeneralImport run(sync_, makePictures(n), album);
            run.setNotificationCenter(&center);
            run.setTransResult(&log);
            run.startProgress();
            if (!run.waitUntilFinished(180000))
                told.words = QStringLiteral("the import did not end within three minutes. ");
            told.words += run.failureReason();
        }
        told.imported = complete.value(GRVTransferNotification::SuccessNum).toInt();
        told.words += QLatin1Char(' ') + error + QLatin1Char(' ') + complete.value(GRVTransferNotification::RescueNote).toString();
        for (const GRVTransResultEntry &e : log.mediaResultInfoArray())
            told.words += QLatin1Char(' ') + e.reason();
        return told;
    }

private:
    bool connect()
    {
        QString error;
        device_ = AMDevice::deviceFrom(AMDeviceRef(dev_->udid()), &error);
        if (!device_)
            return false;
        info_ = std::make_shared<GRVDeviceBaseInfo>(device_);
        auto fs = std::make_shared<GRVAMFileSystem>(AFCMediaDirectory::initWithAMDevice(*device_),
                                                    AMNotificationProxy::initWithAMDevice(*device_), nullptr);
        fs->setSyncLockWait(3, std::chrono::milliseconds(100));
        fileSystem_ = fs;
        sync_ = std::make_shared<GRVIPodSyncDevice>(device_, info_, fileSystem_, session_.path());
        return true;
    }
    void disconnect()
    {
        sync_.reset();
        fileSystem_.reset();
        info_.reset();
        device_.reset();
    }
    QStringList makePictures(int n)
    {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 90 + pictures_ * 37) % 360, 200, 220));
            paths << pictureDir_.filePath(QStringLiteral("IMG_%1.JPG").arg(++pictures_));
            image.save(paths.last(), "JPG");
        }
        return paths;
    }

    chaos::ChaosDeviceLimits limits_;
    QTemporaryDir home_, session_, pictureDir_;
    devicesim::SimulatorTestBed bed_;
    std::unique_ptr<AtcServiceHost> atc_;
    devicesim::SimulatedDevice *dev_ = nullptr;
    std::unique_ptr<chaos::Phone> phone_;
    std::shared_ptr<AMDevice> device_;
    std::shared_ptr<GRVDeviceBaseInfo> info_;
    std::shared_ptr<GRVFileSystem> fileSystem_;
    std::shared_ptr<GRVIPodSyncDevice> sync_;
    int pictures_ = 0;
    bool ready_ = false;
    QString setUpError_;
};

// The judge's rules, each broken rule in words; empty when the run kept them all.
class Judge
{
public:
    explicit Judge(const chaos::LibraryView &before)
        : before_(before)
    {
    }
    void check(bool kept, const QString &rule)
    {
        if (!kept && broken_.isEmpty())
            broken_ = rule;
    }
    QString broken() const { return broken_; }

    // The library is whole; every photo nobody chose and the phone did not change is as it was;
    // every photo the phone added or changed is there.
    void libraryKept(const chaos::LibraryView &after, const QSet<QString> &chosen, const QSet<QString> &phoneChanged)
    {
        check(after.error.isEmpty(), QStringLiteral("the device's library could not be read: ") + after.error);
        check(after.integrity == QLatin1String("ok"), QStringLiteral("integrity_check: ") + after.integrity);
        for (auto it = before_.photos.cbegin(); it != before_.photos.cend(); ++it) {
            if (chosen.contains(it.key()) || phoneChanged.contains(it.key()))
                continue;
            const auto now = after.photos.constFind(it.key());
            check(now != after.photos.cend(), QStringLiteral("a photo nobody chose is gone: ") + it.key() + u' ' + it->row);
            if (now != after.photos.cend())
                check(*now == *it, QStringLiteral("a photo nobody chose changed: %1 %2 -> %3").arg(it.key(), it->row, now->row));
        }
        for (const QString &uuid : phoneChanged)
            check(after.photos.contains(uuid), QStringLiteral("a photo the phone added or changed is gone: ") + uuid);
    }

private:
    chaos::LibraryView before_;
    QString broken_;
};

struct Outcome
{
    QString schedule;   // as drawn
    QString fired;      // what fired, in order
    QString broken;     // the first rule broken; empty when none
    QString told;
};

// One run of a flow under the schedule of a seed, judged; then the faults off, a connect, the
// judge again, and the flow once more.
Outcome runOne(Flow flow, quint64 seed, const std::vector<chaos::Move> &written = {})
{
    Outcome out;
    SyncStage stage;
    if (!stage.ready()) {
        out.broken = QStringLiteral("the stage could not be set up: ") + stage.setUpError();
        return out;
    }
    chaos::Schedule schedule = written.empty() ? chaos::Schedule(seed, syncAims(), stage.phone(), stage.device().controls())
                                               : chaos::Schedule(written, stage.phone(), stage.device().controls());
    out.schedule = schedule.describe();
    const chaos::LibraryView before = chaos::LibraryView::of(stage.media());
    Judge judge(before);

    stage.device().controls().setRequestFates(schedule.fates());
    const Told told = flow == Flow::Delete ? stage.deletePhoto(kChosenKey) : stage.importPictures(2);
    schedule.stop();
    stage.device().controls().setRequestFates(nullptr);
    out.fired = schedule.fired();
    out.told = QStringLiteral("confirmed %1, imported %2: %3").arg(told.confirmed).arg(told.imported).arg(told.words.simplified());
    stage.phone().letLockGo();
    // A late answer still on its way lands before the device is looked at.
    QThread::msleep(1600);

    const QStringList withoutLock = schedule.writesWithoutTheLock();
    judge.check(withoutLock.isEmpty(),
                QStringLiteral("changes went to the device while another program held the sync lock: ") + withoutLock.join(u' '));
    const QSet<QString> phoneChanged = stage.phone().changed();
    chaos::LibraryView after = chaos::LibraryView::of(stage.media());
    if (flow == Flow::Delete) {
        judge.libraryKept(after, {kChosenUUID}, phoneChanged);
        const bool gone = !after.photos.contains(kChosenUUID);
        const bool asItWas = !gone && after.photos.value(kChosenUUID) == before.photos.value(kChosenUUID);
        judge.check(gone || asItWas, QStringLiteral("the chosen photo is in a third state"));
        judge.check(!told.confirmed || gone, QStringLiteral("told deleted, but the chosen photo is on the device"));
        judge.check(told.confirmed || !gone, QStringLiteral("told not deleted, but the chosen photo is gone"));
    } else {
        judge.libraryKept(after, {}, phoneChanged);
        QSet<QString> gained = after.synced() - before.synced() - phoneChanged;
        judge.check(told.imported == int(gained.size()),
                    QStringLiteral("told %1 imported, the device gained %2 synced photos").arg(told.imported).arg(gained.size()));
        judge.check(gained.size() <= 2, QStringLiteral("the device gained more synced photos than were imported"));
    }

    // The faults off: the next connect, and the same flow once more, work, and leave nothing of ours.
    if (!stage.plugAgain()) {
        judge.check(false, QStringLiteral("the device could not be connected again with the faults off"));
    } else {
        const chaos::LibraryView settled = chaos::LibraryView::of(stage.media());
        Judge again(after);
        again.libraryKept(settled, {}, {});
        judge.check(again.broken().isEmpty(), QStringLiteral("after the next connect: ") + again.broken());
        if (flow == Flow::Delete) {
            const Told next = stage.deletePhoto(kNextKey);
            const chaos::LibraryView last = chaos::LibraryView::of(stage.media());
            judge.check(next.confirmed && !last.photos.contains(kNextUUID),
                        QStringLiteral("a new delete with the faults off did not work: ") + next.words);
            Judge third(settled);
            third.libraryKept(last, {kNextUUID}, {});
            judge.check(third.broken().isEmpty(), QStringLiteral("a new delete with the faults off: ") + third.broken());
        } else {
            const Told next = stage.importPictures(1);
            const chaos::LibraryView last = chaos::LibraryView::of(stage.media());
            judge.check(next.imported == 1 && last.synced().size() == settled.synced().size() + 1,
                        QStringLiteral("a new import with the faults off did not work: ") + next.words);
            Judge third(settled);
            third.libraryKept(last, {}, {});
            judge.check(third.broken().isEmpty(), QStringLiteral("a new import with the faults off: ") + third.broken());
        }
        const QStringList ours = chaos::namesOfOurs(stage.media());
        judge.check(ours.isEmpty(), QStringLiteral("names of ours stay on the device: ") + ours.join(QLatin1Char(' ')));
    }
    out.broken = judge.broken();
    return out;
}

std::string report(Flow flow, quint64 seed, const Outcome &o)
{
    return QStringLiteral("flow %1, %2\nfired:\n%3\ntold: %4\nbroken: %5")
        .arg(QLatin1String(nameOf(flow)), o.schedule, o.fired, o.told, o.broken)
        .toStdString();
}

// A move of a schedule written out: at the n-th request that begins with `pattern`.
chaos::Move at(const char *pattern, int nth, chaos::Move::Act act, const char *checkpointMode = "PASSIVE")
{
    chaos::Move m;
    m.pattern = QLatin1String(pattern);
    m.nth = nth;
    m.act = act;
    m.checkpointMode = checkpointMode;
    return m;
}

struct SeedCase
{
    const char *name;
    Flow flow;
    quint64 seed;                       // a drawn schedule, or
    std::vector<chaos::Move> written;   // one written out
};

void PrintTo(const SeedCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChaosSync : public ::testing::TestWithParam<SeedCase>
{ };

TEST_P(ChaosSync, TheDeviceKeepsWhatTheUserDidNotChooseAndTheWordsAreTrue)
{
    const SeedCase &c = GetParam();
    const Outcome o = runOne(c.flow, c.seed, c.written);
    EXPECT_TRUE(o.broken.isEmpty()) << report(c.flow, c.seed, o);
}

using Act = chaos::Move::Act;

// The phone checkpoints its log between a copy's read of the database and its read of the log:
// such a copy would hold the old database and an empty log, and miss the newest synced photos.
// A run copies the library three times: for its check of damaged photos (the first), for its
// list (the second) and for its check after the sync (the third).
std::vector<chaos::Move> checkpointBetweenTheReads(const char *mode, int copy)
{
    return {at("OPEN PhotoData/Photos.sqlite-wal", copy, Act::Checkpoint, mode)};
}
// Another program takes the sync lock just as ours is asked for, syncs a photo under it, and lets
// the lock go while ours waits: a list made before the lock would remove its photo.
const std::vector<chaos::Move> kOtherProgramSyncsWhileWeWait{at("OPEN com.apple.itunes.lock_sync", 1, Act::OtherProgramSyncs),
                                                              at("LOCK com.apple.itunes.lock_sync", 2, Act::OtherProgramLetsLockGo)};
// The device drops every connection, the lock's own among them, as the first picture goes over,
// and another program takes the lock at once: nothing more may go without it.
const std::vector<chaos::Move> kTheLocksConnectionDropped{at("WRITE Airlock/", 1, Act::DropConnections),
                                                          at("WRITE Airlock/", 1, Act::OtherProgramTakesLock)};

// The fixed list: each a fault the chaos phone found once (drawn or written out), and a few
// plain schedules.
INSTANTIATE_TEST_SUITE_P(
    Seeds, ChaosSync,
    ::testing::Values(SeedCase{"delete_1", Flow::Delete, 1, {}}, SeedCase{"import_1", Flow::Import, 1, {}},
                      // A picture the device took although the sync's last word did not come.
                      SeedCase{"import_2389934", Flow::Import, 2389934, {}},
                      // Another program synced a photo while we copied; it must stay.
                      SeedCase{"delete_515857022", Flow::Delete, 515857022, {}},
                      SeedCase{"delete_CheckpointTruncateInTheFirstCopy", Flow::Delete, 0, checkpointBetweenTheReads("TRUNCATE", 1)},
                      SeedCase{"delete_CheckpointTruncateInTheListsCopy", Flow::Delete, 0, checkpointBetweenTheReads("TRUNCATE", 2)},
                      SeedCase{"delete_CheckpointRestartInTheListsCopy", Flow::Delete, 0, checkpointBetweenTheReads("RESTART", 2)},
                      SeedCase{"delete_CheckpointPassiveInTheListsCopy", Flow::Delete, 0, checkpointBetweenTheReads("PASSIVE", 2)},
                      SeedCase{"delete_CheckpointTruncateInTheCopyAfter", Flow::Delete, 0, checkpointBetweenTheReads("TRUNCATE", 3)},
                      SeedCase{"import_CheckpointTruncateInTheListsCopy", Flow::Import, 0, checkpointBetweenTheReads("TRUNCATE", 2)},
                      SeedCase{"import_CheckpointTruncateInTheCopyAfter", Flow::Import, 0, checkpointBetweenTheReads("TRUNCATE", 3)},
                      SeedCase{"delete_AnotherProgramSyncsWhileWeWaitForTheLock", Flow::Delete, 0, kOtherProgramSyncsWhileWeWait},
                      SeedCase{"import_AnotherProgramSyncsWhileWeWaitForTheLock", Flow::Import, 0, kOtherProgramSyncsWhileWeWait},
                      SeedCase{"import_TheLocksConnectionDropped", Flow::Import, 0, kTheLocksConnectionDropped}),
    [](const ::testing::TestParamInfo<SeedCase> &info) { return std::string(info.param.name); });

// `./dev chaos`: new seeds until the time is up; every failing seed is printed with its schedule.
TEST(ChaosExplore, DISABLED_DrawSchedulesUntilTheTimeIsUp)
{
    chaos::explore({QStringLiteral("delete"), QStringLiteral("import")}, [](const QString &name, quint64 seed) {
        const Flow flow = name == QLatin1String("delete") ? Flow::Delete : Flow::Import;
        const Outcome o = runOne(flow, seed);
        return o.broken.isEmpty() ? std::string() : report(flow, seed, o);
    });
}

} // namespace
