// The photo clean on the chaos phone: trashed photos removed, one edited photo removed whole and
// one that keeps its edited version in place of its original, under a fault schedule drawn from
// a seed, on a phone whose photo service holds its library open in WAL mode. After the run the
// judge reads the device; then the device is connected again through the device pool with the
// faults off (the repair on connect finishes or undoes what the clean left), the judge looks
// again, and a new clean must work.
#include "ChaosPhone.h"

#include "AFCLanes.h"
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "AMNotificationProxy.h"
#include "AtcServiceHost.h"
#include "GRVAMFileSystem.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVEditerPhotoScan.h"
#include "GRVIPod.h"
#include "GRVInformation.h"
#include "GRVIpodPool.h"
#include "GRVJunkDevice.h"
#include "GRVPhotoClean.h"
#include "GRVPhotoTrashScan.h"
#include "GRVScanType.h"
#include "GRVSession.h"
#include "MobileDeviceAccess.h"
#include "NotificationCenter.h"
#include "SimulatedDevice.h"
#include "SimulatorTestBed.h"
#include "StringTable.h"

#include <PhotoLibraryGenerator.h>

#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using Action = GRVCleanItemResult::Action;
using Outcome = GRVCleanItemResult::Outcome;

chaos::Aims cleanAims()
{
    chaos::Aims aims;
    aims.patterns = {QStringLiteral("FILE_INFO PhotoData/Photos.sqlite"),
                     QStringLiteral("OPEN PhotoData/Photos.sqlite"),
                     QStringLiteral("READ PhotoData/Photos.sqlite"),
                     QStringLiteral("WRITE PhotoData/"),
                     QStringLiteral("RENAME PhotoData/Photos.sqlite"),
                     QStringLiteral("RENAME DCIM/"),
                     QStringLiteral("REMOVE DCIM/"),
                     QStringLiteral("REMOVE PhotoData/"),
                     QStringLiteral("MAKE_LINK"),
                     QStringLiteral("READ DCIM/"),
                     QStringLiteral("LOCK com.apple.itunes.lock_sync"),
                     QStringLiteral("OPEN PhotoData/Photos.sqlite.corvo"),
                     QStringLiteral("FILE_INFO DCIM/")};
    return aims;
}

// One photo as the judge holds it: its row (by UUID) and the bytes a kept edit must end with.
struct Chosen
{
    Action action;
    QString uuid;
    QString file;        // the photo's file on the device
    QByteArray original; // its digest before the clean
    QByteArray rendering;   // a kept edit: the digest of its rendering
};

QByteArray digestOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex() : QByteArray();
}

class CleanStage
{
public:
    CleanStage()
    {
        (void)StringTable::loadLanguage(QStringLiteral("en"));
        photoService_ = std::make_unique<AtcServiceHost>(bed_.simulator());
        dev_ = &bed_.addDevice(QStringLiteral("iphone-9.3.5"));
        bed_.simulator().presetPairing(dev_->udid());
        QString error;
        amDevice_ = AMDevice::deviceFrom(AMDeviceRef(dev_->udid()), &error);
        if (!amDevice_) {
            error_ = error;
            return;
        }
        serial_ = amDevice_->serialNumber();
        fileSystem_ = std::make_unique<GRVAMFileSystem>(AFCMediaDirectory::initWithAMDevice(*amDevice_),
                                                        AMNotificationProxy::initWithAMDevice(*amDevice_), nullptr);
        fileSystem_->setSyncLockWait(3, std::chrono::milliseconds(20));
        files_ = std::make_shared<GRVJunkDeviceOnFileSystem>(*fileSystem_, nullptr,
                                                            AFCLanes::openerFor(amDevice_, AFCMediaDirectory::kServiceName));
        photolibgen::PhotoLibraryOptions o;
        o.mediaDir = dev_->mediaPath();
        o.iosVersion = "9.3";
        o.assets = 40;
        o.seed = 31;
        o.useFfmpeg = false;
        o.junk = true;
        if (!photolibgen::PhotoLibraryGenerator::generate(o, &error)) {
            error_ = error;
            return;
        }
        phone_ = std::make_unique<chaos::Phone>(dev_->mediaPath(), dev_->mediaPath() + GRVAMFileSystem::kSyncLockPath);
        ready_ = phone_->open() && scan();
    }
    ~CleanStage()
    {
        dev_->controls().setRequestFates(nullptr);
        if (pool_) {
            pool_->stopListen();
            (void)pool_->waitUntilIdle(30000);
        }
        pool_.reset();
        watcher_.reset();
        edited_.reset();
        trash_.reset();
        files_.reset();
        fileSystem_.reset();
        amDevice_.reset();
        phone_.reset();
        photoService_.reset();
    }

