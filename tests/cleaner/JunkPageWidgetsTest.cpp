// The photo-junk page's widgets, offscreen: the ring, the chooser, the detail tables and the
// page driven by a scripted engine.
#include "FakeJunkWindow.h"
#include "GRVAbstractScanClean.h"
#include "GRVAlertOperationViewController.h"
#include "GRVEditedPhotoCollectionViewController.h"
#include "GRVJunkItemsModel.h"
#include "GRVPhotoJunksCleanViewController.h"
#include "GRVPhotoTrashProgressView.h"
#include "MyHelper.h"
#include "NotificationCenter.h"
#include "ScriptedJunkEngine.h"
#include "StringTable.h"
#include "TextBreaks.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <semaphore>

namespace {

// The tests compare against English literals such as "restored on the device" and "Deselect All",
// so the language is loaded before the first of them. GoogleTest runs no test at all when a global
// environment's SetUp fails fatally, so a missing table shows up as one failure here and not as
// dozens of text mismatches.
class English : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en"))); }
};
// Registration happens during static initialisation, before the tests run, and GoogleTest takes
// ownership of the environment. The pointer exists only to give that call a place to run, hence
// maybe_unused.
[[maybe_unused]] ::testing::Environment *const kEnglish = ::testing::AddGlobalTestEnvironment(new English);

// --- ring ---------------------------------------------------------------------------------

TEST(PhotoTrashProgressView, TicksReachTheMidpointAfterHalfTheSteps)
{
    // The ticks are called by hand and no event loop runs in between, so the ring's own timer
    // cannot add any and the count is exact.
    GRVPhotoTrashProgressView ring;
    EXPECT_FLOAT_EQ(ring.currentAngle(), 89.99f);
    ring.setProgressAngle(-270.0f);
    EXPECT_TRUE(ring.isAnimating());
    for (int i = 0; i < 60; ++i)
        ring.notifyWhenProgressChanged();
    // 120 ticks cover the 359.99 degrees from 89.99 to -270, about 3 degrees each, so tick 60
    // stands at -90.005. The tolerance leaves room for float rounding on the way, while the end
    // angle below has to be the target itself.
    EXPECT_NEAR(ring.currentAngle(), (89.99 - 270.0) / 2, 1e-3);
    for (int i = 0; i < 60; ++i)
        ring.notifyWhenProgressChanged();
    EXPECT_FLOAT_EQ(ring.currentAngle(), -270.0f);
    EXPECT_FALSE(ring.isAnimating());
}

TEST(PhotoTrashProgressView, NewTargetStartsFromTheAngleDrawnNow)
{
    GRVPhotoTrashProgressView ring;
    ring.setProgressAngle(54.0f);
    for (int i = 0; i < 60; ++i)
        ring.notifyWhenProgressChanged();
    // Halfway from 89.99 to 54 the ring stands at about 71.995. The new run to 0 takes its start
    // from there, so its first tick lands near 71.395. Starting from the abandoned target 54 would
    // give 53.55, a visible jump.
    const float drawn = ring.currentAngle();
    ring.setProgressAngle(0.0f);
    ring.notifyWhenProgressChanged();
    EXPECT_NEAR(ring.currentAngle(), drawn + (0.0 - drawn) / 120, 1e-4);
}

