/*
 * Loads generated photo libraries through the same classes the pages use and compares the lists,
 * albums and counts with the manifest that the generator returns. The usual path is to generate a
 * library into the fixture's media folder, build a GRVInformation on a source that reports a
 * system version, load it, and then read its arrays and dictionaries. The reader works on a copy
 * in a session folder, so several tests deal with that copy: readers taking turns, stale log
 * files, and refreshes after the device's library changed. The remaining tests damage or inflate
 * the database and expect a definite status with empty lists, or check logging, date and size
 * limits and the demo library.
 */
#include "PhotoLibraryFixture.h"
#include "../support/TestGate.h"

#include "GRVAlbumSubType.h"
#include "GRVLogManager.h"
#include "GRVPhotoManager.h"
#include "GRVVirtualAlbumKey.h"

#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <mutex>
#include <thread>
#include <QTimeZone>
#include <sqlite3.h>

namespace {

// One library to generate. An unset cloudMaster is passed on unset, leaving that choice to the
// generator, while true and false ask for one form of the schema. With wal off the library is
// written without its write-ahead log files.
struct BranchCase
{
    const char *version;
    std::optional<bool> cloudMaster;
    bool wal;
    int assets = 180;   // below 50 some categories stay empty
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BranchCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BranchCase &c, std::ostream *os)
{
    *os << c.version;
}

// GoogleTest accepts only letters, digits and underscores here and needs every name to be unique.
// The suffixes keep cases of one version apart: 8.2 gives "v8_2_master" and, with 40 assets,
// "v8_2_nomaster_small".
std::string caseName(const testing::TestParamInfo<BranchCase> &info)
{
    std::string name = QString::fromLatin1(info.param.version).replace(u'.', u'_').toStdString();
    if (info.param.cloudMaster)
        name += *info.param.cloudMaster ? "_master" : "_nomaster";
    if (!info.param.wal)
        name += "_nowal";
    if (info.param.assets < 50)
        name += "_small";
    return "v" + name;
}

class LibraryLoad : public testing::TestWithParam<BranchCase>
{
protected:
    // GoogleTest makes a new fixture object for each test and parameter, so no case sees the
    // library or session copy of another.
    PhotoLibraryFixture fx;
};

void expectAlbum(const GRVPhotoEntity &got, const photolibgen::ExpectedAlbum &want, bool withCount = true)
{
    SCOPED_TRACE(want.title.toStdString());
    EXPECT_EQ(got.albumZpk(), want.key);
    EXPECT_EQ(got.albumType(), want.type);
    EXPECT_EQ(got.albumSubType(), want.subType);
    EXPECT_EQ(got.albumTitle(), want.title);
    if (withCount) {
        EXPECT_EQ(got.photoCounts(), want.photoCount);
    }
}

TEST_P(LibraryLoad, LoadsExactlyWhatTheGeneratorWrote)
{
    const QString version = QString::fromLatin1(GetParam().version);
    const auto manifest = fx.generate(version, 11, GetParam().assets, GetParam().wal, GetParam().cloudMaster);
    ASSERT_TRUE(manifest);

    // The same version goes to the generator and to the source, since it decides the schema
    // written and the queries used to read it.
    GRVInformation info(fx.source(version), fx.config);
    const GRVPhotoLoadResult result = info.loadphotoData();
    ASSERT_TRUE(result.ok()) << result.message.toStdString();

    // No device round trip per photo while loading: the questions about the library's three files,
    // their copies, and the second look at the database and its log that shows the copy held still.
    EXPECT_LE(fx.files->callCount(), 8);

    EXPECT_EQ(pathsOf(info.camerarollArray()), manifest->cameraRoll);
    EXPECT_EQ(pathsOf(info.photostreamArray()), manifest->photoStream);
    EXPECT_EQ(pathsOf(info.photolibraryArray()), manifest->photoLibrary);
    EXPECT_EQ(pathsOf(info.photovideoArray()), manifest->photoVideo);
    EXPECT_EQ(pathsOf(info.timelapseArray()), manifest->timeLapse);
    EXPECT_EQ(pathsOf(info.slowMoveArray()), manifest->slowMotion);
    EXPECT_EQ(pathsOf(info.panoramasArray()), manifest->panoramas);
    // Only this list is sorted before it is compared; the others have to match in order as well as
    // in content.
    QStringList live = pathsOf(info.livePhotoArray());
    live.sort();
    EXPECT_EQ(live, manifest->livePhotos);

    const auto myAlbums = info.myAlbumsArray();
    const auto albumsDic = info.albumsDic();
    ASSERT_TRUE(myAlbums && albumsDic);
    // Has to end the test on a mismatch, because the loop below uses the same index for both
    // lists. The share albums and bursts are guarded in the same way.
    ASSERT_EQ(myAlbums->size(), size_t(manifest->myAlbums.size()));
    for (size_t i = 0; i < myAlbums->size(); ++i) {
        const auto &want = manifest->myAlbums.at(int(i));
        expectAlbum(*myAlbums->at(i), want);
        // The live photo album is listed but has no entry in the dictionary, as its photos are in
        // livePhotoArray(). The bursts album is left out of the path comparison and checked
        // further down against the covers.
        if (want.key == GRVVirtualAlbumKey::LivePhoto) {
            EXPECT_FALSE(albumsDic->contains(want.key));
        } else if (want.key != GRVVirtualAlbumKey::Bursts) {
            EXPECT_EQ(pathsOf(albumsDic->value(want.key)), want.paths) << want.title.toStdString();
        }
    }

    const auto share = info.photoshareArray();
    const auto shareDic = info.shareAlbumDic();
    ASSERT_TRUE(share && shareDic);
    ASSERT_EQ(share->size(), size_t(manifest->shareAlbums.size()));
    for (size_t i = 0; i < share->size(); ++i) {
        expectAlbum(*share->at(i), manifest->shareAlbums.at(int(i)));
        EXPECT_EQ(pathsOf(shareDic->value(share->at(i)->albumZpk())), manifest->shareAlbums.at(int(i)).paths);
    }

    const auto covers = info.continuousShootingArray();
    const auto bursts = info.continuousShootingDic();
    ASSERT_TRUE(covers && bursts);
    ASSERT_EQ(covers->size(), size_t(manifest->bursts.size()));
    for (size_t i = 0; i < covers->size(); ++i) {
        const auto &want = manifest->bursts.at(int(i));
        EXPECT_EQ(covers->at(i)->albumZpk(), want.key);
        // Covers and bursts are tied together by the key: the cover carries it as its album key,
        // and the dictionary uses it to find all photos of that burst.
        EXPECT_EQ(covers->at(i)->photoBurstsID(), want.burstId);
        EXPECT_EQ(covers->at(i)->albumSubType(), GRVAlbumSubType::Bursts);
        EXPECT_EQ(pathsOf(bursts->value(want.key)), want.paths);
        for (const auto &photo : *bursts->value(want.key))
            EXPECT_EQ(photo->photoType(), 4);
    }
    if (!manifest->bursts.isEmpty()) {
        // Compares the list pointers and not the contents: the bursts album opens the very list of
        // covers.
        EXPECT_EQ(albumsDic->value(GRVVirtualAlbumKey::Bursts), covers);
    }

    // The album list itself, with the counts of the count queries.
    GRVPhotoManager manager(fx.source(version));
    ASSERT_TRUE(manager.result().ok()) << manager.result().message.toStdString();
    // The counts come from a second step that takes the list of the first, so an album from
    // getAlbumsInfo() alone must not be taken as counted.
    const GRVPhotoList albums = manager.queryAlbumPhotosCount(manager.getAlbumsInfo());
    ASSERT_EQ(albums.size(), size_t(manifest->albums.size()));
    for (size_t i = 0; i < albums.size(); ++i)
        expectAlbum(*albums.at(i), manifest->albums.at(int(i)));
    EXPECT_EQ(pathsOf(manager.damageToTheFile()), manifest->damaged);
    // Asked again after the queries, since a list by itself can't tell a failed query from one
    // that found nothing.
    EXPECT_TRUE(manager.result().ok()) << manager.result().message.toStdString();
}

// Whatever a version's queries leave out of a list (trashed photos, videos, other subtypes), an
// album's count must be the number of items that album opens: the tiles show the count, the
// page the list.
void expectCountsEqualLists(const GRVInformation &info)
{
    const auto myAlbums = info.myAlbumsArray();
    const auto albumsDic = info.albumsDic();
    ASSERT_TRUE(myAlbums && albumsDic);
    for (const auto &album : *myAlbums) {
        SCOPED_TRACE(album->albumTitle().toStdString());
        // Follows the way an album is opened: live photos and bursts have lists of their own, all
        // others are found in the dictionary by key.
        GRVPhotoListPtr opens;
        if (album->albumZpk() == GRVVirtualAlbumKey::LivePhoto)
            opens = info.livePhotoArray();
        else if (album->albumZpk() == GRVVirtualAlbumKey::Bursts)
            opens = info.continuousShootingArray();
        else
            opens = albumsDic->value(album->albumZpk());
        // ASSERT needs a function that returns void and leaves only that function, so the caller
        // goes on after a failure in this helper.
        ASSERT_TRUE(opens);
        EXPECT_EQ(album->photoCounts(), int(opens->size()));
    }
    const auto share = info.photoshareArray();
    const auto shareDic = info.shareAlbumDic();
    ASSERT_TRUE(share && shareDic);
    for (const auto &album : *share) {
        SCOPED_TRACE(album->albumTitle().toStdString());
        ASSERT_TRUE(shareDic->value(album->albumZpk()));
        EXPECT_EQ(album->photoCounts(), int(shareDic->value(album->albumZpk())->size()));
    }
}

TEST_P(LibraryLoad, EveryAlbumCountsWhatItsListShows)
{
    const QString version = QString::fromLatin1(GetParam().version);
    const auto manifest = fx.generate(version, 13, GetParam().assets, GetParam().wal, GetParam().cloudMaster);
    ASSERT_TRUE(manifest);
    GRVInformation info(fx.source(version), fx.config);
    ASSERT_TRUE(info.loadphotoData().ok());
    {
        SCOPED_TRACE("after the load");
        expectCountsEqualLists(info);
    }

    // No trashed live photo in the live-photo list (the generator trashed one on 8.x/9.x).
    for (const auto &movie : *info.livePhotoArray())
        EXPECT_TRUE(manifest->livePhotos.contains(movie->allPath())) << movie->allPath().toStdString();

    // After the refreshes the pages run, the records still count what they open.
    ASSERT_TRUE(info.refreshCameraRoll().ok());
    ASSERT_TRUE(info.refreshPhotoStream().ok());
    ASSERT_TRUE(info.refreshVideoAlbum().ok());
    ASSERT_TRUE(info.refreshPanoramas().ok());
    SCOPED_TRACE("after the refreshes");
    expectCountsEqualLists(info);
}

TEST_P(LibraryLoad, DevicePathsOfAPhotoAreResolvedOnFirstUse)
{
    const QString version = QString::fromLatin1(GetParam().version);
    const auto manifest = fx.generate(version, 5, 120, GetParam().wal, GetParam().cloudMaster);
    ASSERT_TRUE(manifest);
    GRVInformation info(fx.source(version), fx.config);
    ASSERT_TRUE(info.loadphotoData().ok());
    const auto roll = info.camerarollArray();
    ASSERT_TRUE(roll && !roll->empty());

    // Taken after the load, so that the difference below counts only the calls made by asking for
    // the path.
    const int before = fx.files->callCount();
    const auto &first = roll->front();
    // The photo's whole path is a folder below V2: DCIM/100APPLE/IMG_0001.JPG would have its
    // thumbnail at PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/5005.JPG.
    const QString expected = QStringLiteral("PhotoData/Thumbnails/V2/%1/5005.JPG").arg(first->allPath());
    EXPECT_EQ(first->thumbPath(), expected);
    // The repeat matters: the answer of the first call has to be kept, or the count below would
    // rise by two.
    EXPECT_EQ(first->thumbPath(), expected);
    EXPECT_EQ(fx.files->callCount(), before + 1);   // one listing, once

    for (const auto &photo : *roll) {
        // The database gives this one photo a negative size. The record must not pass that on but
        // report the length the manifest holds for the file.
        if (photo->allPath() == manifest->negativeSizePath) {
            EXPECT_EQ(photo->photoSize(), manifest->negativeSizeLength);
        }
    }
}

TEST(LibraryLazyLookups, ManyThreadsAskOnceEach)
{
    PhotoLibraryFixture fx;
    ASSERT_TRUE(fx.generate(QStringLiteral("9.3"), 8, 120));
    GRVInformation info(fx.source(QStringLiteral("9.3")), fx.config);
    ASSERT_TRUE(info.loadphotoData().ok());
    const auto roll = info.camerarollArray();
    const int before = fx.files->callCount();

    // Sized before the threads start: each thread writes to its own element through a reference,
    // which a growing vector would break. The elements are read again only after all joins.
    std::vector<QStringList> seen(4);
    std::vector<std::thread> threads;
    for (auto &paths : seen)
        threads.emplace_back([&roll, &paths] {
            for (const auto &photo : *roll)
                paths << photo->thumbPath() + QStringLiteral("|") + QString::number(photo->photoSize());
        });
    for (auto &t : threads)
        t.join();
    for (const auto &paths : seen)
        EXPECT_EQ(paths, seen.front());
    // One listing per photo and one length for the photo whose size the database lacks.
    EXPECT_EQ(fx.files->callCount() - before, int(roll->size()) + 1);
}

// Each group mixes versions with and without the cloud master form and the log. 8.2 and 6.1.3 come
// twice, the second time with 40 and 30 assets, so that loads with empty categories are covered as
// well.
INSTANTIATE_TEST_SUITE_P(
    Branches, LibraryLoad,
    testing::Values(BranchCase{"4.3.5", std::nullopt, true}, BranchCase{"5.1.1", std::nullopt, true},
                    BranchCase{"6.1.3", std::nullopt, true}, BranchCase{"7.0.4", std::nullopt, true},
                    BranchCase{"7.1.2", std::nullopt, false}, BranchCase{"8.1.3", false, true},
                    BranchCase{"8.2", true, true}, BranchCase{"8.3", std::nullopt, true},
                    BranchCase{"8.4.1", std::nullopt, false}, BranchCase{"9.0.2", false, true},
                    BranchCase{"9.1", true, true}, BranchCase{"9.2", true, true}, BranchCase{"9.3.5", false, true},
                    BranchCase{"8.2", false, true, 40}, BranchCase{"6.1.3", std::nullopt, true, 30}),
    caseName);

// ---- one session copy, one reader at a time ------------------------------------------------

// A media folder whose first database copy waits inside the copy until the test opens the gate;
// records when each copy of the database begins and ends.
class GatedFolderFiles : public GRVFolderFileAccess
{
public:
    using GRVFolderFileAccess::GRVFolderFileAccess;