    bool ready() const { return ready_; }
    QString error() const { return error_; }
    devicesim::SimulatedDevice &device() { return *dev_; }
    chaos::Phone &phone() { return *phone_; }
    QString media() const { return dev_->mediaPath(); }

    // The scans, and the user's choice: the trashed photos checked, the first edited photo
    // removed whole (confirmed), the second keeping its edited version.
    bool scan()
    {
        GRVJunkDevice device;
        device.files = files_;
        device.serialNumber = serial_;
        device.productVersion = QStringLiteral("9.3");
        device.sessionFolder = host_.filePath(QStringLiteral("Session/") + serial_);
        device.backupRoot = QDir(host_.filePath(QStringLiteral("support"))).filePath(QStringLiteral("CleanBackup"));
        edited_ = std::make_unique<GRVEditerPhotoScan>(device, GRVScanTypeEditerPhoto, control_, &center_);
        edited_->startScanWithPathArray();
        trash_ = std::make_unique<GRVPhotoTrashScan>(device, control_, &center_);
        trash_->startScanWithPathArray();
        whole_.reset();
        kept_.reset();
        for (const auto &p : edited_->photoItems()) {
            if (p->oriCheckState() != 1)
                continue;
            if (!whole_)
                whole_ = p;
            else if (!kept_)
                kept_ = p;
        }
        if (whole_)
            whole_->setEditCheckState(1);
        return whole_ && kept_;
    }
    GRVCleanResultPtr clean()
    {
        GRVPhotoList checkedTrash;
        for (const auto &p : trash_->photoItems())
            if (p->checkState() == 1)
                checkedTrash.push_back(p);
        return edited_->cleanPhoto(checkedTrash, edited_->photoItems(), true, true, {whole_});
    }
    // What the user chose, by photo, with what the judge needs of each.
    std::vector<Chosen> chosen(const GRVCleanResult &result, const chaos::LibraryView &before) const
    {
        std::vector<Chosen> out;
        for (const GRVCleanItemResult &item : result.items) {
            if (item.action == Action::CacheFile || !item.photo || item.outcome == Outcome::Untouched)
                continue;
            Chosen c{item.action, before.uuidByKey.value(item.photo->asset()), item.photo->originalFilePath(), {}, {}};
            if (c.file.isEmpty() || c.file == GRVPhotoEntity::emptyText())
                c.file = item.path;
            out.push_back(c);
        }
        return out;
    }
    // The digest of each edited photo's rendering, by the photo's key: what a kept edit ends with.
    QHash<qint64, QByteArray> renderings() const
    {
        QHash<qint64, QByteArray> out;
        for (const auto &p : edited_->photoItems())
            out.insert(p->asset(), digestOf(media() + QLatin1Char('/') + p->editerFilePath()));
        return out;
    }

    // The device leaves and comes again; the pool loads it as the program does (its repair on
    // connect runs). Whether it loaded.
    bool reconnect()
    {
        dev_->controls().clearFaults();
        dev_->detach();
        if (pool_) {
            pool_->stopListen();
            (void)pool_->waitUntilIdle(30000);
            pool_.reset();
        }
        watcher_ = std::make_unique<MobileDeviceAccess>(poolCenter_);
        pool_ = std::make_unique<GRVIpodPool>(*watcher_, poolCenter_, host_.filePath("support"));
        pool_->setFileWork(&GRVPhotoClean::finishFileWork);
        std::atomic<int> loads{0};
        const NotificationCenter::Token counting =
            poolCenter_.addObserver(QStringLiteral("ipod_load_complete"), [&loads](const Notification &) { ++loads; });
        pool_->startListen();
        dev_->attach();
        const bool loaded = QTest::qWaitFor([&] { return loads > 0; }, 30000);
        poolCenter_.removeObserver(counting);
        return loaded;
    }

private:
    chaos::ChaosDeviceLimits limits_;
    QTemporaryDir host_;
    devicesim::SimulatorTestBed bed_;
    std::unique_ptr<AtcServiceHost> photoService_;
    devicesim::SimulatedDevice *dev_ = nullptr;
    std::shared_ptr<AMDevice> amDevice_;
    QString serial_;
    std::unique_ptr<GRVAMFileSystem> fileSystem_;
    std::shared_ptr<GRVJunkDeviceFiles> files_;
    std::unique_ptr<chaos::Phone> phone_;
    GRVScanControlPtr control_ = GRVScanControl::create();
    NotificationCenter center_, poolCenter_;
    std::unique_ptr<GRVEditerPhotoScan> edited_;
    std::unique_ptr<GRVPhotoTrashScan> trash_;
    GRVPhotoEntityPtr whole_, kept_;
    std::unique_ptr<MobileDeviceAccess> watcher_;
    std::unique_ptr<GRVIpodPool> pool_;
    bool ready_ = false;
    QString error_;
};

