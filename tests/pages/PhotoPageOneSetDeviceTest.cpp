// The photo page in the real main window over the simulated demo device: on every page that
// shows photos, what its header counts, what it lists, what Select All chooses, what an export
// would write and what a delete would ask for are one set of records.
#include <AtcServiceHost.h>
#include <AlbumTileModel.h>
#include "../support/WindowDeviceFixture.h"

#include <DeviceSimFixture.h>
#include <GRVAlbumsMainViewController.h>
#include <GRVAlbumsViewController.h>
#include <GRVAlertOperationViewController.h>
#include <GRVBlankDraggableCollectionView.h>
#include <GRVCameraRollViewController.h>
#include <GRVMainWindow.h>
#include <GRVMainWindowBar.h>
#include <GRVMainWindowController.h>
#include <GRVPageFactory.h>
#include <GRVPhotoClassViewController.h>
#include <GRVPhotoCollectionViewController.h>
#include <PhotoGridModel.h>
#include <PhotoLibraryGenerator.h>
#include <PhotoTableModel.h>
#include <SimulatedDevice.h>
#include <StringTable.h>

#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

namespace {

using Mode = GRVMainWindowController::WindowMode;

// The numbers of a text, added up ("210 Photos, 30 Videos" is 240).
int sumOfNumbers(const QString &text)
{
    // Stays 0 for a text without digits, so a label that shows no number can't match a page that
    // lists something.
    int sum = 0;
    // Each run of digits counts as a number of its own: a grouped "1,234" would add up to 1 + 234
    // = 235, so the labels read here must write their counts ungrouped.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\d+")).globalMatch(text);
    while (it.hasNext())
        sum += it.next().captured().toInt();
    return sum;
}

// Records are told apart by address, not by content. A set drops order and repeats, so three
// entries with one repeated give two keys; comparing that size with the list's reveals duplicates.
// The keys don't keep the records alive: use them only while a list still holds them.
QSet<const GRVPhotoEntity *> keysOf(const GRVPhotoList &records)
{
    QSet<const GRVPhotoEntity *> keys;
    for (const GRVPhotoEntityPtr &e : records)
        keys.insert(e.get());
    return keys;
}

// One page to open and the view to open it in. The album title is read for Album and Burst only;
// SharedAlbum takes the first shared tile, whatever its title.
struct Case
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    enum Where { CameraRoll, PhotoLibrary, Album, Burst, SharedAlbum } where;
    bool list;
    // For an album: the tile's title (the name shown under it).
    const char *album = "";
};

// gtest finds this by argument-dependent lookup and prints the name in failures instead of the
// struct's bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Each test starts with the library written and the window open but no device attached; plugIn()
// does that, so the page can't load a half-written library.
class PhotoPageOneSetDeviceTest : public WindowDeviceFixture, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        WindowDeviceFixture::SetUp();
        // Set before the window exists, so the page made on plug-in is the real class, which the
        // cast in plugIn() needs.
        GRVPageFactory::shared().setPhotoPageMaker(&GRVPhotoClassViewController::make);
        atc = std::make_unique<AtcServiceHost>(sim());
        device = &addDevice(QStringLiteral("iphone-9.3.5"), false);
        QString error;
        // A failure ends SetUp before the window is made; gtest then skips the test body but still
        // runs TearDown.
        ASSERT_TRUE(photolibgen::writeDemoLibrary(device->mediaPath(), &error)) << error.toStdString();
        window = std::make_unique<GRVMainWindow>();
        window->setAnimated(false);
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the device and the service behind it still exist; then the
        // service, which was built on sim(), and the simulation last.
        letTheWindowGo();
        atc.reset();
        DeviceSimFixture::TearDown();
    }

    GRVMainWindowController &controller() { return window->controller(); }
    GRVPhotoClassViewController *plugIn()
    {
        // Null when device mode isn't reached within 60 seconds or when the page is of another
        // class; the test asserts on the result before using it.
        device->attach();
        if (!QTest::qWaitFor([&] { return controller().windowMode() == Mode::Device; }, 60000))
            return nullptr;
        return dynamic_cast<GRVPhotoClassViewController *>(controller().photoViewController());
    }
    // Opens the album tile titled title on the albums page (two clicks); its count.
    static int openAlbum(GRVAlbumsViewController *tiles, const QString &title)
    {
        // Both failures, no tile controller and no such title, return -1, so the caller's check
        // for a count above 0 catches them along with an empty album.
        if (!tiles)
            return -1;
        for (int row = 0; row < tiles->model()->rowCount(); ++row) {
            const QModelIndex i = tiles->model()->index(row);
            if (i.data(Qt::DisplayRole).toString() != title)
                continue;
            // Read before the clicks, so the number is the one the tile showed before its album
            // opened.
            const int count = i.data(AlbumTileModel::CountRole).toInt();
            tiles->checkBtn(row, 1);
            tiles->checkBtn(row, 2);
            return count;
        }
        QStringList titles;   // named in the failure
        for (int row = 0; row < tiles->model()->rowCount(); ++row)
            titles << tiles->model()->index(row).data(Qt::DisplayRole).toString();
        ADD_FAILURE() << "tiles: " << titles.join(QStringLiteral(" | ")).toStdString();
        return -1;
    }
    // Scrolls a grid to its end until every page of it is in; false when they never all came.
    [[nodiscard]] static bool scrollToEnd(GRVPhotoCollectionViewController *grid)
    {
        GRVBlankDraggableCollectionView *view = grid->collectionView();
        return QTest::qWaitFor(
            [&] {
                // The maximum grows as rows come in, so it is read again on each poll; scrolling
                // once would stop at the end of the first rows. An empty grid is done at once,
                // with 0 of 0.
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
                return grid->model()->rowCount() == grid->model()->totalCount();
            },
            20000);
    }

    std::unique_ptr<AtcServiceHost> atc;
    devicesim::SimulatedDevice *device = nullptr;
};