    bool copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error) override
    {
        // note() returns the number of events so far, so only the very first copy stops at the
        // gate and later ones pass straight through. The path is tested first, which keeps the
        // copies of the companion files from being noted as a begin.
        if (devicePath == GRVPhotoManager::kDeviceDatabasePath && note(QStringLiteral("begin")) == 1)
            gate.pass();
        const bool copied = GRVFolderFileAccess::copyFileToHost(devicePath, hostPath, error);
        // A copy of the library counts as ended only once its log has been dealt with too, as the
        // log is part of what a reader must find unchanged. The event is noted even when the log
        // could not be copied.
        if (devicePath == GRVPhotoManager::kDeviceDatabasePath + QStringLiteral("-wal"))
            note(QStringLiteral("end"));
        return copied;
    }
    // Called from the test's thread while readers may be adding events, hence the lock. events()
    // hands out a copy for the same reason.
    int begun()
    {
        std::lock_guard lock(m_mutex);
        return int(m_events.count(QStringLiteral("begin")));
    }
    QStringList events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    // The test waits here until the first reader is inside its copy, and opens it to let that
    // reader go on.
    TestGate gate;

private:
    // Adds the event and reads the count under one lock, so two readers can't both be told that
    // theirs was the first.
    qsizetype note(const QString &event)
    {
        std::lock_guard lock(m_mutex);
        m_events << event;
        return m_events.size();
    }