TEST(PhotoTrashProgressView, UpwardJumpShowsAtOnceAndTargetsClamp)
{
    // A larger angle is shown with no tick at all, while a smaller one is animated down to a floor
    // of -270. The last case fixes the order of the sums: the steps are measured to the raw target
    // -1000, so tick 60 would be near -455 and is held at -270. Clamping the target first would
    // leave the ring at about -90 by then.
    struct Case {
        const char *name;
        float start, target, expected;
        int ticks;
    } cases[] = {
        {"jump up", 0.0f, 60.0f, 60.0f, 0},
        {"clamped", 89.99f, -300.0f, -270.0f, 120},
        {"clamped early", 89.99f, -1000.0f, -270.0f, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GRVPhotoTrashProgressView ring;
        // Sets the start angle without an animation, so the ticks counted below belong to the move
        // to the target alone.
        ring.setProgressWithOutAnimation(c.start);
        ring.setProgressAngle(c.target);
        for (int i = 0; i < c.ticks; ++i)
            ring.notifyWhenProgressChanged();
        EXPECT_FLOAT_EQ(ring.currentAngle(), c.expected);
    }
}

TEST(PhotoTrashProgressView, ImmediateAngleEndsTheAnimationAndTheTimerRuns)
{
    GRVPhotoTrashProgressView ring;
    // A size of its own gives the grab at the end some pixels to paint.
    ring.resize(40, 40);
    ring.setProgressAngle(-90.0f);
    // The waiting macro runs the event loop, which the timer needs. The way from 89.99 to -90
    // takes about 1.5 degrees a tick, so the seventh tick passes below 80. The animation is then
    // still far from its end, and the next call has something to interrupt.
    QTRY_VERIFY_WITH_TIMEOUT(ring.currentAngle() < 80.0f, 30000);   // the GUI-thread timer ticks
    ring.setProgressWithOutAnimation(89.99f);
    EXPECT_FALSE(ring.isAnimating());
    EXPECT_FLOAT_EQ(ring.currentAngle(), 89.99f);
    const QImage image = ring.grab().toImage();
    EXPECT_FALSE(image.isNull());
}

// --- chooser ------------------------------------------------------------------------------

GRVPhotoList editedPhotos(int n)
{
    GRVPhotoList photos;
    for (int i = 0; i < n; ++i) {
        auto p = std::make_shared<GRVPhotoEntity>();
        // The mark equals the position in the list, so a number handed to the chooser means the
        // same photo by either reading.
        p->setMark(i);
        // Originals weigh 1000, 1001, 1002 and so on, edited versions 10 each. A sum therefore
        // shows which side was counted and whether a photo was left out.
        p->setOriginalFileSize(1000 + i);
        p->setEditerFileSize(10);
        p->setOriginalFilePath(QStringLiteral("DCIM/100APPLE/IMG_%1.JPG").arg(i));
        // The number is followed by a slash here but by ".JPG" in the original's path, which lets
        // a reader in a test fail the edited side of a single photo.
        p->setEditerFilePath(QStringLiteral("PhotoData/Mutations/IMG_%1/FullSizeRender.jpg").arg(i));
        photos.push_back(p);
    }
    return photos;
}

TEST(EditedPhotoChooser, PagesOf120)
{
    // The first page is there from construction. Each loadItem adds up to 120 more: 120, 240, then
    // the remaining 10, and a call with everything shown changes nothing. No thumbnails are
    // needed, so the reader is left empty.
    GRVEditedPhotoCollectionViewController chooser(editedPhotos(250), {});
    EXPECT_EQ(chooser.shownCount(), 120);
    chooser.loadItem();
    EXPECT_EQ(chooser.shownCount(), 240);
    chooser.loadItem();
    EXPECT_EQ(chooser.shownCount(), 250);
    chooser.loadItem();
    EXPECT_EQ(chooser.shownCount(), 250);
    EXPECT_EQ(GRVEditedPhotoCollectionViewController::nextPageSize(240, 250), 10);
}

TEST(EditedPhotoChooser, VisibleRangeArithmetic)
{
    // A range is a first index and a count of items, in whole rows. With y 400, height 300 and
    // rows of 170, the view runs from row 2 (400 / 170) to row 4 (700 / 170), so three rows of two
    // items start at index 4. With 7 items in total only 4, 5 and 6 remain. A view ending exactly
    // on a row's edge counts the next row too, which is why height 170 gives four items and not
    // two.
    struct Case {
        double y, height, itemHeight;
        int columns, total;
        RowRange range;
    } cases[] = {
        {400, 300, 170, 2, 250, {4, 6}},
        {400, 300, 170, 2, 7, {4, 3}},     // capped by the total
        {0, 170, 170, 2, 250, {0, 4}},
        {0, 300, 0, 2, 250, {}},           // no item height yet
        {0, 300, 170, 2, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(GRVEditedPhotoCollectionViewController::rangeIndexAtVisibleRect(c.y, c.height, c.itemHeight,
                                                                                  c.columns, c.total),
                  c.range);
    }
}

TEST(EditedPhotoChooser, BulkChoicesAndTheirTotals)
{
    GRVEditedPhotoCollectionViewController chooser(editedPhotos(3), {});
    QSignalSpy changed(&chooser, &GRVEditedPhotoCollectionViewController::checksChanged);
    QSignalSpy state(&chooser, &GRVEditedPhotoCollectionViewController::changeSelectBtnCheckState);
    // The select value is 1 when everything is checked, 0 when nothing is and -1 for a mixture.
    // Choosing all originals is a mixture, because the edited versions stay unchecked: 3003 bytes
    // for the originals, 30 for the edited side, 3033 for both.
    struct Step {
        const char *name;
        std::function<void()> act;
        qint64 size;
        int select;
    } steps[] = {
        {"originals", [&] { chooser.selectOriginalPhotos(); }, 1000 + 1001 + 1002, -1},
        {"filtered", [&] { chooser.selectFilteredPhotos(); }, 30, -1},
        {"all", [&] { chooser.selectAllPhoto(); }, 3003 + 30, 1},
        {"none", [&] { chooser.deselectAllPhoto(); }, 0, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // takeLast must not be called on an empty list, so the fatal check comes first. Reading
        // the newest emission lets one action announce more than one change, as long as the last
        // carries the final total.
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_EQ(changed.takeLast().at(0).toLongLong(), s.size);
        EXPECT_EQ(chooser.selectState(), s.select);
    }
    // One version of one photo: some checked.
    chooser.setVersionState(1, false, 1);
    EXPECT_EQ(state.takeLast().at(0).toInt(), -1);
    chooser.setVersionState(1, false, 0);
    EXPECT_EQ(state.takeLast().at(0).toInt(), 0);
    // An unknown photo number is ignored: no version becomes checked through it.
    chooser.setVersionState(99, true, 1);   // no such photo
    EXPECT_EQ(chooser.checkedVersions(), 0);
}

QByteArray jpeg(QColor colour)
{
    // The picture is deliberately not square, so a 110 by 110 thumbnail made from it cannot be the
    // picture merely passed through. A new QImage has uninitialised pixels, hence the fill.
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return data;
}

TEST(EditedPhotoChooser, ThumbnailsLoadOnceAndAnUnreadableSideIsRetried)
{
    // Atomic, so the count holds whichever thread the chooser calls the reader on.
    std::atomic<int> reads{0};
    auto reader = [&](const QString &path) -> std::optional<QByteArray> {
        ++reads;
        if (path.contains(QLatin1String("IMG_1/")))
            return std::nullopt;   // photo 1's edited file cannot be read
        return jpeg(Qt::red);
    };
    // The chooser gets the reader as a callable that refers to this test's counter, so the counter
    // is declared ahead of the chooser and outlives it.
    GRVEditedPhotoCollectionViewController chooser(editedPhotos(2), reader);
    QSignalSpy loaded(&chooser, &GRVEditedPhotoCollectionViewController::thumbnailLoaded);
    chooser.loadingCollectionThumbnilImage({}, {0, 2});
    // The signal comes once for each photo, not for each side, and also for a photo with a side
    // that could not be read.
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 30000);
    const GRVPhotoList &photos = chooser.photos();
    // The flag stays set on a photo whose sides were both read and is cleared where one failed.
    // That is what lets the second pass skip photo 0 and take up photo 1 again. The side that
    // could be read keeps its picture meanwhile.
    EXPECT_TRUE(photos[0]->loadingImage());
    EXPECT_EQ(photos[0]->oriImage().size(), QSize(110, 110));
    EXPECT_FALSE(photos[1]->loadingImage());
    EXPECT_FALSE(photos[1]->oriImage().isNull());
    EXPECT_TRUE(photos[1]->editedImage().isNull());
    // Counted before the second pass: photo 1 has both its sides read again, the good one
    // included, which makes two more reads. Reading photo 0 as well would make four.
    const int before = reads;
    chooser.loadingCollectionThumbnilImage({0, 2}, {0, 2});
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 3, 30000);
    EXPECT_EQ(reads, before + 2);   // only photo 1 again
}

// --- detail tables ------------------------------------------------------------------------

QList<GRVFileDataPtr> cacheFiles()
{
    QList<GRVFileDataPtr> files;
    // The names mix upper and lower case and stand in no sorted order, and the sizes include a
    // zero. Sorting by name, sorting by size and the text for an empty file can thus all be told
    // from the order given. The sizes add up to 400, with every file ticked.
    const std::pair<const char *, qint64> rows[] = {{"b10.THM", 300}, {"A2.THM", 0}, {"a1.THM", 100}};
    for (auto [name, size] : rows) {
        auto f = std::make_shared<GRVFileData>();
        f->fileName = QString::fromLatin1(name);
        f->filePath = QStringLiteral("/DCIM/.THMB/") + f->fileName;
        f->fileSize = size;
        f->checkState = 1;
        files << f;
    }
    return files;
}

// Only photo formats make a thumbnail: a vector picture under a photo's name stays blank.
TEST(EditedPhotoChooser, ThumbnailsComeOnlyFromPhotoFormats)
{
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPG"));
    // The same call on a real photo is the control: it shows that the blank result below comes
    // from the format and not from a function that makes no thumbnails.
    EXPECT_EQ(GRVEditedPhotoCollectionViewController::thumbnailFrom(jpeg).size(), QSize(110, 110));
    // The drawing is well formed and has a size of its own, so Qt could render it wherever its SVG
    // image plugin is installed. A null thumbnail therefore means the format was turned away.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                           "<rect width=\"100\" height=\"100\" fill=\"red\"/></svg>";
    EXPECT_TRUE(GRVEditedPhotoCollectionViewController::thumbnailFrom(svg).isNull());
}

TEST(JunkItemsModel, TogglesHeaderStateAndCheckedSize)
{
    GRVJunkItemsModel model;
    EXPECT_EQ(model.headerState(), 0);   // empty
    const auto files = cacheFiles();
    // The model takes shared pointers to the files, so a tick changed in the table is written into
    // the same records the list here still holds.
    model.setFiles(files);
    EXPECT_EQ(model.headerState(), 1);
    EXPECT_EQ(model.checkedSize(), 400);
    const QModelIndex box = model.index(0, GRVJunkItemsModel::CheckCol);
    // Row 0 is the 300-byte file, as setFiles keeps the given order. Without it 100 of the 400
    // bytes stay ticked and the header turns to -1, the value for a mixture.
    ASSERT_TRUE(model.setData(box, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(files[0]->checkState, 0);   // the scan's own record
    EXPECT_EQ(model.headerState(), -1);
    EXPECT_EQ(model.checkedSize(), 100);
    ASSERT_TRUE(model.setData(box, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.checkedSize(), 400);
    model.setAllselectState(0);
    EXPECT_EQ(model.headerState(), 0);
    EXPECT_EQ(model.checkedSize(), 0);
    // Row 1 is the file of size 0, which is displayed as a padded dash and not as a zero figure.
    EXPECT_EQ(model.data(model.index(1, GRVJunkItemsModel::Size), Qt::DisplayRole).toString(), "     -");
}

TEST(JunkItemsModel, SortsByTheNameShownAndBySize)
{
    GRVJunkItemsModel model;
    model.setFiles(cacheFiles());
    // Case is ignored: a plain comparison by character code would put "A2.THM" ahead of "a1.THM".
    model.sort(GRVJunkItemsModel::Name, Qt::AscendingOrder);
    EXPECT_EQ(model.nameAt(0), "a1.THM");
    EXPECT_EQ(model.nameAt(1), "A2.THM");
    EXPECT_EQ(model.nameAt(2), "b10.THM");
    model.sort(GRVJunkItemsModel::Size, Qt::DescendingOrder);
    EXPECT_EQ(model.nameAt(0), "b10.THM");
    model.sort(GRVJunkItemsModel::Size, Qt::AscendingOrder);
    EXPECT_EQ(model.nameAt(0), "A2.THM");
    // A request on the tick column leaves the order of the last real sort, smallest first, as it
    // was.
    model.sort(GRVJunkItemsModel::CheckCol, Qt::DescendingOrder);   // does not sort
    EXPECT_EQ(model.nameAt(0), "A2.THM");
}

// --- the page -----------------------------------------------------------------------------

class JunkPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_shared<ScriptedEngine>();
        GRVJunkRunController::Options options;
        options.restMs = 0;
        // Each test has a notification centre of its own, so an observer hears the totals of this
        // page only.
        options.statisticsCenter = &statistics;
        page = std::make_unique<GRVPhotoJunksCleanViewController>(engine, &window, options);
        page->view()->resize(740, 572);
        // Qt reports a widget as visible only when its ancestors are shown too, so the visibility
        // checks in the tests need the page on screen, be it an offscreen one.
        page->view()->show();
    }
    void scan()
    {
        // The spy is connected before the scan starts, and wait counts only signals that arrive
        // after it is called. The helper therefore relies on scanFinished coming through the event
        // loop and not from inside scanPhotoTrash.
        QSignalSpy done(&page->controller(), &GRVJunkRunController::scanFinished);
        page->scanPhotoTrash();
        ASSERT_TRUE(done.wait(60000));
    }

    std::shared_ptr<ScriptedEngine> engine;
    FakeWindow window;
    NotificationCenter statistics;
    // Declared last, so destroyed first: the page is given pointers to the window and the
    // statistics centre, and both must still exist while it is torn down.
    std::unique_ptr<GRVPhotoJunksCleanViewController> page;
};

TEST_F(JunkPageTest, ScanShowsTilesAndCarriesStateToTheWindow)
{
    page->scanPhotoTrash();
    // State and button title change inside the call itself, before any event is processed. The end
    // of the scan needs the event loop, so a spy made after these checks still catches it.
    EXPECT_EQ(window.cleanState, GRVPageState::Running);
    EXPECT_EQ(window.sign.titleStr(), StringTable::localizedString("MainButton_Stop"));
    QSignalSpy done(&page->controller(), &GRVJunkRunController::scanFinished);
    ASSERT_TRUE(done.wait(60000));
    EXPECT_EQ(window.cleanState, GRVPageState::Listed);
    EXPECT_EQ(window.sign.titleStr(), StringTable::localizedString("MainButton_Clean"));
    EXPECT_TRUE(window.sign.isEnabled());
    // isHidden looks at the label's own flag, whereas isVisible would also ask whether the window
    // around it is shown.
    EXPECT_FALSE(window.total.isHidden());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(page->tileButton(i), nullptr);
        EXPECT_FALSE(page->ring(i)->isVisible());
    }
}

TEST_F(JunkPageTest, DetailChoicesPostTheTotal)
{
    scan();
    // The starting value is one that no total can have, so a missing notification cannot pass for
    // a posted figure.
    qint64 posted = -1;
    statistics.addObserver(QStringLiteral("Statistics_Size"),
                           [&](const Notification &n) { posted = n.userInfo.value("TotalSize").toLongLong(); });
    page->enteredPhotoCachesDetails();
    EXPECT_EQ(page->content(), GRVPhotoJunksCleanViewController::Content::CacheDetail);
    auto *model = page->photoCachesModel();
    ASSERT_EQ(model->rowCount(), 2);
    // Unticking the first of two cache files leaves 500 bytes over the three categories. The total
    // posted is that of the whole page, not of the detail on screen.
    model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(posted, 200 + 200 + 100);
    page->enteredFilterDetails();
    ASSERT_NE(page->filterController(), nullptr);
    auto *chooser = page->filterController();
    // The menu text acts on the detail now open, the edited photos. Their 200 bytes leave the
    // total, which goes from 500 to 300.
    page->pupoBtn(QStringLiteral("Deselect All"));
    EXPECT_EQ(posted, 200 + 100);
    page->backBtn();
    page->enteredFilterDetails();
    EXPECT_EQ(page->filterController(), chooser);   // reused until Back on the action button
    // Leaving the detail and coming back neither restores nor loses a tick: the page's own sum
    // still equals the last one posted.
    EXPECT_EQ(page->getCheckSize(), 300);
}

TEST_F(JunkPageTest, CleanAsksFirstAndShowsWhatWasFreed)
{
    engine->photoFreed = 1234;
    scan();
    page->cleanPhotoTrash();
    // The panel may still be moving into place, so a running animation counts as shown. The same
    // holds wherever a question is checked right after the call that raises it.
    EXPECT_TRUE(page->dialog()->isShown(GRVAlertOperationViewController::Panel::Confirmation)
                || page->dialog()->isAnimating());
    page->cancelBtnOperation();
    // The engine records its photo cleans, so an empty list proves that No stopped the run before
    // it reached the engine and not just before the result page.
    EXPECT_TRUE(engine->photoCleans.empty());
    EXPECT_EQ(window.cleanState, GRVPageState::Listed);

    page->cleanPhotoTrash();
    QSignalSpy cleaned(&page->controller(), &GRVJunkRunController::cleanFinished);
    page->cleanBtnOperation();
    // The window is marked busy as soon as Yes is given. It may stay so for a while after
    // cleanFinished, which is why the release is waited for further down.
    EXPECT_TRUE(window.busy);
    ASSERT_TRUE(cleaned.wait(60000));
    EXPECT_EQ(window.cleanState, GRVPageState::Finished);
    EXPECT_EQ(window.sign.titleStr(), StringTable::localizedString("MainButton_Back"));
    EXPECT_EQ(window.deviceSizeLoads, 1);
    EXPECT_EQ(page->content(), GRVPhotoJunksCleanViewController::Content::Complete);
    const auto *prompt = page->view()->findChild<QLabel *>(QStringLiteral("_completePromptTextField"));
    ASSERT_NE(prompt, nullptr);
    // The figure shown is 1433: the 1234 bytes scripted for the photo clean plus the 199 that the
    // same run frees beside it.
    EXPECT_TRUE(prompt->text().contains(MyHelper::getFileSizeString(1234 + 199, 1))) << prompt->text().toStdString();
    EXPECT_TRUE(prompt->text().contains(QStringLiteral("restored on the device")));
    QTRY_VERIFY_WITH_TIMEOUT(!window.busy, 30000);
    page->backView(std::nullopt);
    EXPECT_EQ(window.cleanState, GRVPageState::Idle);
    EXPECT_EQ(page->content(), GRVPhotoJunksCleanViewController::Content::Tiles);
}

// Whenever a scan's result is shown (a stopped scan, with or without something found; a complete
// scan, ticked or not; a clean's result), Scan again is offered and starts a new scan at once.
TEST_F(JunkPageTest, ScanAgainIsOfferedWheneverAResultIsShown)
{
    using Content = GRVPhotoJunksCleanViewController::Content;
    // Two semaphores hold the scan at a chosen item: the hook releases reached when it gets there,
    // then blocks on gate until the test lets it go on.
    std::binary_semaphore reached{0}, gate{0};
    const auto stopAt = [&](int type, int item) {
        // The item number is copied because it is a parameter of the outer call. The semaphores
        // are taken by reference and outlive the hook, which is removed again below.
        engine->scripts[type].beforeItem = [&, item](int, int i) {
            if (i == item) {
                reached.release();
                gate.acquire();
            }
        };
        page->scanPhotoTrash();
        // The test polls with try_acquire while events are processed. A blocking acquire would
        // stop the GUI thread, and with it whatever the scan sends there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reached.try_acquire(); }, 60000));
        // The scanner is still held here, so scanFinished cannot have been sent yet. For the same
        // reason Stop is pressed before the gate opens: the question is then sure to come ahead of
        // the scan's end.
        QSignalSpy done(&page->controller(), &GRVJunkRunController::scanFinished);
        page->stopScanPhotoTrash();
        gate.release();
        page->cleanBtnOperation();   // Yes
        ASSERT_TRUE(done.wait(60000));
        // Without this the scan started by Scan again would stop at the same item, with nobody
        // left to open the gate.
        engine->scripts[type].beforeItem = {};
    };
    struct Case
    {
        const char *name;
        std::function<void()> reach;
        GRVPageState state;
        Content content;
    };
    // Each case brings the page to a result by a different route and names the state it must end
    // in. A stop that found something is Listed like a complete scan. One that found nothing is
    // Finished, the same state as after a clean, though the tiles stay on screen.
    const Case cases[] = {
        {"stopped with something found and ticked", [&] { stopAt(46, 0); }, GRVPageState::Listed, Content::Tiles},
        {"stopped with nothing found", [&] { stopAt(44, 1); }, GRVPageState::Finished, Content::Tiles},
        {"a complete scan", [&] { scan(); }, GRVPageState::Listed, Content::Tiles},
        {"a complete scan, then a visit of a detail and back",
         [&] {
             scan();
             page->enteredPhotoCachesDetails();
             page->backBtn();
         },
         GRVPageState::Listed, Content::Tiles},
        {"a clean's result",
         [&] {
             scan();
             QSignalSpy cleaned(&page->controller(), &GRVJunkRunController::cleanFinished);
             page->cleanPhotoTrash();
             EXPECT_FALSE(page->view()->findChild<QAbstractButton *>(QStringLiteral("_scanAgainFoundBtn"))->isVisible())
                 << "not beside the clean's question";
             page->cleanBtnOperation();
             ASSERT_TRUE(cleaned.wait(60000));
         },
         GRVPageState::Finished, Content::Complete},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        cs.reach();
        ASSERT_EQ(window.cleanState, cs.state);
        ASSERT_EQ(page->content(), cs.content);
        // The result page of a clean and the tiles page have separate buttons for the same action,
        // so the object name depends on the content shown.
        QAbstractButton *again = page->view()->findChild<QAbstractButton *>(
            cs.content == Content::Complete ? QStringLiteral("_scanAgainBtn") : QStringLiteral("_scanAgainFoundBtn"));
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->isVisible());
        // A button without text of its own is accepted too. One that has text must carry the
        // localized title.
        EXPECT_EQ(again->text().isEmpty() ? StringTable::localizedString("Clean_Scan_Again") : again->text(),
                  StringTable::localizedString("Clean_Scan_Again"));
        QSignalSpy started(&page->controller(), &GRVJunkRunController::scanStarted);
        QSignalSpy done(&page->controller(), &GRVJunkRunController::scanFinished);
        QTest::mouseClick(again, Qt::LeftButton);
        // The scan starts within the click, with no question in between, so the signal is counted
        // before any further event is processed.
        EXPECT_EQ(started.count(), 1) << "a new scan at once";
        EXPECT_EQ(window.cleanState, GRVPageState::Running);
        EXPECT_EQ(page->content(), Content::Tiles);
        ASSERT_TRUE(done.wait(60000));
        EXPECT_EQ(window.cleanState, GRVPageState::Listed);
        QAbstractButton *found = page->view()->findChild<QAbstractButton *>(QStringLiteral("_scanAgainFoundBtn"));
        EXPECT_TRUE(found->isVisible()) << "and again from its result";
        // Back to Scan for the next case.
        QSignalSpy back(&page->controller(), &GRVJunkRunController::wentBack);
        page->controller().backView();
        if (back.isEmpty()) {
            for (const auto &photo : page->controller().getFilterPhotoScan()->photoItems())
                photo->setOriCheckState(0);
            for (const auto &photo : page->controller().getPhotoTrashScan()->photoItems())
                photo->setCheckState(0);
            for (const auto &file : page->controller().getPhotoCachesScan()->getScanResult().scanItems)
                file->checkState = 0;
            // The records were changed behind the models, so the controller has to be told before
            // Back is tried a second time. The next case needs the page in Idle.
            page->controller().checksChanged();
            page->controller().backView();
        }
        ASSERT_EQ(window.cleanState, GRVPageState::Idle);
        EXPECT_FALSE(found->isVisible()) << "nothing shown, nothing to scan again";
    }
}

