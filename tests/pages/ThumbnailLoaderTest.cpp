/*
 * Checks how thumbnails are loaded in the background and cached, first with a loader over a fake
 * device, then through a whole scrolled grid, then on the cache alone. Where a test depends on
 * reads being under way, it closes the fake device's gate, queues loads, waits until the reads are
 * seen in progress, acts on the loader and opens the gate again. Holding the reads makes the state
 * in between certain instead of a matter of timing. Outcomes are judged by signal counts, the
 * cache's contents and the fake device's own counters.
 */
#include "CraftedPictures.h"

#include <GRVBlankDraggableCollectionView.h>
#include <GRVPhotoCollectionViewController.h>
#include <PhotoGridModel.h>
#include <ThumbnailCache.h>
#include <ThumbnailLoader.h>

#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace pagestest;

namespace {

// GoogleTest builds a new fixture for each test, so the fake device's counters and the cache start
// empty every time.
class LoaderTest : public testing::Test
{
protected:
    std::shared_ptr<FakeDeviceFiles> files = std::make_shared<FakeDeviceFiles>();
    std::shared_ptr<ThumbnailCache> cache = std::make_shared<ThumbnailCache>(64LL * 1024 * 1024);

    // The width is how many loads may run at once. The context stands for a device on iOS 7 or
    // later whose records are not imported host files.
    std::unique_ptr<ThumbnailLoader> makeLoader(int width = ThumbnailLoader::kGridWidth)
    {
        return std::make_unique<ThumbnailLoader>(ThumbnailContext{files, true, false}, cache, width);
    }
    // qWaitFor keeps processing events, which signals queued from pool threads to this thread need
    // in order to arrive. Gives false if loads are still pending after a minute.
    static bool waitIdle(ThumbnailLoader &loader)
    {
        return QTest::qWaitFor([&] { return loader.pendingCount() == 0; }, 60000);
    }
    void TearDown() override
    {
        // The gate opens before the wait: a test that left early on a failed ASSERT may have reads
        // held there, and the pool would not finish until the timeout.
        files->openGate();
        QThreadPool::globalInstance()->waitForDone(60000);
    }
};

} // namespace

TEST_F(LoaderTest, ReadsOffTheGuiThreadAtMostWidthAtOnce)
{
    files->serveAnyPath = true;
    files->closeGate();
    auto loader = makeLoader();
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    const GRVPhotoListPtr records = makeRecords(100);
    for (const auto &r : *records)
        loader->load(r);
    // With the gate closed no read can finish, so the number in progress climbs to the width and
    // stays there while the other loads wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->readsInProgress() == ThumbnailLoader::kGridWidth; }, 60000));
    files->openGate();
    ASSERT_TRUE(waitIdle(*loader));
    EXPECT_EQ(ready.count(), 100);
    EXPECT_EQ(cache->count(), 100);
    // Equality checks both sides: the loader never goes above its width, and it does use all of
    // it.
    EXPECT_EQ(files->peakConcurrentReads(), ThumbnailLoader::kGridWidth);
    EXPECT_EQ(files->guiThreadCalls(), 0);
}

// Five requests for a record whose read is still held make one pending load. The sixth comes after
// the thumbnail is cached and adds none, so the device sees a single read.
TEST_F(LoaderTest, AKeyIsLoadedOnce)
{
    files->serveAnyPath = true;
    files->closeGate();
    auto loader = makeLoader();
    const GRVPhotoEntityPtr r = makeRecord(1);
    for (int i = 0; i < 5; ++i)
        loader->load(r);
    EXPECT_EQ(loader->pendingCount(), 1);
    files->openGate();
    ASSERT_TRUE(waitIdle(*loader));
    loader->load(r);   // cached now
    EXPECT_EQ(loader->pendingCount(), 0);
    EXPECT_EQ(files->reads(), 1);
}

TEST_F(LoaderTest, ResultsOfAnEarlierGenerationAreDropped)
{
    files->serveAnyPath = true;
    files->closeGate();
    auto loader = makeLoader();
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    QSignalSpy idle(loader.get(), &ThumbnailLoader::idle);
    const GRVPhotoListPtr records = makeRecords(3);
    for (const auto &r : *records)
        loader->load(r);
    // All three reads must have begun before the reset, so that each result comes back belonging
    // to the earlier generation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->readsInProgress() == 3; }, 60000));
    loader->reset();   // a refresh, or the device went away
    files->openGate();
    ASSERT_TRUE(waitIdle(*loader));
    EXPECT_EQ(ready.count(), 0);
    EXPECT_EQ(cache->count(), 0);
}

