#include "PhotoCleanFixture.h"

#include "AFCLanes.h"
#include "DeviceNotifications.h"
#include "GRVEditerPhotoScan.h"
#include "GRVPhotoTrashScan.h"
#include "GRVScanType.h"

#include <QImage>
#include <QMap>
#include <QRegularExpression>

using namespace GRVCleanerNotifications;
using junklib::Library;
using Outcome = GRVCleanItemResult::Outcome;

class PhotoCleanByVersion : public PhotoClean, public ::testing::WithParamInterface<const char *> {};

// The notifications without the progress of the steps before the file step.
std::vector<Notification> fileStepNotifications(const std::vector<Notification> &all)
{
    std::vector<Notification> out;
    for (const Notification &n : all) {
        const QString step = n.userInfo.value(kCleanStep).toString();
        if (n.name != kProgressClean || step.isEmpty() || step == QLatin1String("files"))
            out.push_back(n);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Versions, PhotoCleanByVersion, ::testing::Values("6.1.3", "7.1.2", "8.1", "8.3", "9.3"));

TEST_P(PhotoCleanByVersion, KeepsTheChosenVersionsAndRemovesTheTrash)
{
    scan(GetParam());
    const bool eight = library->eight();
    // Photo 1 keeps its original (the edit goes); photo 12 keeps its edited version; photo 2
    // (a lesser rendering) is untouched by default.
    editedPhoto(1)->setOriCheckState(0);
    editedPhoto(1)->setEditCheckState(1);
    const QByteArray original1 = junklib::readFile(library->path(Library::photo(1)));
    const QByteArray rendering12 = junklib::readFile(library->path(library->rendering(12)));
    const auto before = deviceFiles();
    const qsizetype scanNotifications = recorder.all().size();

    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->success) << result->error.toStdString();
    const auto after = deviceFiles();

    // Keep-edited: the rendering is the photo now, its size and dimensions are the original's.
    EXPECT_EQ(after.value(Library::photo(12)), rendering12);
    EXPECT_EQ(rows("SELECT ZORIGINALFILESIZE FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK = 112"), rendering12.size());
    EXPECT_EQ(rows("SELECT ZORIGINALWIDTH FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK = 112"), 40);
    EXPECT_EQ(rows("SELECT ZORIGINALHEIGHT FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK = 112"), 30);
    EXPECT_FALSE(after.contains(library->rendering(12)));
    // Keep-original: the photo stays as it was, the edit goes.
    EXPECT_EQ(after.value(Library::photo(1)), original1);
    EXPECT_FALSE(after.contains(library->rendering(1)));
    EXPECT_EQ(rows("SELECT ZORIGINALFILESIZE FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK = 101"), original1.size());
    if (eight) {
        EXPECT_EQ(rows("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES IN (101, 112)"), 0);
        EXPECT_EQ(rows("SELECT count(*) FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK IN (101, 112) AND "
                       "(ZUNMANAGEDADJUSTMENT IS NOT NULL OR ZEDITORBUNDLEID IS NOT NULL)"),
                  0);
        EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK IN (1, 12) AND ZHASADJUSTMENTS IS NOT NULL"), 0);
        EXPECT_FALSE(after.contains("PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments/Adjustments.plist"));
        EXPECT_EQ(rows("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES = 102"), 1);
    } else {
        EXPECT_EQ(rows("SELECT count(*) FROM ZADJUSTMENT WHERE ZASSET IN (1, 12)"), 0);
        EXPECT_EQ(rows("SELECT count(*) FROM ZADJUSTMENT WHERE ZASSET = 2"), 1);
    }
    if (library->v().major >= 7) {
        EXPECT_EQ(rows("SELECT count(*) FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK IN (101, 112) AND ZEDITORBUNDLEID IS NOT NULL"), 0);
        // The original's thumbnails are rebuilt from it, 256 pixels on the longer side; other files stay.
        const QString thumbs = "PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/";
        for (const char *name : {"5003.JPG", "5005.jpg", "5011.JPG"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(QImage::fromData(after.value(thumbs + name)).size(), QSize(256, 192));
        }
        EXPECT_EQ(after.value(thumbs + "meta.dat"), before.value(thumbs + "meta.dat"));
    }
    EXPECT_TRUE(after.contains(library->rendering(2)));

    // Trash (iOS 8+): rows, album links and files go; the synced photo and the plain one stay.
    if (eight) {
        EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK IN (4, 5, 7)"), 0);
        EXPECT_EQ(rows("SELECT count(*) FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK IN (104, 105, 107)"), 0);
        EXPECT_EQ(rows("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES = 107"), 0);
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 4").arg(library->v().joinTable, library->v().assetColumn)), 0);
        for (int n : {4, 5, 7})
            EXPECT_FALSE(after.contains(Library::photo(n))) << n;
        EXPECT_FALSE(after.contains("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0004.JPG/5003.JPG"));
    }
    EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK IN (1, 2, 3, 6, 8, 9, 10, 11, 12)"), 9);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IN (11, 12)").arg(library->v().joinTable, library->v().assetColumn)), 2);
    for (int n : {2, 3, 6, 8, 9, 10, 11})
        EXPECT_EQ(after.value(Library::photo(n)), before.value(Library::photo(n))) << n;

    // The device keeps one self-contained database and none of the clean's temporary names: beside
    // it at most what a reader of the library leaves (an empty log and an index), never the old log.
    EXPECT_EQ(after.value("PhotoData/Photos.sqlite-wal"), QByteArray());
    EXPECT_EQ(leftovers(), QStringList());
    SqliteDatabase db;
    ASSERT_TRUE(db.open(library->db(), SqliteDatabase::Mode::ReadOnly));
    SqliteStatement *check = db.prepare("PRAGMA quick_check");
    ASSERT_TRUE(check && check->step());
    EXPECT_EQ(check->text("quick_check"), QString("ok"));
    check->reset();

    // The pristine database is kept on the host.
    ASSERT_FALSE(result->backupFolder.isEmpty());
    EXPECT_TRUE(result->backupFolder.startsWith(device.backupRoot + "/" + serial + "/"));
    EXPECT_EQ(junklib::readFile(result->backupFolder + "/Photos.sqlite"), before.value("PhotoData/Photos.sqlite"));
    EXPECT_EQ(junklib::readFile(result->backupFolder + "/Photos.sqlite-wal"), before.value("PhotoData/Photos.sqlite-wal"));

    // Notifications: edited, then trashed; the sizes are what was freed. (The progress of the
    // steps before the file step has a test of its own.)
    const std::vector<Notification> all = recorder.all();
    QStringList names;
    for (const Notification &n : fileStepNotifications({all.begin() + scanNotifications, all.end()}))
        names << n.name;
    QStringList expected{kStartClean, kProgressClean, kProgressClean, kProgressClean, kCompleteClean, kStartClean};
    for (int i = 0; i < (eight ? 3 : 0); ++i)
        expected << kProgressClean;
    expected << kCompleteClean;
    EXPECT_EQ(names, expected);
    const auto completes = recorder.named(kCompleteClean);
    ASSERT_EQ(completes.size(), 2u);
    EXPECT_EQ(completes[0].userInfo.value(kCleanType).toInt(), GRVScanTypeEditerPhoto);
    EXPECT_EQ(completes[1].userInfo.value(kCleanType).toInt(), GRVScanTypePhotoTrash);
    EXPECT_TRUE(completes[1].userInfo.value(kCleanSuccess).toBool());
    EXPECT_EQ(completes[1].userInfo.value(kCleanFreed).toLongLong(), result->bytesFreed);
    EXPECT_EQ(completes[1].userInfo.value(kCleanResult).value<GRVCleanResultPtr>(), result);
    qint64 freed = 0;
    for (const auto &i : result->items)
        freed += i.bytesFreed;
    EXPECT_EQ(result->bytesFreed, freed);
    EXPECT_GT(freed, 0);
    EXPECT_EQ(result->count(Outcome::Untouched), 1);   // photo 2
    EXPECT_EQ(result->count(Outcome::Cleaned), eight ? 5 : 2);
}