// A row reads "Cleaned" only once its change is in place: the engine leaving the category's step
// (a failure before the commit, a stop, nothing of it cleaned) leaves the row as it was.
TEST_F(JunkPageTest, ARowIsCleanedOnlyOnceItsChangeIsInPlace)
{
    struct Case
    {
        const char *name;
        bool success;
        GRVCleanItemResult::Outcome outcome;
        bool cleaned;
    };
    const Case cases[] = {
        {"the step failed before the commit", false, GRVCleanItemResult::Outcome::NotRun, false},
        {"the step ended with nothing of the row cleaned", true, GRVCleanItemResult::Outcome::Dropped, false},
        {"the change is in place", true, GRVCleanItemResult::Outcome::Cleaned, true},
    };
    const QString cleanedText = StringTable::localizedString("Clean_View_Txt9");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scan();
        ASSERT_GE(engine->made.size(), 3u);
        // Each case scans anew and the list of scanners keeps growing, so the one wanted is
        // counted from the end: the first of the latest three, whose row is checked below as row
        // 0.
        NotificationCenter *center = &engine->made[engine->made.size() - 3]->notificationCenter();
        std::binary_semaphore told{0}, go{0};
        // The hook posts one result through the scanner's centre and then holds the clean. The row
        // can so be read after its step was reported but before the end of the clean changes the
        // page.
        engine->duringClean = [&] {
            auto result = std::make_shared<GRVCleanResult>();
            result->success = c.success;
            GRVCleanItemResult item;
            item.action = GRVCleanItemResult::Action::KeepOriginal;
            item.outcome = c.outcome;
            item.path = QStringLiteral("DCIM/100APPLE/IMG_0001.JPG");
            result->items.push_back(item);
            GRVAbstractScanClean::postCompleteClean(*center, 44, result);
            told.release();
            go.acquire();
        };
        QSignalSpy ringDone(&page->controller(), &GRVJunkRunController::ringComplete);
        QSignalSpy finished(&page->controller(), &GRVJunkRunController::cleanFinished);
        page->cleanPhotoTrash();
        page->cleanBtnOperation();
        ASSERT_TRUE(QTest::qWaitFor([&] { return told.try_acquire(); }, 60000));
        // The wait just before also processes events, so the signal may be in already.
        // QSignalSpy::wait counts new emissions only, hence the look at the count first.
        ASSERT_TRUE(ringDone.count() > 0 || ringDone.wait(60000));
        EXPECT_EQ(page->sizeLabel(0)->text() == cleanedText, c.cleaned) << page->sizeLabel(0)->text().toStdString();
        go.release();
        ASSERT_TRUE(finished.wait(60000));
        // The hook refers to the case and to semaphores that end with this turn of the loop, so it
        // is removed before they go.
        engine->duringClean = {};
        page->backView(std::nullopt);
        ASSERT_EQ(window.cleanState, GRVPageState::Idle);
    }
}