TEST_P(PhotoPageOneSetDeviceTest, CountsListsSelectsExportsAndDeletesOneSet)
{
    const Case c = GetParam();
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);

    // The page's header: the grid's title above the photos, or the count on the album's tile.
    int header = -1;
    switch (c.where) {
    case Case::CameraRoll:
    case Case::PhotoLibrary: {
        // List cases pass through the grid too, because the header is read from the grid's title;
        // they switch to the list after the switch statement.
        c.where == Case::CameraRoll ? page->cameraClickBtn() : page->photoLibraryBtn();
        page->toCollectionView();
        auto *grid = c.where == Case::CameraRoll ? page->cameraCollectionView() : page->libCollectionView();
        ASSERT_TRUE(grid);
        header = sumOfNumbers(grid->titleLabel()->text());
        break;
    }
    case Case::Album:
    case Case::Burst:
    case Case::SharedAlbum: {
        page->albumsBtn();
        GRVAlbumsMainViewController *albums = page->albumMainView();
        ASSERT_TRUE(albums);
        ASSERT_TRUE(QTest::qWaitFor([&] { return albums->albumViewController() && albums->albumViewController()->model()->rowCount() > 0; }, 60000));
        if (c.where == Case::SharedAlbum) {
            GRVAlbumsViewController *shares = albums->photoShareViewController();
            ASSERT_TRUE(shares && shares->model()->rowCount() > 0);
            header = openAlbum(shares, shares->model()->index(0).data(Qt::DisplayRole).toString());
        } else {
            header = openAlbum(albums->albumViewController(), QString::fromLatin1(c.album));
        }
        ASSERT_GT(header, 0) << "no tile " << c.album;
        // Bursts are two levels deep: the "Bursts" tile leads to a page of further tiles, and the
        // first of those holds the photos. Its count replaces the outer tile's, which only had to
        // be above 0.
        if (c.where == Case::Burst) {
            GRVAlbumsMainViewController *bursts = albums->continuousShootingViewMainAlbum();
            ASSERT_TRUE(bursts);
            ASSERT_TRUE(QTest::qWaitFor([&] { return bursts->continuousShootingViewController() && bursts->continuousShootingViewController()->model()->rowCount() > 0; }, 60000));
            GRVAlbumsViewController *tiles = bursts->continuousShootingViewController();
            header = openAlbum(tiles, tiles->model()->index(0).data(Qt::DisplayRole).toString());
            ASSERT_GT(header, 0);
        }
        if (c.list)
            page->tolistView();
        break;
    }
    }
    if (c.list && (c.where == Case::CameraRoll || c.where == Case::PhotoLibrary))
        page->tolistView();
    // The class of the shown controller picks the branch below, and each branch checks it against
    // c.list, so a view switch that did nothing fails the test.
    GRVBaseViewController *shown = page->shownPhotoController();
    ASSERT_TRUE(shown);

    // What the page lists, all of it in (a grid brings its pages in as it is scrolled).
    GRVPhotoList listed;
    if (auto *grid = qobject_cast<GRVPhotoCollectionViewController *>(shown)) {
        ASSERT_FALSE(c.list);
        ASSERT_TRUE(scrollToEnd(grid)) << grid->model()->rowCount() << " of " << grid->model()->totalCount() << " listed";
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            listed.push_back(grid->model()->index(row).data(PhotoGridModel::EntityRole).value<GRVPhotoEntityPtr>());
        // Select All, from the top bar's box.
        page->changeSelectBtnCheckState(1);
        page->selectAllItem();
    } else {
        auto *list = qobject_cast<GRVCameraRollViewController *>(shown);
        ASSERT_TRUE(list);
        ASSERT_TRUE(c.list);
        QSortFilterProxyModel *rows = list->sortModel();
        for (int row = 0; row < rows->rowCount(); ++row)
            listed.push_back(rows->index(row, 0).data(PhotoTableModel::EntityRole).value<GRVPhotoEntityPtr>());
        // Select All, from the list's menu.
        list->menuselectAll();
    }
    // Lets updates queued by the selection run before the summary label is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(int(listed.size()), header) << "the header counts what the page lists";
    EXPECT_EQ(keysOf(listed).size(), listed.size()) << "each record listed once";

    const GRVPhotoList chosen = page->chosenRecords();
    EXPECT_EQ(keysOf(chosen), keysOf(listed)) << "Select All chooses what is listed";
    // Markup is stripped first, since its digits would be added too: a colour of #333333 around
    // "12" would give 333345.
    const QString summary = QTextDocumentFragment::fromHtml(controller().getSelectPhotoLabel()->text()).toPlainText();
    EXPECT_EQ(sumOfNumbers(summary), int(listed.size())) << summary.toStdString();

    GRVPhotoList exported;
    for (const GRVPhotoList &records : page->gatherExportMap())
        exported.insert(exported.end(), records.begin(), records.end());
    EXPECT_EQ(keysOf(exported), keysOf(listed)) << "the export takes what is listed";

    // Opens the confirmation only; the test declines it at the end.
    page->deleted();
    ASSERT_TRUE(page->operation()->isShown(GRVAlertOperationViewController::Panel::Confirmation));
    bool asked = false;
    const QString question = StringTable::localizedString(QStringLiteral("Delete_Transfer_prompt_Txt")).arg(listed.size());
    // The visibility check keeps a label with the same text in a hidden panel from counting.
    for (QLabel *label : page->view()->findChildren<QLabel *>())
        asked = asked || (label->isVisible() && label->text() == question);
    EXPECT_TRUE(asked) << "the delete asks for what is listed: " << question.toStdString();
    page->cancelBtnOperation(page->operation());
}