    std::mutex m_mutex;
    QStringList m_events;
};

// Polls every 2 ms and gives up after 60 seconds, so a condition that never comes true makes the
// test fail instead of hang. The steady clock keeps the limit free of changes to the system time.
template<typename Condition>
bool waitUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Two models of one device (a page's reload beside another page's) copy into the same session
// folder: the second must not replace or remove the copy the first is still reading.
TEST(LibrarySessionCopy, ReadersOfOneSessionFolderTakeTurns)
{
    PhotoLibraryFixture fx;
    ASSERT_TRUE(fx.generate(QStringLiteral("9.3"), 9, 80));
    auto files = std::make_shared<GatedFolderFiles>(fx.media);
    GRVPhotoSource source = fx.source(QStringLiteral("9.3"));
    source.files = files;
    // Both models are built from one source and therefore share its session folder, which is what
    // makes them compete.
    GRVInformation pageModel(source, fx.config), otherPageModel(source, fx.config);

    GRVPhotoLoadResult first, second;
    // This reader is held in the middle of its copy until the gate opens, so the second one is
    // sure to arrive while the folder is in use.
    std::thread firstReader([&] { first = pageModel.loadphotoData(); });
    ASSERT_TRUE(files->gate.waitUntilEntered());
    // Uses a refresh where the first uses a load: the turns have to hold for every way into the
    // session folder, not just between two loads.
    std::thread secondReader([&] { second = otherPageModel.refreshMyAlbum(); });
    // The second reader either starts its own copy at once or waits its turn for the folder.
    const bool decided = waitUntil(
        [&] { return files->begun() == 2 || GRVPhotoManager::readersWaiting(fx.session) == 1; });
    // Opened whatever the wait above found, as the first reader could not finish and be joined
    // otherwise.
    files->gate.open();
    firstReader.join();
    secondReader.join();
    // Asserted only after both joins, because leaving the function with a joinable std::thread
    // ends the whole process.
    ASSERT_TRUE(decided);
    EXPECT_TRUE(first.ok()) << first.message.toStdString();
    EXPECT_TRUE(second.ok()) << second.message.toStdString();
    // Each model may copy more than once (the albums refresh reads the shared albums first);
    // no copy begins before the one before it ended.
    const QStringList events = files->events();
    EXPECT_GE(events.size(), 4);
    // Taking turns gives "begin end begin end". Two begins in a row would mean that a copy started
    // while another was still being made.
    EXPECT_FALSE(events.join(QLatin1Char(' ')).contains(QStringLiteral("begin begin"))) << events.join(' ').toStdString();
    EXPECT_FALSE(pageModel.camerarollArray()->empty());
    EXPECT_FALSE(otherPageModel.myAlbumsArray()->empty());
}