// A device that stopped answering since the scan cleans nothing: Clean is refused, and the
// window no longer says what is "ticked to clean" beside the disabled button.
TEST_F(JunkPageTest, AFrozenDevicesPageDoesNotOfferWhatIsTickedToClean)
{
    scan();
    // These two checks make sure the label was shown and did speak of ticked items before the
    // device fell silent. Otherwise its being hidden at the end would prove nothing.
    ASSERT_FALSE(window.total.isHidden());
    ASSERT_TRUE(window.total.text().contains(StringTable::localizedString("Clean_View_Txt15")));
    // Set after the scan, so the results are complete and it is the check made at Clean that meets
    // the silence.
    engine->reachNow = DeviceReach::Silent;
    page->cleanPhotoTrash();
    EXPECT_TRUE(engine->photoCleans.empty());
    EXPECT_FALSE(window.sign.isEnabled());
    EXPECT_TRUE(window.total.isHidden()) << window.total.text().toStdString();
}

// A category the scan found something in opens from anywhere on its row, as from its chevron.
TEST_F(JunkPageTest, AWholeRowOpensWhatItFound)
{
    using Content = GRVPhotoJunksCleanViewController::Content;
    scan();
    // Listed in the order of the rows, so the index serves for both the button and the detail it
    // must open.
    const Content opened[] = {Content::EditedDetail, Content::TrashDetail, Content::CacheDetail};
    for (int i = 0; i < kJunkCategoryCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(page->tileButton(i), nullptr);
        QWidget *row = page->tileButton(i)->parentWidget();
        // The click goes to the row widget itself, 60 pixels in and at half its height, and not to
        // the button inside it. The row must therefore handle it on its own.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2));
        EXPECT_EQ(page->content(), opened[i]);
        page->backBtn();
        ASSERT_EQ(page->content(), Content::Tiles);
    }
}