// The kept edited version is staged beside its original as a second name of its rendering: the
// rendering's bytes cross the link once (its decode check), and none for the staged name. A
// device that makes no hard links gets the staged copy instead.
struct Staging {
    const char *name;
    bool hardLinks;
};

void PrintTo(const Staging &s, std::ostream *os)
{
    *os << s.name;
}

class PhotoCleanStaging : public PhotoClean, public ::testing::WithParamInterface<Staging> {};

TEST_P(PhotoCleanStaging, StagesTheKeptVersionWithoutItsBytesWhereTheDeviceLinks)
{
    scan("9.3");
    for (const auto &p : edited->photoItems()) {
        p->setOriCheckState(p->asset() == 12 ? 1 : 0);
        p->setEditCheckState(0);
    }
    const QString rendering = library->rendering(12);
    const QByteArray rendered = junklib::readFile(library->path(rendering));
    dev->controls().setHardLinksUnsupported(!GetParam().hardLinks);

    GRVCleanResultPtr result;
    const QStringList log = requestsNaming(QStringLiteral("IMG_0012"), [&] { result = clean(); });
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->success) << result->error.toStdString();
    const auto after = deviceFiles();
    EXPECT_EQ(after.value(Library::photo(12)), rendered);
    EXPECT_FALSE(after.contains(rendering));
    EXPECT_EQ(leftovers(), QStringList());

    // The staged name, and the temporary name a copy to it goes through.
    const QString staged = QStringLiteral("IMG_0012.JPG.corvo-staged");
    QStringList stagedBytes;
    qint64 renderingRead = 0;
    for (const QString &line : log) {
        const bool read = line.contains(QLatin1String(" READ "));
        if ((read || line.contains(QLatin1String(" WRITE "))) && line.contains(staged))
            stagedBytes << line;
        if (read && line.contains(rendering))
            renderingRead += line.section(QLatin1String("-> "), -1).toLongLong();
    }
    // Read once for its decode check; the copy of a device without links reads it again.
    EXPECT_EQ(renderingRead, rendered.size() * (GetParam().hardLinks ? 1 : 2)) << log.join(u'\n').toStdString();
    if (GetParam().hardLinks) {
        EXPECT_EQ(stagedBytes, QStringList());
        EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral(" MAKE_LINK 1 .*corvo-staged.* -> 0$"))).size(), 1)
            << log.join(u'\n').toStdString();
    } else {
        EXPECT_FALSE(stagedBytes.filter(QLatin1String("WRITE ")).isEmpty()) << "the refused link is copied instead";
    }
}