// ---- refresh ---------------------------------------------------------------------------------

TEST(LibraryRefresh, ReadsAFreshCopyOfTheChangedLibrary)
{
    PhotoLibraryFixture fx;
    ASSERT_TRUE(fx.generate(QStringLiteral("9.3"), 1, 120));
    GRVInformation info(fx.source(QStringLiteral("9.3")), fx.config);
    ASSERT_TRUE(info.loadphotoData().ok());
    // Keeps the first list alive, as a page would, so that the refreshed one can be shown to be
    // another object.
    const auto oldRoll = info.camerarollArray();

    const auto changed = fx.generate(QStringLiteral("9.3"), 2, 140);   // the device's library changed
    ASSERT_TRUE(changed);
    ASSERT_TRUE(info.refreshCameraRoll().ok());
    EXPECT_EQ(pathsOf(info.camerarollArray()), changed->cameraRoll);
    EXPECT_NE(info.camerarollArray(), oldRoll);   // replaced, not edited: old readers keep their list
    ASSERT_TRUE(info.refreshPhotoLibrary().ok());
    EXPECT_EQ(pathsOf(info.photolibraryArray()), changed->photoLibrary);

    ASSERT_TRUE(info.refreshMyAlbum().ok());
    const auto myAlbums = info.myAlbumsArray();
    ASSERT_FALSE(myAlbums->empty());
    // The albums as a load lists them, the bursts entry where a load puts it (after them), no
    // live-photo entry.
    EXPECT_EQ(myAlbums->back()->albumZpk(), GRVVirtualAlbumKey::Bursts);
    EXPECT_EQ(myAlbums->back()->albumSubType(), GRVAlbumSubType::Bursts);
    QStringList got, want;
    for (const auto &a : *myAlbums)
        got << a->albumTitle();
    for (const auto &a : changed->myAlbums)
        if (a.key != GRVVirtualAlbumKey::Bursts && a.key != GRVVirtualAlbumKey::LivePhoto)
            want << a.title;
    // Left out of the manifest's titles above and added here by hand, at the end and under the
    // title the refresh gives it.
    want << QStringLiteral("ContinuousShooting");
    EXPECT_EQ(got, want);
    EXPECT_EQ(info.shareAlbumDic()->size(), changed->shareAlbums.size());
}