// Stop pressed as the last scanner ended: the scan finishes with the question on screen. The
// page takes the question away, and the window's Clean button works.
TEST_F(JunkPageTest, AStopQuestionTheScanOutranIsTakenAway)
{
    std::binary_semaphore reached{0}, gate{0};
    // The hook holds the last scanner after its work is done but before it returns. Stop is
    // pressed in that gap, so the question is up while nothing is left to interrupt.
    engine->scripts[4].afterScan = [&](int) {
        reached.release();
        gate.acquire();
    };
    QSignalSpy done(&page->controller(), &GRVJunkRunController::scanFinished);
    page->scanPhotoTrash();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached.try_acquire(); }, 60000));
    page->stopScanPhotoTrash();
    EXPECT_TRUE(page->dialog()->isShown(GRVAlertOperationViewController::Panel::Confirmation)
                || page->dialog()->isAnimating());
    gate.release();
    ASSERT_TRUE(done.wait(60000));
    // The panel may leave with an animation, so its absence is waited for and not checked at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !page->dialog()->isShown(GRVAlertOperationViewController::Panel::Confirmation); }, 60000));
    page->cleanBtnOperation();   // a late "Yes" finds nothing to stop
    EXPECT_EQ(window.cleanState, GRVPageState::Listed);
    EXPECT_TRUE(window.sign.isEnabled());
    // Taking the question away must also leave the scanner's control unpaused.
    EXPECT_FALSE(engine->made[0]->control()->isPause());
}