INSTANTIATE_TEST_SUITE_P(Device, PhotoCleanStaging,
                         ::testing::Values(Staging{"ByHardLink", true}, Staging{"ByCopyWhereTheDeviceMakesNoLinks", false}),
                         [](const ::testing::TestParamInfo<Staging> &info) { return std::string(info.param.name); });

TEST_F(PhotoClean, RemovesAWholeEditedPhotoOnlyWhenConfirmed)
{
    for (const char *version : {"7.1.2", "9.3"}) {
        SCOPED_TRACE(version);
        scan(version);
        for (const auto &p : trash->photoItems())
            p->setCheckState(0);
        const GRVPhotoEntityPtr whole = editedPhoto(12);
        whole->setOriCheckState(1);
        whole->setEditCheckState(1);
        editedPhoto(1)->setOriCheckState(0);   // leave the others alone
        const auto before = deviceFiles();

        GRVCleanResultPtr result = clean();
        ASSERT_TRUE(result->success);
        EXPECT_EQ(result->count(Outcome::Refused), 1);
        expectSameFiles(deviceFiles(), before);   // nothing asked that may be done: the device is not written

        result = clean({whole});
        ASSERT_TRUE(result->success) << result->error.toStdString();
        EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK = 12"), 0);
        EXPECT_EQ(rows("SELECT count(*) FROM ZADDITIONALASSETATTRIBUTES WHERE Z_PK = 112"), 0);
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 12").arg(library->v().joinTable, library->v().assetColumn)), 0);
        EXPECT_EQ(rows(library->eight() ? "SELECT count(*) FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES = 112"
                                        : "SELECT count(*) FROM ZADJUSTMENT WHERE ZASSET = 12"),
                  0);
        const auto after = deviceFiles();
        EXPECT_FALSE(after.contains(Library::photo(12)));
        EXPECT_FALSE(after.contains(library->rendering(12)));
        EXPECT_EQ(result->bytesFreed, before.value(Library::photo(12)).size() + before.value(library->rendering(12)).size());
        for (int n : {1, 2, 3, 4, 11})
            EXPECT_EQ(after.value(Library::photo(n)), before.value(Library::photo(n))) << n;
        EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET"), 11);
    }
}