TEST_F(LoaderTest, ScrolledAwayLoadsAreCancelledOrDropped)
{
    files->serveAnyPath = true;
    files->closeGate();
    // With a width of one, the first of the five records is being read while the other four wait,
    // which is the split that cancelWaiting() acts on.
    auto loader = makeLoader(1);
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    const GRVPhotoListPtr records = makeRecords(5);
    for (const auto &r : *records)
        loader->load(r);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->readsInProgress() == 1; }, 60000));
    loader->cancelWaiting();
    EXPECT_EQ(loader->pendingCount(), 1);   // the one under way
    files->openGate();
    ASSERT_TRUE(waitIdle(*loader));
    // One read in all shows that the four waiting loads never reached the device; no ready signal
    // shows that the one already under way was dropped when it finished.
    EXPECT_EQ(files->reads(), 1);
    EXPECT_EQ(ready.count(), 0);
    // In sight again: loaded again.
    loader->load((*records)[3]);
    ASSERT_TRUE(waitIdle(*loader));
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(LoaderTest, ClosingNeverWaitsForADeviceRead)
{
    files->serveAnyPath = true;
    files->closeGate();
    auto loader = makeLoader();
    loader->load(makeRecord(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->readsInProgress() == 1; }, 60000));
    // The gate is opened by this same thread further down, so a destructor that waited for the
    // read would never return here.
    loader.reset();   // returns while the read is still held at the gate
    EXPECT_EQ(files->readsInProgress(), 1);
    files->openGate();
    // The read outlives its loader and must still run to its end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return files->readsInProgress() == 0; }, 60000));
}

TEST_F(LoaderTest, BrokenPicturesKeepThePlaceholderAndAreTriedAgain)
{
    auto loader = makeLoader();
    QSignalSpy failed(loader.get(), &ThumbnailLoader::thumbnailFailed);
    const GRVPhotoEntityPtr r = makeRecord(1);
    // The bytes begin like a JPEG but hold no picture, so the read succeeds and the decoding is
    // what fails.
    files->files.insert(r->thumbPath(), QByteArray("\xff\xd8\xff\xe0not really a picture", 24));
    loader->load(r);
    ASSERT_TRUE(waitIdle(*loader));
    EXPECT_EQ(failed.count(), 1);
    // A failure leaves nothing in the cache, which is why the second load goes back to the device:
    // two failures, two reads.
    EXPECT_FALSE(cache->contains(loader->keyOf(*r)));
    loader->load(r);
    ASSERT_TRUE(waitIdle(*loader));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(files->reads(), 2);
}

// A grid's 15 loads at once of pictures libjpeg decodes through a buffer of every coefficient
// (channels in scans of their own) take turns for the decode memory: the process never holds
// more than the budget and the finished thumbnails.
TEST_F(LoaderTest, AGridOfPicturesInSeveralScansStaysWithinTheDecodeBudget)
{
    if (!kMemoryIsMeasurable)
        GTEST_SKIP() << "memory is not measurable under the address sanitizer";
    files->serveAnyPath = true;
    files->defaultFile = multiScanJpeg(twoColours({2048, 2048}));   // 24 MiB of coefficients
    // The budget is shared by the whole process, so the old value is kept and put back for the
    // tests that follow.
    const qint64 budget = PictureDecoder::budgetBytes();
    // Room for one of these pictures at a time: 2048 x 2048 x 3 channels x 2 bytes is 24 MiB, and
    // two would need 48.
    PictureDecoder::setBudgetBytes(40LL * 1024 * 1024);
    auto loader = makeLoader(ThumbnailLoader::kGridWidth);
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    const GRVPhotoListPtr records = makeRecords(ThumbnailLoader::kGridWidth);
    const qint64 peak = peakMiBDuring([&] {
        for (const auto &r : *records)
            loader->load(r);
        // A failed ASSERT leaves only this lambda, so the budget is still restored afterwards.
        ASSERT_TRUE(waitIdle(*loader));
    });
    PictureDecoder::setBudgetBytes(budget);
    EXPECT_EQ(ready.count(), ThumbnailLoader::kGridWidth);
    // The budget, plus the finished thumbnails in whole MiB, plus 16 MiB of slack for everything
    // else.
    EXPECT_LE(peak, 40 + (cache->totalBytes() >> 20) + 16) << "MiB at the peak";
}