// The clean question says several things: under its title, each of them is a left-aligned
// paragraph, whole within the panel; the next plain question is centred again.
TEST_F(JunkPageTest, TheCleanQuestionHasATitleAndLeftAlignedParagraphs)
{
    using Panel = GRVAlertOperationViewController::Panel;
    scan();
    page->cleanPhotoTrash();
    QWidget *panel = page->dialog()->panel(Panel::Confirmation);
    ASSERT_NE(panel, nullptr);
    auto *field = panel->findChild<QLabel *>(QStringLiteral("beforeTextField"));
    ASSERT_NE(field, nullptr);
    // The label's text carries extra break marks for wrapping, which would split the strings
    // searched for, so they are taken out first.
    const QString shown = TextBreaks::withoutBreaks(field->text());
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>%1</b>").arg(StringTable::localizedString("Clean_Confirm_Title").toHtmlEscaped())))
        << shown.toStdString();
    const QStringList paragraphs =
        GRVPhotoJunksCleanViewController::cleanQuestionText(page->controller().cleanPlan()).split(QLatin1Char('\n'));
    ASSERT_GE(paragraphs.size(), 3);
    for (const QString &paragraph : paragraphs)
        EXPECT_TRUE(shown.contains(QStringLiteral(">%1</p>").arg(paragraph.toHtmlEscaped()))) << paragraph.toStdString();
    // The alignment also holds a vertical flag, which the mask removes before the comparison.
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // Wrapped at its present width the text must need no more height than the label has, or its
    // last lines would be cut. The next check keeps the label's lower edge within the panel.
    EXPECT_LE(field->heightForWidth(field->width()), field->height());
    EXPECT_LE(field->geometry().bottom(), panel->height());
    page->cancelBtnOperation();

    // The same label is used again for a plain question, so the alignment and markup of the last
    // one must be reset.
    page->dialog()->showCleanBeforeStatus(QStringLiteral("Stop the scan?"), QStringLiteral("No"), QStringLiteral("Yes"));
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(field->text(), QStringLiteral("Stop the scan?"));
}