// Each clean keeps a backup of the database; of a device's older ones the newest few stay, and a
// backup of a clean that did not finish (its record beside it, no mark) or beside which files
// left on the device were kept is never removed. A backup of a version that kept neither mark
// nor record counts as finished.
TEST_F(PhotoClean, OldBackupsOfFinishedCleansGo)
{
    scan("9.3");
    const QDir root(device.backupRoot + "/" + serial);
    const auto earlier = [&](const QString &name, bool finished, bool leftovers) {
        ASSERT_TRUE(root.mkpath(name + (leftovers ? "/left-on-device" : "")));
        QFile(root.filePath(name + "/Photos.sqlite")).open(QIODevice::WriteOnly);
        if (finished)
            QFile(root.filePath(name + "/finished")).open(QIODevice::WriteOnly);
        else if (name.startsWith(QLatin1String("2020")))
            QFile(root.filePath(name + "/Photos.sqlite.corvo-record")).open(QIODevice::WriteOnly);
    };
    earlier("20191231-000000-000", false, false);   // an earlier version's, neither mark nor record: goes
    earlier("20200101-000000-000", true, false);    // old, finished: goes
    earlier("20200102-000000-000", false, false);   // old, never finished: stays
    earlier("20200103-000000-000", true, true);     // old, with files left on the device: stays
    earlier("20200104-000000-000", true, false);    // old, finished: goes
    for (const char *recent : {"20210101-000000-000", "20210102-000000-000", "20210103-000000-000", "20210104-000000-000"})
        earlier(recent, true, false);

    GRVPhotoList checked = trash->photoItems();
    const GRVCleanResultPtr result = edited->cleanPhoto(checked, {}, false, true);
    ASSERT_TRUE(result->success) << result->error.toStdString();
    const QString own = QFileInfo(result->backupFolder).fileName();
    EXPECT_EQ(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"20200102-000000-000", "20200103-000000-000", "20210101-000000-000", "20210102-000000-000",
                           "20210103-000000-000", "20210104-000000-000", own}));
    EXPECT_TRUE(QFileInfo::exists(result->backupFolder + "/finished"));
    EXPECT_TRUE(QFileInfo::exists(result->backupFolder + "/Photos.sqlite.corvo-record"));
}

TEST_F(PhotoClean, OnlyTrashAskedPostsOneKindAndLeavesTheEditsAlone)
{
    scan("9.3");
    const qsizetype scanNotifications = recorder.all().size();
    GRVPhotoList checked = trash->photoItems();
    checked.pop_back();   // the user unchecked photo 7
    checked.push_back(checked.front());   // and a page listed photo 4 twice
    const GRVCleanResultPtr result = edited->cleanPhoto(checked, {}, false, true);
    ASSERT_TRUE(result->success) << result->error.toStdString();
    const std::vector<Notification> all = recorder.all();
    QStringList names;
    for (const Notification &n : fileStepNotifications({all.begin() + scanNotifications, all.end()}))
        names << n.name;
    EXPECT_EQ(names, QStringList({kStartClean, kProgressClean, kProgressClean, kProgressClean, kCompleteClean}));
    EXPECT_EQ(result->count(Outcome::Dropped), 1);
    for (const auto &n : recorder.named(kStartClean))
        EXPECT_EQ(n.userInfo.value(kCleanType).toInt(), GRVScanTypePhotoTrash);
    EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK IN (4, 5)"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK = 7"), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT"), 6);
    EXPECT_TRUE(QFile::exists(library->path(Library::photo(7))));
}