// The clean's word on a chosen photo.
const GRVCleanItemResult *itemOf(const GRVCleanResult &result, const chaos::LibraryView &before, const QString &uuid)
{
    for (const GRVCleanItemResult &item : result.items)
        if (item.photo && before.uuidByKey.value(item.photo->asset()) == uuid)
            return &item;
    return nullptr;
}

// Where a chosen photo stands on the device: as before, as chosen, or neither.
enum class Stands { AsBefore, AsChosen, Between };

Stands standing(const Chosen &c, const chaos::LibraryView &now, const QString &media)
{
    const bool row = now.photos.contains(c.uuid);
    const QByteArray file = digestOf(media + QLatin1Char('/') + c.file);
    if (c.action == Action::KeepEdited) {
        // The edit is in the library while its row says so; the photo's file is the original, or
        // the rendering once the edit went.
        const bool edited = now.photos.value(c.uuid).row.section(u'|', 6, 6) == QLatin1String("1");
        if (edited && file == c.original)
            return Stands::AsBefore;
        if (!edited && file == c.rendering)
            return Stands::AsChosen;
        return Stands::Between;
    }
    if (row && file == c.original)
        return Stands::AsBefore;
    if (!row && file.isEmpty())
        return Stands::AsChosen;
    return Stands::Between;
}

struct Verdict
{
    QString schedule, fired, told, broken;
};

Verdict runClean(quint64 seed, const std::vector<chaos::Move> &written = {})
{
    Verdict v;
    CleanStage stage;
    if (!stage.ready()) {
        v.broken = QStringLiteral("the stage could not be set up: ") + stage.error();
        return v;
    }
    chaos::Schedule schedule = written.empty() ? chaos::Schedule(seed, cleanAims(), stage.phone(), stage.device().controls())
                                               : chaos::Schedule(written, stage.phone(), stage.device().controls());
    v.schedule = schedule.describe();
    const chaos::LibraryView before = chaos::LibraryView::of(stage.media(), true);
    const QHash<qint64, QByteArray> renderings = stage.renderings();

    stage.device().controls().setRequestFates(schedule.fates());
    const GRVCleanResultPtr result = stage.clean();
    schedule.stop();
    stage.device().controls().setRequestFates(nullptr);
    stage.phone().letLockGo();
    v.fired = schedule.fired();
    QThread::msleep(1600);   // a late answer still on its way lands first

    std::vector<Chosen> chosen = result ? stage.chosen(*result, before) : std::vector<Chosen>{};
    QSet<QString> chosenIds;
    for (Chosen &c : chosen) {
        c.original = before.photos.value(c.uuid).file;
        if (c.action == Action::KeepEdited)
            c.rendering = renderings.value(before.uuidByKey.key(c.uuid));
        chosenIds.insert(c.uuid);
    }
    QStringList told;
    if (result) {
        told << QStringLiteral("success %1, waiting %2, error %3").arg(result->success).arg(result->waitingItems).arg(result->error);
        for (const GRVCleanItemResult &item : result->items)
            if (item.photo)
                told << QStringLiteral("%1 %2 %3").arg(item.photo->asset()).arg(int(item.outcome)).arg(item.reason);
    }
    v.told = told.join(QStringLiteral("; "));

    const auto judge = [&](const chaos::LibraryView &view, bool settled, const QString &when) -> QString {
        if (!view.error.isEmpty())
            return when + QStringLiteral("the library could not be read: ") + view.error;
        if (view.integrity != QLatin1String("ok"))
            return when + QStringLiteral("integrity_check: ") + view.integrity;
        const QSet<QString> phoneChanged = stage.phone().changed();
        for (auto it = before.photos.cbegin(); it != before.photos.cend(); ++it) {
            if (chosenIds.contains(it.key()) || phoneChanged.contains(it.key()))
                continue;
            if (!view.photos.contains(it.key()))
                return when + QStringLiteral("a photo nobody chose is gone: ") + it.key() + u' ' + it->row;
            if (view.photos.value(it.key()) != *it)
                return when + QStringLiteral("a photo nobody chose changed: %1 %2 -> %3").arg(it.key(), it->row,
                                                                                               view.photos.value(it.key()).row);
        }
        for (const QString &uuid : phoneChanged)
            if (!view.photos.contains(uuid))
                return when + QStringLiteral("a photo the phone added or changed is gone: ") + uuid;
        for (const Chosen &c : chosen) {
            const Stands s = standing(c, view, stage.media());
            // Work the clean named as waiting for the next connect may stand between its two
            // states until then; nothing else may, and nothing at all once the next connect ran.
            const GRVCleanItemResult *item = result ? itemOf(*result, before, c.uuid) : nullptr;
            const bool waits = !settled && item && item->outcome != Outcome::Cleaned &&
                (item->reason.contains(QStringLiteral("next connect")) || result->interrupted);
            // A removal the device refused leaves the photo's file, named to the user.
            const bool fileKeptAndTold = item && !view.photos.contains(c.uuid) &&
                item->reason.startsWith(QStringLiteral("the device kept ") + c.file);
            if (s == Stands::Between && !waits && !fileKeptAndTold)
                return when + QStringLiteral("a chosen photo is between two states: %1 (%2, action %3, row %4, file %5, was %6, "
                                             "rendering %7)")
                                  .arg(c.uuid, c.file)
                                  .arg(int(c.action))
                                  .arg(view.photos.value(c.uuid).row, QString::fromLatin1(digestOf(stage.media() + u'/' + c.file)),
                                       QString::fromLatin1(c.original), QString::fromLatin1(c.rendering));
            if (settled || !item)
                continue;
            // What the clean told: Cleaned is done; anything else is not done, waits, or names
            // the file the device kept of a photo that went.
            if (item->outcome == Outcome::Cleaned && s != Stands::AsChosen)
                return when + QStringLiteral("told cleaned, but not so on the device: %1").arg(c.file);
            const bool toldPartly = item->reason.startsWith(QStringLiteral("the device kept"));
            if (item->outcome != Outcome::Cleaned && s == Stands::AsChosen && !waits && !toldPartly)
                return when + QStringLiteral("told not cleaned, but cleaned on the device: %1 (%2)").arg(c.file, item->reason);
        }
        return {};
    };
    v.broken = judge(chaos::LibraryView::of(stage.media(), true), false, QStringLiteral("after the clean: "));
    if (!v.broken.isEmpty())
        return v;
    // The faults off: the next connect finishes what waits; the device is whole and settled.
    if (!stage.reconnect())
        return {v.schedule, v.fired, v.told, QStringLiteral("the device did not load again with the faults off")};
    v.broken = judge(chaos::LibraryView::of(stage.media(), true), true, QStringLiteral("after the next connect: "));
    if (!v.broken.isEmpty())
        return v;
    const QStringList ours = chaos::namesOfOurs(stage.media());
    if (!ours.isEmpty())
        v.broken = QStringLiteral("names of ours stay on the device: ") + ours.join(u' ');
    return v;
}