// The log of a load holds its steps; the statements it runs only when debug output is asked for.
TEST(LibraryLoadLog, StatementsAreLoggedOnlyWhenDebugOutputIsAskedFor)
{
    PhotoLibraryFixture fx;
    ASSERT_TRUE(fx.generate(QStringLiteral("9.3"), 1, 120));
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    GRVLogManager::Options options;
    options.folder = logs.path();
    options.console = false;
    GRVLogManager log(options);
    // The message handler and the filter rules are global to the process. The guard resets both
    // even when an assertion leaves the test early, so later tests don't write to this log.
    const auto restore = qScopeGuard([&] {
        log.uninstallMessageHandler();
        QLoggingCategory::setFilterRules({});
    });
    qsizetype read = 0;   // what the earlier loads wrote
    // Loads the library once with the log attached and returns only the text that this load added.
    // The handler is removed before the file is read. The lambda returns a value, so its checks
    // have to be EXPECT; ASSERT would not compile in it.
    const auto loggedLoad = [&] {
        log.installMessageHandler();
        GRVInformation info(fx.source(QStringLiteral("9.3")), fx.config);
        EXPECT_TRUE(info.loadphotoData().ok());
        log.uninstallMessageHandler();
        QFile file(log.logFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        const QString text = QString::fromUtf8(all.mid(read));
        // Remembers where the file ends now, so that the second load's text does not include the
        // first's.
        read = all.size();
        return text;
    };
    const QString byDefault = loggedLoad();
    EXPECT_TRUE(byDefault.contains(QStringLiteral("query"))) << "the load's steps";
    EXPECT_FALSE(byDefault.contains(QStringLiteral("sql:"))) << byDefault.left(2000).toStdString();
    // Looks for the statement itself too, in case it were logged without the "sql:" mark.
    EXPECT_FALSE(byDefault.contains(QStringLiteral("select "), Qt::CaseInsensitive));

    // Turns on debug output for every category below "corvo." and no others; the guard takes the
    // rule away again.
    QLoggingCategory::setFilterRules(QStringLiteral("corvo.*.debug=true"));
    const QString debug = loggedLoad();
    EXPECT_TRUE(debug.contains(QStringLiteral("sql: select "), Qt::CaseInsensitive)) << debug.left(2000).toStdString();
}

TEST(LibraryRefresh, DatabaseTimesAreSigned64BitSecondsSince2001)
{
    PhotoLibraryFixture fx;
    // Written without a log, so the updates below meet a library that is complete in this one
    // file.
    ASSERT_TRUE(fx.generate(QStringLiteral("9.3"), 4, 80, false));
    const QString db = fx.media + QStringLiteral("/PhotoData/Photos.sqlite");
    // Changes one plain, untrashed photo, so that it stays in the camera roll where the result is
    // read. The value is above 2^31 = 2147483648 and would turn negative in 32 bits; its half
    // second is dropped on reading.
    const QString far = QStringLiteral("UPDATE ZGENERICASSET SET ZDATECREATED=3000000000.5 WHERE Z_PK=(SELECT MIN(Z_PK) "
                                       "FROM ZGENERICASSET WHERE ZKIND=0 AND ZSAVEDASSETTYPE=0 AND ZTRASHEDSTATE=0 "
                                       "AND ZAVALANCHEPICKTYPE=0)");
    // Same conditions, but the highest key instead of the lowest, so another photo is changed as
    // long as more than one matches. A negative value is a valid time before the epoch and must
    // not be taken for a missing date.
    const QString early = QStringLiteral("UPDATE ZGENERICASSET SET ZDATECREATED=-86400 WHERE Z_PK=(SELECT MAX(Z_PK) "
                                         "FROM ZGENERICASSET WHERE ZKIND=0 AND ZSAVEDASSETTYPE=0 AND ZTRASHEDSTATE=0 "
                                         "AND ZAVALANCHEPICKTYPE=0)");
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, far.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, early.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);

    GRVInformation info(fx.source(QStringLiteral("9.3")), fx.config);
    ASSERT_TRUE(info.loadphotoData().ok());
    const auto roll = info.camerarollArray();
    ASSERT_GE(roll->size(), size_t(2));
    EXPECT_EQ(roll->front()->photoDateData(), qint64(3000000000));   // newest first, past 2^31
    // Searches for the smallest time instead of trusting the end of the list, so this check
    // doesn't depend on the sorting.
    const auto oldest = std::min_element(roll->begin(), roll->end(), [](const auto &a, const auto &b) {
        return a->photoDateData() < b->photoDateData();
    });
    EXPECT_EQ((*oldest)->photoDateData(), qint64(-86400));   // the day before 2001
    EXPECT_EQ(GRVPhotoManager::dateFromDatabaseTime(-86400), QDateTime(QDate(2000, 12, 31), QTime(0, 0), QTimeZone::utc()));
}

