// A clean cut off by an unplug at each step of its change of the device, then the device
// connected again through the device pool: the library is one whole state, the old one or the
// cleaned one, and nothing of the clean is left on the device.
#include "JunkDeviceFixture.h"

#include "GRVEditerPhotoScan.h"
#include "GRVInformation.h"
#include "GRVIpodPool.h"
#include "GRVPhotoTrashScan.h"
#include "GRVScanType.h"
#include "MobileDeviceAccess.h"
#include "SqliteDatabase.h"

#include <PhotoLibraryGenerator.h>

#include <QTest>

namespace {

constexpr int kWaitMs = 30000;

// Where the device goes: right after the named operation on the path. "{staged}" stands for
// the rendering staged beside the photo that keeps its edited version.
struct Cut {
    const char *name;
    const char *operation;
    const char *path;
    bool cleaned;              // the cleaned library is expected after the next connect, else the old one
    bool uploadBreaks = false; // the upload itself breaks off midway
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
        photolibgen::PhotoLibraryOptions o;
        o.mediaDir = media();
        o.iosVersion = "9.3";
        o.assets = 60;
        o.seed = 31;
        o.useFfmpeg = false;
        o.junk = true;
        QString error;
        manifest = photolibgen::PhotoLibraryGenerator::generate(o, &error);
        ASSERT_TRUE(manifest) << error.toStdString();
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
    // it built, once loaded.
    std::shared_ptr<GRVIPod> reconnect()
    {
        dev->controls().clearFaults();
        dev->detach();
        watcher = std::make_unique<MobileDeviceAccess>(poolCenter);
        pool = std::make_unique<GRVIpodPool>(*watcher, poolCenter, host.filePath("support"));
        int loads = 0;
        poolCenter.addObserver(QStringLiteral("ipod_load_complete"), [&loads](const Notification &) { ++loads; });
        pool->startListen();
        dev->attach();
        if (!QTest::qWaitFor([&] { return loads > 0; }, kWaitMs))
            return nullptr;
        const auto all = pool->getAllConnectedIPod();
        return all.isEmpty() ? nullptr : all.front();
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
    QString integrity() const
    {
        SqliteDatabase db;
        if (!db.open(QDir(media()).filePath("PhotoData/Photos.sqlite"), SqliteDatabase::Mode::ReadOnly))
            return db.lastError();
        SqliteStatement *s = db.prepare(QStringLiteral("PRAGMA integrity_check"));
        const QString answer = s && s->step() ? s->text(s->columnName(0)) : db.lastError();
        if (s)
            s->reset();
        return answer;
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
};

class InterruptedCleanAt : public InterruptedClean, public ::testing::WithParamInterface<Cut> {};

TEST_P(InterruptedCleanAt, TheNextConnectFinishesOrUndoesIt)
{
    const Cut &cut = GetParam();
    const QString staged = kept->originalFilePath() + QStringLiteral(".corvo-staged");
    faulty->unplugAfter(QLatin1String(cut.operation), QString::fromLatin1(cut.path).replace("{staged}", staged));
    if (cut.uploadBreaks) {
        GRVPhotoCleanOptions options;
        options.onStep = [this](const QString &step) {
            if (step == QLatin1String("upload"))
                dev->controls().failWriteAfter(3000);
        };
        edited->setCleanOptions(options);
    }
    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result);
    // What the page is told: the clean was cut, never that the library was left as it was.
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(result->interrupted);
    EXPECT_FALSE(result->libraryUnchanged);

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
    ::testing::Values(Cut{"WhileStaging", "copy", "{staged}", false},
                      Cut{"DuringTheUpload", "upload", "PhotoData/Photos.sqlite.corvo-new", false, true},
                      Cut{"AfterTheUpload", "upload", "PhotoData/Photos.sqlite.corvo-new", false},
                      Cut{"AfterTheLogWasMovedAside", "rename", "PhotoData/Photos.sqlite-wal", false},
                      Cut{"AfterTheIndexWasMovedAside", "rename", "PhotoData/Photos.sqlite-shm", false},
                      Cut{"AfterTheRenameIntoPlace", "rename", "PhotoData/Photos.sqlite.corvo-new", true},
                      Cut{"AfterTheRenderingWasPutInPlace", "rename", "{staged}", true},
                      Cut{"AfterTheOldLogWasRemoved", "unlink", "PhotoData/Photos.sqlite-wal.corvo-old", true}),
    [](const ::testing::TestParamInfo<Cut> &info) { return std::string(info.param.name); });

// The device's photo service wrote a log of its own while the clean had the old one aside:
// nothing is put back over it, every file stays as found, and the library is not read as if whole.
TEST_F(InterruptedClean, ALogTheDeviceWroteMeanwhileIsNeverOverwritten)
{
    faulty->unplugAfter(QStringLiteral("rename"), QStringLiteral("PhotoData/Photos.sqlite-wal"));
    ASSERT_TRUE(clean());
    ASSERT_FALSE(QFile::exists(QDir(media()).filePath("PhotoData/Photos.sqlite-wal")));
    QFile written(QDir(media()).filePath("PhotoData/Photos.sqlite-wal"));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(QByteArray(4096, '\0'));
    written.close();
    const auto before = deviceFiles();

    const std::shared_ptr<GRVIPod> again = reconnect();
    ASSERT_TRUE(again);
    expectSameFiles(deviceFiles(), before);
    GRVPhotoLoadResult loaded;
    load(again, &loaded);
    EXPECT_FALSE(loaded.ok());
    EXPECT_TRUE(loaded.message.contains(QLatin1String("interrupted clean"))) << loaded.message.toStdString();
}

} // namespace