std::string report(quint64 seed, const Verdict &v)
{
    return QStringLiteral("flow clean, seed %1\n%2\nfired:\n%3\ntold: %4\nbroken: %5")
        .arg(seed)
        .arg(v.schedule, v.fired, v.told, v.broken)
        .toStdString();
}

struct CleanCase
{
    const char *name;
    quint64 seed;
    std::vector<chaos::Move> written;
};

void PrintTo(const CleanCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChaosClean : public ::testing::TestWithParam<CleanCase>
{ };

TEST_P(ChaosClean, NoPhotoIsLeftBetweenTwoStatesAndTheWordsAreTrue)
{
    const CleanCase &c = GetParam();
    const Verdict v = runClean(c.seed, c.written);
    EXPECT_TRUE(v.broken.isEmpty()) << report(c.seed, v);
    if (qEnvironmentVariableIsSet("CORVO_CHAOS_VERBOSE"))
        std::cout << report(c.seed, v) << std::endl;
}

// The device refuses a request of the clean (permission denied, or busy) at its n-th of a kind.
std::vector<chaos::Move> refusing(const char *pattern, int nth, quint64 status)
{
    chaos::Move m;
    m.pattern = QLatin1String(pattern);
    m.nth = nth;
    m.fate = {devicesim::RequestFate::Kind::Refuse, {}, status};
    return {m};
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, ChaosClean,
    ::testing::Values(CleanCase{"clean_1", 1, {}}, CleanCase{"clean_2", 2, {}},
                      // The rename of a kept edited version over its original, refused after the commit.
                      CleanCase{"clean_TheKeptEditsRenameRefused", 0, refusing("RENAME DCIM/", 1, AFC_E_PERM_DENIED)},
                      CleanCase{"clean_TheKeptEditsRenameBusy", 0, refusing("RENAME DCIM/", 1, AFC_E_OP_WOULD_BLOCK)}),
                         [](const ::testing::TestParamInfo<CleanCase> &info) { return std::string(info.param.name); });

// `./dev chaos`: new seeds until the time is up; every failing seed is printed with its schedule.
TEST(ChaosCleanExplore, DISABLED_DrawSchedulesUntilTheTimeIsUp)
{
    chaos::explore({QStringLiteral("clean")}, [](const QString &, quint64 seed) {
        const Verdict v = runClean(seed);
        return v.broken.isEmpty() ? std::string() : report(seed, v);
    });
}

} // namespace