TEST_F(PhotoClean, DeletesInBatchesOfAHundred)
{
    scan("9.3");
    // 250 trashed photos more, without files: three batches of the removal statements.
    library->exec("INSERT INTO ZGENERICASSET (Z_PK, ZADDITIONALATTRIBUTES, ZKIND, ZSAVEDASSETTYPE, ZDIRECTORY, ZFILENAME, "
                  "ZTRASHEDSTATE) WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 1249) "
                  "SELECT i, i + 10000, 0, 0, 'DCIM/102APPLE', 'IMG_' || i || '.JPG', 1 FROM n");
    library->exec("INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, ZASSET, ZORIGINALFILESIZE) WITH RECURSIVE n(i) AS "
                  "(SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 1249) SELECT i + 10000, i, 10 FROM n");
    GRVPhotoTrashScan again(device, control, &center);
    again.startScanWithPathArray();
    ASSERT_EQ(again.photoItems().size(), 253u);
    int statements = 0;
    GRVPhotoCleanOptions options;
    options.onWorkingCopyOpened = [&statements](sqlite3 *db) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, [](unsigned, void *ctx, void *p, void *) {
            const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(p)));
            if (sql.startsWith("DELETE FROM ZGENERICASSET"))
                ++*static_cast<int *>(ctx);
            return 0;
        }, &statements);
    };
    edited->setCleanOptions(options);
    const GRVCleanResultPtr result = edited->cleanPhoto(again.photoItems(), {}, false, true);
    ASSERT_TRUE(result->success) << result->error.toStdString();
    EXPECT_EQ(statements, 3);
    EXPECT_EQ(rows("SELECT count(*) FROM ZGENERICASSET WHERE ZTRASHEDSTATE = 1 AND ZSAVEDASSETTYPE != 256"), 0);
    EXPECT_EQ(fileStepNotifications(recorder.named(kProgressClean)).size(), 253u);
}

// The database statements of the clean find each photo's rows by their keys: a table is walked
// only by a statement made for a whole batch of photos, never once per photo, so a library
// without indexes on its relationship columns cleans as fast as one with them.
TEST_P(PhotoCleanByVersion, TheTransactionWalksNoTableOncePerPhoto)
{
    scan(GetParam());
    // Photo 1 keeps its original, photo 12 its edited version.
    editedPhoto(1)->setOriCheckState(0);
    editedPhoto(1)->setEditCheckState(1);
    struct Seen {
        bool inTransaction = false;
        QStringList walking;   // statements that stepped through a whole table
    } seen;
    GRVPhotoCleanOptions options;
    options.onStep = [&seen](const QString &step) { seen.inTransaction = step == QLatin1String("transaction"); };
    options.onWorkingCopyOpened = [&seen](sqlite3 *db) {
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, [](unsigned, void *ctx, void *p, void *) {
            auto &s = *static_cast<Seen *>(ctx);
            auto *statement = static_cast<sqlite3_stmt *>(p);
            const int walked = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
            const QString sql = QString::fromUtf8(sqlite3_sql(statement));
            if (s.inTransaction && walked > 0 && !sql.contains(QLatin1String(" IN (")) && !sql.contains(QLatin1String("sqlite_master")))
                s.walking << sql;
            return 0;
        }, &seen);
    };
    edited->setCleanOptions(options);
    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result->success) << result->error.toStdString();
    EXPECT_GT(result->count(Outcome::Cleaned), 0);
    EXPECT_TRUE(seen.walking.isEmpty()) << seen.walking.join(QLatin1Char('\n')).toStdString();
}