// ---- failures -------------------------------------------------------------------------------

bool execOn(const QString &path, const char *sql)
{
    // sqlite3_open can hand back a handle even when it fails, so the close below runs in every
    // case; closing a null handle does nothing. One call may run several statements, which the
    // longer cases below rely on.
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
              && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

TEST(LibraryLoadFailure, EachGivesAClearError)
{
    using Status = GRVPhotoLoadResult::Status;
    // One way to harm a library, with the status it must give and a piece of the message that
    // names the cause. Where a table or column is missing, the message has to name that very table
    // or column.
    const struct {
        const char *name;
        const char *version;
        // Returns whether the damage was really done, so that a case can't pass on a library that
        // was left whole.
        std::function<bool(const QString &db)> damage;
        Status status;
        const char *words;
    } cases[] = {
        {"missing database", "9.3", [](const QString &db) { return QFile::remove(db); }, Status::NoDatabase, "no photo database"},
        {"unsupported version", "10.3", [](const QString &) { return true; }, Status::NotSupported, "not supported"},
        // No system version is no answer, never "not supported".
        {"no system version given", "", [](const QString &) { return true; }, Status::CopyFailed, "did not answer"},
        {"not a database", "9.3",
         [](const QString &db) {
             // 8192 bytes of "x" have the size of a small database but lack the header SQLite
             // looks for, so this is a file of the wrong kind. The next case instead halves a real
             // database and keeps its header.
             QFile f(db);
             return f.open(QIODevice::WriteOnly) && f.write(QByteArray(8192, 'x')) == 8192;
         },
         Status::Corrupt, "damaged"},
        {"truncated", "8.4",
         [](const QString &db) { return QFile::resize(db, QFileInfo(db).size() / 2); }, Status::Corrupt, "truncated"},
        {"missing table", "7.1.2",
         [](const QString &db) { return execOn(db, "DROP TABLE ZADDITIONALASSETATTRIBUTES"); }, Status::SchemaMismatch,
         "ZADDITIONALASSETATTRIBUTES"},
        {"missing join table", "9.1",
         [](const QString &db) { return execOn(db, "DROP TABLE Z_16ASSETS"); }, Status::SchemaMismatch, "Z_16ASSETS"},
        {"missing column", "9.3",
         [](const QString &db) { return execOn(db, "ALTER TABLE ZGENERICASSET DROP COLUMN ZKINDSUBTYPE"); },
         Status::SchemaMismatch, "ZGENERICASSET.ZKINDSUBTYPE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PhotoLibraryFixture fx;
        const QString version = QString::fromLatin1(c.version);
        // Library of a version the generator knows; the device then reports c.version.
        ASSERT_TRUE(fx.generate(version.isEmpty() || version.startsWith(QLatin1String("10")) ? QStringLiteral("9.3") : version,
                                3, 80, false));
        // The library was generated without a log, so the damaged file is all there is of it and
        // no log can supply the lost pages.
        ASSERT_TRUE(c.damage(fx.media + QStringLiteral("/PhotoData/Photos.sqlite")));

        GRVInformation info(fx.source(version), fx.config);
        const GRVPhotoLoadResult result = info.loadphotoData();
        // Compared as int so that GoogleTest can print both values when they differ.
        EXPECT_EQ(int(result.status), int(c.status));
        EXPECT_TRUE(result.message.contains(QLatin1String(c.words))) << result.message.toStdString();
        // Not an empty library shown as if real: every list empty, no virtual entries.
        ASSERT_TRUE(info.myAlbumsArray());
        EXPECT_TRUE(info.myAlbumsArray()->empty());
        EXPECT_TRUE(info.camerarollArray()->empty());
    }
}

TEST(LibraryLoadFailure, StaleCompanionsOfAnEarlierCopyAreNotReplayed)
{
    PhotoLibraryFixture fx;
    ASSERT_TRUE(fx.generate(QStringLiteral("9.3"), 1, 120, true));
    // An earlier copy's log left in the session folder (a crash, or an old reader).
    QDir().mkpath(fx.session);
    for (const char *suffix : {"-wal", "-shm"})
        ASSERT_TRUE(QFile::copy(fx.media + QStringLiteral("/PhotoData/Photos.sqlite") + QLatin1String(suffix),
                                fx.session + QStringLiteral("/Photos.sqlite") + QLatin1String(suffix)));

    // The device now has another library, checkpointed: no companions.
    const auto manifest = fx.generate(QStringLiteral("9.3"), 2, 150, false);
    ASSERT_TRUE(manifest);
    // Settles what the test depends on: with no log on the device, no newer file is copied over
    // the stale one, so the reader has to get rid of it by itself.
    ASSERT_FALSE(QFile::exists(fx.media + QStringLiteral("/PhotoData/Photos.sqlite-wal")));

    GRVInformation info(fx.source(QStringLiteral("9.3")), fx.config);
    const auto result = info.loadphotoData();
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    // SQLite applies a log it finds beside a database. Had the old one been kept, the load could
    // have shown photos of the first library or failed; all paths have to be those of the second.
    EXPECT_EQ(pathsOf(info.camerarollArray()), manifest->cameraRoll);
    EXPECT_EQ(info.myAlbumsArray()->size(), size_t(manifest->myAlbums.size()));
}

// A database built to hurt: each ends, within its bounds, as a damaged or unsupported library.
TEST(LibraryLoadFailure, AHostileDatabaseEndsWithinItsBounds)
{
    using Status = GRVPhotoLoadResult::Status;
    // Views and virtual tables are refused by kind, with a message that names the table, so their
    // rows need no limit. Real tables can't be told apart that way, so for them a bound on records
    // or on time has to end the load.
    const struct {
        const char *name;
        // Run on the finished library before the load. The last two table cases first copy the
        // attributes with CREATE TABLE AS, which drops the primary key, so that rows can then be
        // repeated: five more of each makes 6 copies, 2000 more makes 2001.
        const char *sql;
        // Lowers a bound of the source, so that a small library is enough to reach it; when empty,
        // the source's own bounds stay. The last case uses it to pass a stop flag that is already
        // true, which ends the load as stopped and not as damaged.
        std::function<void(GRVPhotoSource &)> limits;
        Status status;
        const char *words;
    } cases[] = {
        {"a recursive view that never ends",
         "ALTER TABLE ZGENERICASSET RENAME TO ZREAL;"
         "CREATE VIEW ZGENERICASSET AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)"
         " SELECT ZREAL.* FROM r, ZREAL;",
         {}, Status::Corrupt, "ZGENERICASSET is a view"},
        {"a view that multiplies its rows",
         "ALTER TABLE Z_15ASSETS RENAME TO ZREAL;"
         "CREATE VIEW Z_15ASSETS AS SELECT a.* FROM ZREAL a, ZREAL b, ZREAL c, ZREAL d;",
         {}, Status::Corrupt, "Z_15ASSETS is a view"},
        {"a virtual table", "DROP TABLE ZSIDECARFILE; CREATE VIRTUAL TABLE ZSIDECARFILE USING fts4(ZASSET, ZFILENAME);",
         {}, Status::Corrupt, "ZSIDECARFILE is a virtual table"},
        {"real tables whose join multiplies the rows",
         "CREATE TABLE ZX AS SELECT * FROM ZADDITIONALASSETATTRIBUTES; DROP TABLE ZADDITIONALASSETATTRIBUTES;"
         "ALTER TABLE ZX RENAME TO ZADDITIONALASSETATTRIBUTES;"
         "INSERT INTO ZADDITIONALASSETATTRIBUTES SELECT a.* FROM ZADDITIONALASSETATTRIBUTES a,"
         " (SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5) b;",
         [](GRVPhotoSource &s) { s.maxRecords = 300; }, Status::Corrupt, "more than 300 records"},
        {"real tables whose join takes ages",
         "CREATE TABLE ZX AS SELECT * FROM ZADDITIONALASSETATTRIBUTES; DROP TABLE ZADDITIONALASSETATTRIBUTES;"
         "ALTER TABLE ZX RENAME TO ZADDITIONALASSETATTRIBUTES;"
         "INSERT INTO ZADDITIONALASSETATTRIBUTES SELECT a.* FROM ZADDITIONALASSETATTRIBUTES a,"
         " (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 2000) SELECT n FROM s);",
         [](GRVPhotoSource &s) { s.statementTimeLimit = std::chrono::milliseconds(20); }, Status::Corrupt,
         "longer than 20 ms"},
        {"stopped by its owner", "",
         [](GRVPhotoSource &s) { s.stop = std::make_shared<const std::atomic<bool>>(true); }, Status::Stopped,
         "stopped"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PhotoLibraryFixture fx;
        ASSERT_TRUE(fx.generate(QStringLiteral("9.3"), 3, 60, false));
        ASSERT_TRUE(execOn(fx.media + QStringLiteral("/PhotoData/Photos.sqlite"), c.sql));
        GRVPhotoSource source = fx.source(QStringLiteral("9.3"));
        if (c.limits)
            c.limits(source);
        GRVInformation info(source, fx.config);
        const GRVPhotoLoadResult result = info.loadphotoData();
        EXPECT_EQ(int(result.status), int(c.status));
        EXPECT_TRUE(result.message.contains(QLatin1String(c.words))) << result.message.toStdString();
        ASSERT_TRUE(info.camerarollArray());
        // Rows read before a bound was hit must not stay behind as a partial library.
        EXPECT_TRUE(info.camerarollArray()->empty());
    }
}

} // namespace

namespace {

TEST(LibraryTotals, SizesAndSpaceFromTheDeviceSaturateInsteadOfWrapping)
{
    PhotoLibraryFixture fx;
    ASSERT_TRUE(fx.generate(QStringLiteral("9.3"), 5, 40, false));
    // Gives every photo the largest size a signed 64-bit number can hold, so adding just two of
    // them would already wrap to a negative total.
    ASSERT_TRUE(execOn(fx.media + QStringLiteral("/PhotoData/Photos.sqlite"),
                       "UPDATE ZADDITIONALASSETATTRIBUTES SET ZORIGINALFILESIZE = 9223372036854775807"));
    GRVPhotoSource source = fx.source(QStringLiteral("9.3"));
    // 64 GiB together with the lowest 64-bit number: a plain difference of the two lies beyond the
    // largest qint64. The used space has to stop at that largest value instead of turning
    // negative.
    source.diskUsage = [] { return GRVDiskUsage{qint64(64) << 30, std::numeric_limits<qint64>::min(), true}; };
    GRVInformation info(source, fx.config);
    ASSERT_TRUE(info.loadphotoData().ok());
    EXPECT_EQ(info.calulatePhotoSize(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(info.occupySize(), std::numeric_limits<qint64>::max());
}

} // namespace

namespace {

// The demo devices each get the demo library in their own schema, and it loads.
TEST(DemoLibrary, LoadsOnTheDemoDevicesOfEverySupportedVersion)
{
    for (const char *version : {"9.3.5", "8.1.2", "7.1.2"}) {
        SCOPED_TRACE(version);
        PhotoLibraryFixture fx;
        QString error;
        // Returns no manifest on failure and puts the reason into the error text. The version
        // chooses the schema, so it has to be the one the source reports below.
        const auto manifest = photolibgen::writeDemoLibrary(fx.media, &error, QString::fromLatin1(version));
        ASSERT_TRUE(manifest) << error.toStdString();
        GRVInformation info(fx.source(QString::fromLatin1(version)), fx.config);
        const GRVPhotoLoadResult result = info.loadphotoData();
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        EXPECT_EQ(pathsOf(info.camerarollArray()), manifest->cameraRoll);
    }
}

} // namespace