TEST(JunkPageTexts, CleanQuestionNamesWhatHappens)
{
    // The figures differ from one another, so no sentence can pass with another's number. Photos
    // that go as a whole are counted together: 2 edited and 5 trashed make the 7 expected below.
    GRVJunkCleanPlan plan;
    plan.cacheFiles = 3;
    plan.editsDropped = 1;
    plan.wholeEdited = 2;
    plan.trashedPhotos = 5;
    plan.originalsReplaced = 4;
    const QString text = GRVPhotoJunksCleanViewController::cleanQuestionText(plan);
    EXPECT_TRUE(text.contains(StringTable::localizedString("Clean_Confirm_Caches").arg(3)));
    EXPECT_TRUE(text.contains(StringTable::localizedString("Clean_Confirm_Edits").arg(1)));
    EXPECT_TRUE(text.contains(StringTable::localizedString("Clean_Confirm_Whole").arg(7)));
    EXPECT_TRUE(text.contains(StringTable::localizedString("Clean_Confirm_Replace").arg(4)));

    // Without an error id the engine's own message is shown. With one, as in the next report, the
    // localized sentence for that id is shown, and the repair text has to survive beside it.
    GRVJunkCleanReport failed;
    failed.photoCleanSucceeded = false;
    failed.photoCleanError = QStringLiteral("no lock");
    EXPECT_TRUE(GRVPhotoJunksCleanViewController::completionText(failed).contains(QStringLiteral("no lock")));

    // A cause in the user's words keeps what taking the clean back told beside it.
    GRVJunkCleanReport changed;
    changed.photoCleanSucceeded = false;
    changed.photoLibraryUnchanged = true;
    changed.photoCleanErrorId = QStringLiteral("Junk_Why_Library_Changed");
    changed.photoCleanRepair = StringTable::localizedString("Repair_LogLost").arg(QStringLiteral("/backup/log"));
    const QString changedText = GRVPhotoJunksCleanViewController::completionText(changed);
    EXPECT_TRUE(changedText.contains(StringTable::localizedString("Junk_Why_Library_Changed"))) << changedText.toStdString();
    EXPECT_TRUE(changedText.contains(changed.photoCleanRepair)) << changedText.toStdString();
}