// The whole camera roll scrolled through against a device serving one small picture for every
// path: the GUI thread never touches the device and the cache stays within its limit.
TEST(GridScrollTest, FiftyThousandRecordsInBoundedMemory)
{
    auto files = std::make_shared<FakeDeviceFiles>();
    files->serveAnyPath = true;
    const QString key = QStringLiteral("scroll-test-device");
    const qint64 limit = 2LL * 1024 * 1024;
    ThumbnailCache::forDevice(key)->setLimitBytes(limit);
    GRVPhotoSource source;
    source.uniqueKey = key;
    source.productVersion = QStringLiteral("10.2");
    source.files = files;
    FakePhotoPage page;
    GRVPhotoCollectionViewController grid(source, makeRecords(50000), GRVViewCode::CameraRoll, &page);
    grid.resize(820, 600);
    grid.show();
    auto *view = grid.collectionView();
    QScrollBar *bar = view->verticalScrollBar();
    // Waits on the loader's own signal: a polling wait would sleep on each of ~3,000 screens.
    auto idle = [&] {
        // Without this check an idle signal that has already been sent would be waited for until
        // the timer ends the loop.
        if (grid.loader()->pendingCount() == 0)
            return true;
        QEventLoop loop;
        QObject::connect(grid.loader(), &ThumbnailLoader::idle, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // The loop may have ended by signal or by timer, so the pending count decides.
        return grid.loader()->pendingCount() == 0;
    };
    ASSERT_TRUE(idle());
    int steps = 0;
    // The model gains rows while the view scrolls, so the bar can stand at its maximum before the
    // last rows exist; both conditions are needed.
    while (grid.model()->rowCount() < 50000 || bar->value() < bar->maximum()) {
        // Turns a scroll that stops advancing into a failure instead of an endless loop.
        ASSERT_LT(++steps, 20000);
        const int before = grid.model()->rowCount();
        bar->setValue(std::min(bar->maximum(), bar->value() + view->viewport()->height()));
        if (grid.model()->rowCount() != before)
            QCoreApplication::processEvents();   // let the list lay out the new page
        ASSERT_TRUE(idle());
    }
    EXPECT_EQ(grid.model()->rowCount(), 50000);
    EXPECT_EQ(files->guiThreadCalls(), 0);
    const ThumbnailCache &cache = grid.loader()->cache();
    EXPECT_LE(cache.peakBytes(), limit);
    // A cache that kept nothing would pass the limit check too, so some thumbnails must be there.
    EXPECT_GT(cache.count(), 10);
    // The last screen is painted from the cache.
    const QModelIndex last = grid.model()->index(49999);
    EXPECT_FALSE(last.data(PhotoGridModel::ThumbnailRole).value<QPixmap>().isNull());
    ThumbnailCache::dropDevice(key);
}

// A device path may hold any character but '/': the thumbnails of a deleted or replaced
// picture go whatever its name holds, and those of another picture stay.
TEST(ThumbnailCacheTest, DropsExactlyThePicturesAtTheGivenPathsWhateverTheirNamesHold)
{
    struct Case
    {
        const char *dropped;
        const char *kept;
    };
    // In each pair one path is the beginning of the other or differs from it around a '|'. The
    // last kept path even ends in 7, U and 9, the values its record gets for its other fields, so
    // matching keys by prefix or cutting them at the wrong '|' would mix the two up.
    const Case cases[] = {
        {"PhotoData/Sync/100SYNCD/a|b.JPG", "PhotoData/Sync/100SYNCD/a"},
        {"PhotoData/Sync/100SYNCD/a", "PhotoData/Sync/100SYNCD/a|b.JPG"},
        {"DCIM/100APPLE/|IMG_0001.JPG", "DCIM/100APPLE/"},
        {"DCIM/100APPLE/IMG|1|2.HEIC", "DCIM/100APPLE/IMG|1"},
        {"DCIM/100APPLE/IMG_0002.JPG", "DCIM/100APPLE/IMG_0002.JPG|7|U|9"},
    };
    const auto record = [](const char *path, int key) {
        auto r = std::make_shared<GRVPhotoEntity>();
        r->setAllPath(QString::fromUtf8(path));
        r->setPhotoZpk(key);
        r->setPhotoUUIDString(QStringLiteral("U"));
        r->setPhotoDateData(9);
        return r;
    };
    QPixmap picture(4, 4);
    picture.fill(Qt::red);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.dropped) + " / " + c.kept);
        ThumbnailCache cache(1024 * 1024);
        const GRVPhotoEntityPtr dropped = record(c.dropped, 1), kept = record(c.kept, 7);
        cache.insert(ThumbnailLoader::cacheKey(*dropped), picture);
        cache.insert(ThumbnailLoader::cacheKey(*kept), picture);
        cache.dropPicturesAt({ThumbnailLoader::devicePathOf(*dropped)});
        EXPECT_FALSE(cache.contains(ThumbnailLoader::cacheKey(*dropped)));
        EXPECT_TRUE(cache.contains(ThumbnailLoader::cacheKey(*kept)));
    }
}