// Album titles must equal the tiles' titles exactly. The last argument names each test after its
// case, as in Pages/PhotoPageOneSetDeviceTest.CountsListsSelectsExportsAndDeletesOneSet/BurstGrid.
INSTANTIATE_TEST_SUITE_P(
    Pages, PhotoPageOneSetDeviceTest,
    ::testing::Values(Case{"CameraRollGrid", Case::CameraRoll, false}, Case{"CameraRollList", Case::CameraRoll, true},
                      Case{"PhotoLibraryGrid", Case::PhotoLibrary, false}, Case{"PhotoLibraryList", Case::PhotoLibrary, true},
                      Case{"VideosGrid", Case::Album, false, "Photo Video"}, Case{"VideosList", Case::Album, true, "Photo Video"},
                      Case{"UserAlbumGrid", Case::Album, false, "Holidays"}, Case{"UserAlbumList", Case::Album, true, "Holidays"},
                      Case{"SyncedAlbumGrid", Case::Album, false, "Synced A"},
                      Case{"TimeLapseGrid", Case::Album, false, "Time-lapse"},
                      Case{"SlowMotionGrid", Case::Album, false, "Slo-Mo"},
                      Case{"PanoramasGrid", Case::Album, false, "Panoramas"},
                      Case{"SharedAlbumGrid", Case::SharedAlbum, false}, Case{"SharedAlbumList", Case::SharedAlbum, true},
                      Case{"BurstGrid", Case::Burst, false, "Bursts"}, Case{"BurstList", Case::Burst, true, "Bursts"}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