// Before the clean: deleting is permanent, where the database copy is kept (when the database
// changes at all), and what the figure at the bottom counts.
TEST(JunkPageTexts, CleanQuestionSaysWhatCannotBeUndoneAndWhatIsKept)
{
    GRVJunkCleanPlan plan;
    plan.trashedPhotos = 2;
    plan.checkedBytes = 123456;
    plan.backupFolder = QStringLiteral("/home/someone/.local/share/CorvoPhoto/CleanBackup/SIMSERIAL");
    const QString text = GRVPhotoJunksCleanViewController::cleanQuestionText(plan);
    EXPECT_TRUE(text.contains(StringTable::localizedString("Clean_Confirm_Permanent")));
    EXPECT_TRUE(text.contains(StringTable::localizedString("Clean_Confirm_Backup").arg(plan.backupFolder)));
    EXPECT_TRUE(text.contains(StringTable::localizedString("Clean_Confirm_Total").arg(MyHelper::getFileSizeString(123456, 1))));
    // If a lookup gave back the bare key for a missing string, the backup check above would
    // compare the key with itself. This makes sure there is a real sentence behind it.
    EXPECT_NE(StringTable::localizedString("Clean_Confirm_Backup"), QStringLiteral("Clean_Confirm_Backup"));

    GRVJunkCleanPlan caches;
    caches.cacheFiles = 3;
    caches.checkedBytes = 60;
    const QString cachesText = GRVPhotoJunksCleanViewController::cleanQuestionText(caches);
    EXPECT_TRUE(cachesText.contains(StringTable::localizedString("Clean_Confirm_Permanent")));
    // Only the words ahead of the placeholder are searched for, so the sentence would be caught
    // with any folder in it. Removing cache files alone leaves the database as it is, and no copy
    // is mentioned.
    EXPECT_FALSE(cachesText.contains(StringTable::localizedString("Clean_Confirm_Backup").section(u'%', 0, 0)));
}

// After a failed clean the page says only what the engine checked: "left as it was" when it
// was, "cut off, finished or undone on the next connect" when the device went away midway.
TEST(JunkPageTexts, AFailureSaysOnlyWhatWasChecked)
{
    struct Case {
        bool unchanged, interrupted;
        const char *key;
    } cases[] = {{true, false, "Clean_Failed_Text"}, {false, true, "Clean_Cut_Text"}, {false, false, "Clean_Failed_Unchecked"}};
    // Takes what follows the first full stop of the failure text, the part that claims nothing
    // changed. It must not be empty, because contains is true for an empty string and the check in
    // the loop would lose its meaning.
    const QString leftAsItWas = StringTable::localizedString("Clean_Failed_Text").section(u'.', 1);
    ASSERT_FALSE(leftAsItWas.trimmed().isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        GRVJunkCleanReport report;
        report.photoCleanRan = true;
        report.photoCleanSucceeded = false;
        report.photoCleanError = QStringLiteral("the device went away");
        report.photoLibraryUnchanged = c.unchanged;
        report.photoCleanInterrupted = c.interrupted;
        const QString text = GRVPhotoJunksCleanViewController::completionText(report);
        EXPECT_TRUE(text.contains(StringTable::localizedString(c.key).arg(report.photoCleanError))) << text.toStdString();
        // Checked in both directions: the claim appears when the library was found unchanged and
        // is absent in the other two cases, even though their error message is the same.
        EXPECT_EQ(text.contains(leftAsItWas), c.unchanged) << text.toStdString();
    }
}

// The result says what was freed; where that is not the figure that was ticked, it says why.
TEST(JunkPageTexts, TheFreedFigureAgreesWithTheTickedOneOrTheDifferenceIsExplained)
{
    // A difference is explained whether more or less was freed than ticked. Equal figures need no
    // explanation, two zeros included.
    struct Case {
        qint64 ticked, freed;
        bool explained;
    } cases[] = {{4'000'000, 4'000'000, false},
                 {4'000'000, 4'800'000, true},
                 {4'000'000, 3'100'000, true},
                 {0, 0, false},
                 // A clean that freed nothing (it failed, or nothing was cleaned) has nothing to explain.
                 {82'000'000, 0, false}};
    // The words after the first placeholder stay the same for any figures, so they tell whether
    // the explanation is there without formatting the numbers into it.
    const QString why = StringTable::localizedString("Clean_Freed_Differs").section(QStringLiteral("%1"), 1);
    ASSERT_FALSE(why.trimmed().isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.freed);
        GRVJunkCleanReport report;
        report.photoCleanRan = true;
        report.bytesTicked = c.ticked;
        report.bytesFreed = c.freed;
        const QString text = GRVPhotoJunksCleanViewController::completionText(report);
        // The freed figure opens the text in every case, at zero bytes as well. The ticked figure
        // is required only beside the explanation, where the reader needs both to compare.
        EXPECT_TRUE(text.startsWith(StringTable::localizedString("TransComplete_Text_1")
                                        .arg(MyHelper::getFileSizeString(c.freed, 1))))
            << text.toStdString();
        EXPECT_EQ(text.contains(why), c.explained) << text.toStdString();
        if (c.explained) {
            EXPECT_TRUE(text.contains(MyHelper::getFileSizeString(c.ticked, 1))) << text.toStdString();
        }
    }
}

} // namespace