// The file step checks the files of its photos a batch at a time, not photo by photo: each
// batch of questions is one round trip of the link, whatever number of paths it holds.
TEST_P(PhotoCleanByVersion, TheFileStepChecksItsPhotosInBatches)
{
    scan(GetParam());
    // Photos 1 and 12 keep their edited version, photo 2 its original.
    editedPhoto(2)->setOriCheckState(0);
    editedPhoto(2)->setEditCheckState(1);
    int batchesBefore = -1;
    GRVPhotoCleanOptions options;
    options.onStep = [&](const QString &step) {
        if (step == QLatin1String("files"))
            batchesBefore = faulty->infoBatches();
    };
    edited->setCleanOptions(options);
    const GRVCleanResultPtr result = clean();
    ASSERT_TRUE(result->success) << result->error.toStdString();
    ASSERT_GE(batchesBefore, 0);
    EXPECT_GE(result->count(Outcome::Cleaned), 3);
    // One batch for the edited photos, one for the trashed ones.
    EXPECT_LE(faulty->infoBatches() - batchesBefore, 2);
}

// While it chooses, the clean asks the device about each path once, over one set of
// file-service connections: the checks of the photos it cleans and the walk of every row of the
// library share their answers and their connections.
TEST_P(PhotoCleanByVersion, ChoosingAsksAboutEachPathOnceOverOneSetOfConnections)
{
    scan(GetParam());
    std::mutex mutex;
    bool choosing = false;
    QStringList lines;
    sim().requestLog().setSink([&](const QString &line) {
        std::lock_guard lock(mutex);
        if (choosing)
            lines << line;
    });
    GRVPhotoCleanOptions options;
    options.onStep = [&](const QString &step) {
        std::lock_guard lock(mutex);
        choosing = step == QLatin1String("validate");
    };
    edited->setCleanOptions(options);
    sim().requestLog().setEnabled(true);
    const GRVCleanResultPtr result = clean();
    sim().requestLog().setEnabled(false);
    sim().requestLog().setSink({});
    ASSERT_TRUE(result->success) << result->error.toStdString();
    EXPECT_GT(result->count(Outcome::Cleaned), 0);

    std::lock_guard lock(mutex);
    QMap<QString, int> asked;
    int connections = 0;
    for (const QString &line : std::as_const(lines)) {
        if (line.contains(QLatin1String("StartService com.apple.afc")))
            ++connections;
        if (line.contains(QLatin1String(" FILE_INFO ")))
            ++asked[line.section(QLatin1String(" FILE_INFO "), 1)];
    }
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_LE(connections, AFCLanes::kWidth - 1);
    // Whether the device still answers is asked of its photo folder, apart from the checks.
    asked.remove(QStringLiteral("PhotoData"));
    for (auto it = asked.begin(); it != asked.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

// A clean shows its progress through each of its steps: choosing what goes, staging the edited
// versions that stay, the database transaction and the file work; each kind's ring only moves forward and ends full.
TEST_F(PhotoClean, ProgressMovesThroughEveryStepOfTheClean)
{
    scan("9.3");
    editedPhoto(1)->setOriCheckState(0);
    editedPhoto(1)->setEditCheckState(1);
    QString step;
    struct Progress {
        QString step;
        int type;
        double rate;
    };
    std::vector<Progress> progress;
    const auto token = center.addObserver(kProgressClean, [&](const Notification &n) {
        progress.push_back({step, n.userInfo.value(kCleanType).toInt(), n.userInfo.value(kCleanRate).toDouble()});
    });
    GRVPhotoCleanOptions options;
    options.onStep = [&step](const QString &s) { step = s; };
    edited->setCleanOptions(options);
    const GRVCleanResultPtr result = clean();
    center.removeObserver(token);
    ASSERT_TRUE(result->success) << result->error.toStdString();

    QSet<QString> stepsWithProgress;
    std::map<int, double> lastRate;
    for (const Progress &p : progress) {
        if (p.type == GRVScanTypeEditerPhoto)
            stepsWithProgress.insert(p.step);
        EXPECT_GE(p.rate, lastRate[p.type]) << p.step.toStdString() << " type " << p.type;
        lastRate[p.type] = p.rate;
    }
    for (const char *s : {"validate", "stage", "transaction", "files"})
        EXPECT_TRUE(stepsWithProgress.contains(QLatin1String(s))) << "no progress during " << s;
    EXPECT_DOUBLE_EQ(lastRate[GRVScanTypeEditerPhoto], 1.0);
    EXPECT_DOUBLE_EQ(lastRate[GRVScanTypePhotoTrash], 1.0);
}
