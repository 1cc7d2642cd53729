// The pages in the real main window over the simulated demo device, as a user drives them: what
// the user chose and where the user stood stay put while the user looks elsewhere, while a
// page reloads after a refresh, a delete or an import, and when the user goes back in the
// import list; what a photo sync copies first is said once, and nothing opens unasked.
#include "../PhotoTransModel/NotificationRecorder.h"
#include "../support/WindowDeviceFixture.h"
#include "ConvertWindowSupport.h"
#include "ImportWindowSupport.h"
#include "PagesTestSupport.h"

#include <AlbumTileModel.h>
#include <AtcServiceHost.h>
#include <DesktopServices.h>
#include <DeviceControls.h>
#include <DeviceSimFixture.h>
#include <GRVATHSync.h>
#include <GRVAlbumsMainViewController.h>
#include <GRVAlbumsViewController.h>
#include <GRVAlertOperationViewController.h>
#include <GRVBlankDraggableCollectionView.h>
#include <GRVCameraRollViewController.h>
#include <GRVCustomHeaderTableView.h>
#include <GRVExpressBackupViewController.h>
#include <GRVImportViewController.h>
#include <GRVMainWindow.h>
#include <GRVMainWindowController.h>
#include <GRVOperationDialog.h>
#include <ModalRunRegistry.h>
#include <GRVOpenPanel.h>
#include <GRVPageFactory.h>
#include <GRVPhotoClassViewController.h>
#include <GRVPhotoCollectionViewController.h>
#include <GRVPhotoRecords.h>
#include <GRVPhotosPreviewWindowController.h>
#include <GRVProgressViewController.h>
#include <GRVRunOperationDialog.h>
#include <GRVSignOutButton.h>
#include <GRVSplitCollectionViewController.h>
#include <NotificationCenter.h>
#include <PhotoLibraryGenerator.h>
#include <PhotoTableModel.h>
#include <QuickListModel.h>
#include <SimulatedDevice.h>
#include <StringTable.h>
#include <TextBreaks.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QTimer>
#include <QScopeGuard>
#include <QPushButton>
#include <QListView>
#include <QDialogButtonBox>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Mode = GRVMainWindowController::WindowMode;
using Panel = GRVAlertOperationViewController::Panel;
using State = PhotoPageState;

constexpr int kRunWaitMs = 120000;

// Records what would go to the file manager or the browser; nothing leaves the process.
class RecordingDesktop : public DesktopServices
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

// The texts of a dialog's shown notice, as the user reads them (without the invisible wrap
// points in folder paths).
QString noticeText(GRVAlertOperationViewController *dialog)
{
    QStringList texts;
    if (QWidget *notice = dialog ? dialog->panel(Panel::Notice) : nullptr)
        for (const QLabel *label : notice->findChildren<QLabel *>())
            texts << TextBreaks::withoutBreaks(label->text());
    return texts.join(QLatin1Char('\n'));
}

class PageChoicesWindowDeviceTest : public WindowDeviceFixture
{
protected:
    void SetUp() override
    {
        WindowDeviceFixture::SetUp();
        ASSERT_TRUE(exportRoot.isValid() && pictures.isValid());
        GRVPageFactory::shared().setPhotoPageMaker(&GRVPhotoClassViewController::make);
        GRVPageFactory::shared().setImportPageMaker(&GRVImportViewController::make);
        GRVPageFactory::shared().setConvertPageMaker(&GRVExpressBackupViewController::make);
        GRVATHSync::setHostGrappaLoader([](QString *) { return std::optional<QByteArray>(QByteArray("demo-token")); });
        DesktopServices::setCurrent(desktop);
        // The runs' questions in their in-window dialog, as the application has them; the test
        // keeps each dialog to answer it as a user's click would.
        GRVOperationDialog::setMaker([this](QObject *page, QObject *delegate) -> std::unique_ptr<GRVOperationDialog> {
            auto *host = qobject_cast<QWidget *>(page);
            if (!host)
                return nullptr;
            auto dialog = std::make_unique<GRVRunOperationDialog>(host, delegate);
            runDialogs << QPointer<GRVAlertOperationViewController>(dialog->controller());
            return dialog;
        });
        atc = std::make_unique<AtcServiceHost>(sim());
        device = &addDevice(QStringLiteral("iphone-9.3.5"), false);
        QString error;
        manifest = photolibgen::writeDemoLibrary(device->mediaPath(), &error);
        ASSERT_TRUE(manifest) << error.toStdString();
        openWindow();
    }
    void TearDown() override
    {
        letTheWindowGo();
        atc.reset();
        GRVOperationDialog::setMaker({});
        DesktopServices::setCurrent(nullptr);
        GRVATHSync::setHostGrappaLoader({});
        DeviceSimFixture::TearDown();
    }

    GRVMainWindowController &controller() { return window->controller(); }
    GRVPhotoClassViewController *photoPage()
    {
        return dynamic_cast<GRVPhotoClassViewController *>(controller().photoViewController());
    }
    GRVPhotoClassViewController *plugIn()
    {
        device->attach();
        if (!QTest::qWaitFor([&] { return controller().windowMode() == Mode::Device; }, 60000))
            return nullptr;
        GRVPhotoClassViewController *page = photoPage();
        if (!page || !page->cameraCollectionView())
            return nullptr;
        page->information()->setCurrentExportPath(exportRoot.path());
        return page;
    }

    // The row of the first tile whose title is title, or -1.
    static int tileRow(GRVAlbumsViewController *tiles, const QString &title)
    {
        for (int row = 0; tiles && row < tiles->model()->rowCount(); ++row)
            if (tiles->model()->index(row).data(Qt::DisplayRole).toString() == title)
                return row;
        return -1;
    }
    // Opens a tile as a double click does.
    static void doubleClick(GRVAlbumsViewController *tiles, int row)
    {
        tiles->checkBtn(row, 1);
        tiles->checkBtn(row, 2);
    }
    // The albums page of the photo page, its tiles in place.
    GRVAlbumsMainViewController *albumsPage(GRVPhotoClassViewController *page)
    {
        GRVAlbumsMainViewController *albums = nullptr;
        (void)QTest::qWaitFor([&] {
            albums = page->albumMainView();
            return albums && !albums->isLoading() && albums->albumViewController();
        }, 60000);
        return albums && !albums->isLoading() ? albums : nullptr;
    }
    // Opens "my albums" tile title on the photo page; the opened album's grid.
    GRVPhotoCollectionViewController *openAlbum(GRVPhotoClassViewController *page, const QString &title)
    {
        page->albumsBtn();
        GRVAlbumsMainViewController *albums = albumsPage(page);
        if (!albums)
            return nullptr;
        const int row = tileRow(albums->albumViewController(), title);
        if (row < 0)
            return nullptr;
        doubleClick(albums->albumViewController(), row);
        return albums->photoCollection();
    }
    // The photos the opened album or burst shows, or -1 when none is open.
    static int shownCount(GRVPhotoClassViewController *page)
    {
        const GRVBaseViewController *shown = page->shownPhotoController();
        return shown && shown->itemArray() ? int(shown->itemArray()->size()) : -1;
    }
    // The title of the opened album.
    static QString openedTitle(GRVPhotoClassViewController *page)
    {
        const GRVBaseViewController *shown = page->shownPhotoController();
        return shown && shown->curPhotoEntity() ? shown->curPhotoEntity()->photoName() : QString();
    }

    // Answers every question a run asks in its dialog with its confirm button, until done()
    // holds; how many were asked.
    int confirmRunQuestionsUntil(const std::function<bool()> &done, int timeoutMs = kRunWaitMs)
    {
        int asked = 0;
        (void)QTest::qWaitFor([&] {
            for (const QPointer<GRVAlertOperationViewController> &dialog : std::as_const(runDialogs)) {
                if (!dialog || !dialog->isShown(Panel::Confirmation) || answered.contains(dialog.data()))
                    continue;
                answered << dialog.data();
                ++asked;
                auto *confirm = dialog->view()->findChild<QWidget *>(QStringLiteral("cleanBtn"));
                if (confirm && confirm->isVisible())
                    QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
                else
                    dialog->removeOneApp();
            }
            return done();
        }, timeoutMs);
        return asked;
    }

    // Three pictures on the computer.
    QStringList makePictures()
    {
        QStringList paths;
        const QColor colours[] = {Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow};
        for (int i = 0; i < 3; ++i) {
            QImage image(64 + 8 * i, 48, QImage::Format_RGB32);
            image.fill(colours[i]);
            const QString path = pictures.filePath(QStringLiteral("picture-%1.jpg").arg(i));
            EXPECT_TRUE(image.save(path, "JPEG"));
            paths << path;
        }
        return paths;
    }
    // The dated folders made in the export folder.
    QStringList exportFolders() const
    {
        return QDir(exportRoot.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir exportRoot, pictures;
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    QList<QPointer<GRVAlertOperationViewController>> runDialogs;
    QSet<GRVAlertOperationViewController *> answered;
    std::unique_ptr<AtcServiceHost> atc;
    devicesim::SimulatedDevice *device = nullptr;
    std::optional<photolibgen::PhotoLibraryManifest> manifest;
};

// Ticks stay with the page they were made on while the user looks at another page, and never
// show on that other page.
TEST_F(PageChoicesWindowDeviceTest, TicksStayOnTheirPageWhileTheUserLooksElsewhere)
{
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    GRVPhotoCollectionViewController *roll = page->cameraCollectionView();
    // The camera roll's videos are the convert page's too: two of them and one photo.
    QList<int> rows;
    for (int i = 0; i < int(roll->itemArray()->size()) && rows.size() < 2; ++i)
        if (roll->itemArray()->at(size_t(i))->photoName().endsWith(QLatin1String(".MOV")))
            rows << i;
    ASSERT_EQ(rows.size(), 2);
    rows << (rows.contains(0) ? (rows.contains(1) ? 2 : 1) : 0);
    for (int row : rows)
        roll->thumbnailClicked(row);
    const GRVPhotoList ticked = page->chosenRecords();
    ASSERT_EQ(ticked.size(), 3u);

    ASSERT_TRUE(controller().signTwoBtn());   // Import, and back
    ASSERT_TRUE(controller().signOneBtn());
    EXPECT_EQ(page->chosenRecords(), ticked) << "the ticks are where the user left them";
    if (page->state().isQuickList()) {
        ASSERT_TRUE(page->splitCollectionView());
        EXPECT_EQ(page->splitCollectionView()->model()->rowCount(), 3) << "the quick list shows them";
    }

    GRVPhotoCollectionViewController *opened = pagestest::openConvertVideos(controller());
    ASSERT_TRUE(opened);
    auto *convert = dynamic_cast<GRVExpressBackupViewController *>(controller().backUpController());
    EXPECT_TRUE(opened->selectedItems().empty()) << "the photo page's ticks never travel here";
    opened->thumbnailClicked(opened->itemArray()->size() > 2 ? 2 : 0);
    const GRVPhotoList convertTicked = opened->selectedItems();
    ASSERT_EQ(convertTicked.size(), 1u);

    ASSERT_TRUE(controller().signOneBtn());
    EXPECT_EQ(page->chosenRecords(), ticked) << "the photo page's own ticks, and only those";
    const QString three = GRVMainWindowController::selectionSummary(3, QStringLiteral("other"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller().getSelectPhotoLabel()->text() == three; }, 5000))
        << controller().getSelectPhotoLabel()->text().toStdString();

    ASSERT_TRUE(controller().signThreeBtn());
    ASSERT_EQ(convert->convertController()->photoCollection(), opened);
    EXPECT_EQ(opened->selectedItems(), convertTicked) << "the convert page keeps its own tick too";
}

// The import list's back button keeps the pictures the user unticked, unticked.
TEST_F(PageChoicesWindowDeviceTest, BackFromTheImportListKeepsUntickedPictures)
{
    ASSERT_TRUE(plugIn());
    GRVImportViewController *import = pagestest::importPageWithPictures(
        controller(), makePictures(), StringTable::localizedString(QStringLiteral("Show_PhotoLibrary_Btn")));
    ASSERT_TRUE(import);
    import->disPlayView();
    ASSERT_TRUE(import->camerRoll());
    PhotoTableModel *rows = import->camerRoll()->model();
    ASSERT_EQ(rows->rowCount(), 3);
    const QString unticked = rows->entityAt(1)->allPath();
    import->camerRoll()->checkBoxClicked(1);
    ASSERT_EQ(import->chooseImageAry().size(), 2);

    import->BackMainBtn();
    EXPECT_EQ(import->chooseImageAry().size(), 2) << "two pictures to import";
    import->disPlayView();
    ASSERT_EQ(import->camerRoll()->model()->rowCount(), 3) << "the unticked picture is still listed";
    for (int row = 0; row < 3; ++row) {
        const GRVPhotoEntityPtr record = import->camerRoll()->model()->entityAt(row);
        EXPECT_EQ(GRVPhotoRecords::isChecked(*record), record->allPath() != unticked) << record->allPath().toStdString();
    }
    EXPECT_FALSE(import->chooseImageAry().contains(unticked));
}

// A refresh inside an opened album or burst stays there, with what the device holds now.
TEST_F(PageChoicesWindowDeviceTest, RefreshInsideAnAlbumOrABurstStaysThere)
{
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    struct Case
    {
        const char *name;
        bool burst;
        bool list;
    };
    for (const Case c : {Case{"album as a grid", false, false}, Case{"burst as a list", true, true}}) {
        SCOPED_TRACE(c.name);
        page->albumsBtn();
        c.list ? page->tolistView() : page->toCollectionView();
        GRVAlbumsMainViewController *albums = albumsPage(page);
        ASSERT_TRUE(albums);
        QString burstId;
        if (c.burst) {
            doubleClick(albums->albumViewController(), tileRow(albums->albumViewController(), QStringLiteral("Bursts")));
            GRVAlbumsMainViewController *nested = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                nested = albums->continuousShootingViewMainAlbum();
                return nested && !nested->isLoading() && nested->continuousShootingViewController();
            }, 60000));
            GRVAlbumsViewController *bursts = nested->continuousShootingViewController();
            ASSERT_GT(bursts->model()->rowCount(), 1);
            burstId = bursts->model()->tileAt(1)->album->photoBurstsID();
            doubleClick(bursts, 1);
            ASSERT_EQ(page->curentView(), State::kBurst);
        } else {
            ASSERT_TRUE(openAlbum(page, QStringLiteral("Holidays")));
            ASSERT_EQ(page->curentView(), State::kAlbum);
        }
        const int before = shownCount(page);
        ASSERT_GT(before, 0);

        QSignalSpy reloaded(page, &GRVPhotoClassViewController::reloaded);
        page->relodData();
        ASSERT_TRUE(reloaded.wait(60000));
        EXPECT_EQ(page->curentView(), c.burst ? State::kBurst : State::kAlbum);
        EXPECT_EQ(shownCount(page), before);
        EXPECT_EQ(page->isListView(), c.list);
        if (c.burst) {
            ASSERT_TRUE(page->shownPhotoController() && page->shownPhotoController()->curPhotoEntity());
            EXPECT_EQ(page->shownPhotoController()->curPhotoEntity()->photoBurstsID(), burstId);
        } else {
            EXPECT_EQ(openedTitle(page), QStringLiteral("Holidays"));
        }
        EXPECT_FALSE(page->backButton()->isHidden()) << "the way back to the albums is offered";
        page->backBtn();
        page->toCollectionView();
    }
}

// A delete inside an opened album: the photos a photo sync would replace are copied first, once,
// and the result says which and where; nothing opens unasked; the page stays in the album. An
// import afterwards does not ask again.
TEST_F(PageChoicesWindowDeviceTest, PhotosASyncReplacesAreCopiedOnceAndTheResultSaysWhatAndWhere)
{
    ASSERT_FALSE(manifest->damaged.isEmpty()) << "the demo has synced photos changed on the device";
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    GRVPhotoCollectionViewController *album = openAlbum(page, QStringLiteral("Synced A"));
    ASSERT_TRUE(album);
    const int before = shownCount(page);
    ASSERT_GT(before, 1);
    album->thumbnailClicked(0);
    const GRVPhotoList chosen = page->chosenRecords();
    ASSERT_EQ(chosen.size(), 1u);

    QSignalSpy finished(page, &GRVPhotoClassViewController::deleteFinished);
    QSignalSpy reloaded(page, &GRVPhotoClassViewController::reloaded);
    page->deleted();
    ASSERT_TRUE(page->operation()->isShown(Panel::Confirmation));
    page->removePhoto();
    EXPECT_EQ(confirmRunQuestionsUntil([&] { return finished.count() > 0; }), 1);
    ASSERT_EQ(finished.count(), 1);
    ASSERT_EQ(page->lastDeleteReport().count(PhotoDelete::Outcome::Deleted), 1)
        << noticeText(page->operation1()).toStdString();

    // What was copied, and where.
    const QStringList folders = exportFolders();
    ASSERT_EQ(folders.size(), 1) << folders.join(", ").toStdString();
    const QString told = noticeText(page->operation1());
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(exportRoot.filePath(folders.front())))) << told.toStdString();
    for (const QString &path : manifest->damaged)
        EXPECT_TRUE(told.contains(QFileInfo(path).fileName())) << told.toStdString();
    EXPECT_TRUE(desktop->opened.isEmpty()) << "nothing opens unasked";

    // The page stays in the album, which now holds one photo less.
    ASSERT_TRUE(reloaded.count() > 0 || reloaded.wait(60000));
    EXPECT_EQ(page->curentView(), State::kAlbum);
    EXPECT_EQ(openedTitle(page), QStringLiteral("Synced A"));
    EXPECT_EQ(shownCount(page), before - 1);
    page->okBtnOperation(page->operation1());

    // The sync replaced those photos: an import now has nothing to copy first.
    GRVImportViewController *import = pagestest::importPageWithPictures(controller(), makePictures(), QStringLiteral("Synced B"));
    ASSERT_TRUE(import);
    controller().selectiveMode();   // Import
    ASSERT_TRUE(import->progressController());
    GRVProgressViewController *progress = import->progressController();
    EXPECT_EQ(confirmRunQuestionsUntil([&] { return progress->state() == GRVProgressViewController::State::Result; }), 0)
        << "asked again";
    ASSERT_EQ(progress->state(), GRVProgressViewController::State::Result);
    EXPECT_EQ(exportFolders(), folders) << "nothing copied again";
    EXPECT_TRUE(desktop->opened.isEmpty());
}

// The import's "View the imported photos" while the photo page still reloads what the import
// added: the page's reload never holds the window busy, the link opens the album the pictures
// went into once that reload ends, with no second reload; a page left inside that album stays
// there.
TEST_F(PageChoicesWindowDeviceTest, ViewTheImportedPhotosDuringTheReloadOpensTheirAlbum)
{
    struct Case
    {
        const char *name;
        const char *leftOn;   // the album the photo page was left in, or none
        const char *into;
    };
    const Case cases[] = {{"left on the camera roll", nullptr, "Synced B"}, {"left in the album", "Synced A", "Synced A"}};
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int before = -1;
        if (c.leftOn) {
            ASSERT_TRUE(openAlbum(page, QString::fromLatin1(c.leftOn)));
            before = shownCount(page);
        } else {
            page->cameraClickBtn();
            ASSERT_EQ(page->curentView(), State::kCameraRoll);
            ASSERT_TRUE(openAlbum(page, QString::fromLatin1(c.into)));
            before = shownCount(page);
            page->cameraClickBtn();
        }
        ASSERT_GT(before, 0);
        GRVImportViewController *import = pagestest::importPageWithPictures(controller(), makePictures(),
                                                                            QString::fromLatin1(c.into));
        ASSERT_TRUE(import);
        // The reload after the import crawls: the link is there long before it ends.
        NotificationCenter &nc = NotificationCenter::defaultCenter();
        const auto slow = nc.addObserver(GRVTransferNotification::Complete, [this](const Notification &) {
            device->controls().setThrottle(64 * 1024, std::chrono::milliseconds(20));
        });
        QSignalSpy reloaded(page, &GRVPhotoClassViewController::reloaded);
        controller().selectiveMode();   // Import
        GRVProgressViewController *progress = import->progressController();
        ASSERT_TRUE(progress);
        confirmRunQuestionsUntil([&] { return progress->state() == GRVProgressViewController::State::Result; });
        nc.removeObserver(slow);
        ASSERT_EQ(progress->state(), GRVProgressViewController::State::Result);
        EXPECT_FALSE(controller().isBusyWithWork()) << "a hidden page's reload holds nothing";
        EXPECT_EQ(reloaded.count(), 0) << "the reload still runs";

        progress->textViewClickedOnLink(GRVProgressViewController::resultTexts(QStringLiteral("import"), 3, 3).linkText);
        EXPECT_EQ(controller().shownPage(), page) << "the link works while the reload runs";
        ASSERT_TRUE(reloaded.wait(60000));
        device->controls().setThrottle(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->curentView() == State::kAlbum && shownCount(page) > 0; }, 20000));
        EXPECT_EQ(openedTitle(page), QString::fromLatin1(c.into));
        EXPECT_EQ(shownCount(page), before + 3);
        QTest::qWait(GRVMainWindowController::Timings{}.transComplete + 500);
        EXPECT_EQ(reloaded.count(), 1) << "no second reload";
        EXPECT_FALSE(controller().isBusyWithWork());
        EXPECT_EQ(controller().signBtn()->titleStr(), StringTable::localizedString(QStringLiteral("MainButton_Export")));
        EXPECT_EQ(controller().shownPage(), page);
        page->backBtn();
    }
}

// The photos the page shows take the keys: the grid or the list, of a tab or an opened album.
QWidget *photosOf(GRVPhotoClassViewController *page)
{
    GRVBaseViewController *shown = page->shownPhotoController();
    if (auto *grid = qobject_cast<GRVPhotoCollectionViewController *>(shown))
        return grid->collectionView();
    if (auto *list = qobject_cast<GRVCameraRollViewController *>(shown))
        return list->itemTableView();
    return nullptr;
}

// After each switch of view, tab, page or album the arrow keys move through the photos; the
// "Save to" pop-up below them keeps the folder the user chose.
TEST_F(PageChoicesWindowDeviceTest, AfterEachSwitchTheKeysMoveThroughThePhotosNotTheDestination)
{
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto *destination = window->findChild<QComboBox *>(QStringLiteral("_popUpButton"));
    ASSERT_TRUE(destination && destination->isVisible());
    const QString exportPath = page->information()->currentExportPath();
    const auto click = [&](const char *name) {
        auto *button = page->view()->findChild<QAbstractButton *>(QLatin1String(name));
        ASSERT_TRUE(button && button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    struct Step
    {
        const char *name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"shown as a list", [&] { click("listBtn"); }},
        {"shown as a grid", [&] { click("collectionBtn"); }},
        {"the photo library", [&] { click("libraryBtn"); }},
        {"the photo library as a list", [&] { click("listBtn"); }},
        {"the camera roll", [&] { click("cameraBtn"); }},
        {"the import page and back",
         [&] {
             ASSERT_TRUE(controller().signTwoBtn());
             ASSERT_TRUE(controller().signOneBtn());
         }},
        {"the camera roll as a grid", [&] { click("collectionBtn"); }},
        {"an opened album",
         [&] {
             click("albumsBtn");
             GRVAlbumsMainViewController *albums = albumsPage(page);
             ASSERT_TRUE(albums);
             doubleClick(albums->albumViewController(), tileRow(albums->albumViewController(), QStringLiteral("Holidays")));
             ASSERT_EQ(page->curentView(), State::kAlbum);
         }},
        {"the opened album as a list", [&] { click("listBtn"); }},
        {"the convert page's videos", [&] { ASSERT_TRUE(pagestest::openConvertVideos(controller())); }},
        {"the convert page's videos as a list",
         [&] {
             auto *button = controller().backUpController()->view()->findChild<QAbstractButton *>(QStringLiteral("listViewBtn"));
             ASSERT_TRUE(button && button->isVisible());
             QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
         }},
        {"the photo page again", [&] { ASSERT_TRUE(controller().signOneBtn()); }},
    };
    // The photos the shown page shows.
    const auto shownPhotos = [&]() -> QWidget * {
        if (controller().shownPage() == page)
            return photosOf(page);
        auto *convert = dynamic_cast<GRVExpressBackupViewController *>(controller().backUpController());
        if (!convert || controller().shownPage() != convert || !convert->convertController())
            return nullptr;
        GRVAlbumsMainViewController *albums = convert->convertController();
        if (albums->camerRollView() && albums->camerRollView()->isVisible())
            return albums->camerRollView()->itemTableView();
        return albums->photoCollection() ? albums->photoCollection()->collectionView() : nullptr;
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QWidget *photos = shownPhotos();
        ASSERT_TRUE(photos && photos->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->focusWidget() == photos; }, 5000))
            << "the keys are on " << (window->focusWidget() ? window->focusWidget()->objectName().toStdString() : "nothing");
        const QString shown = destination->currentText();
        QTest::keyClick(window->windowHandle(), Qt::Key_Down);
        EXPECT_EQ(destination->currentText(), shown);
        EXPECT_EQ(page->information()->currentExportPath(), exportPath);
    }
}

// The preview window shown over the main window; null when none is.
GRVPhotosPreviewWindowController *shownPreview()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *preview = qobject_cast<GRVPhotosPreviewWindowController *>(w); preview && preview->isVisible())
            return preview;
    return nullptr;
}

// While an export's page is shown in place of the photos, running or with its result, the
// photos behind it take no keys: Return opens no preview of a hidden photo, Space and Ctrl+A
// tick nothing, the arrows move nothing, Delete asks nothing. Back on the photos, the keys are
// theirs again.
TEST_F(PageChoicesWindowDeviceTest, ARunsPageTakesTheKeysAndThePhotosBehindItTakeNone)
{
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto *photos = qobject_cast<QAbstractItemView *>(photosOf(page));
    ASSERT_TRUE(photos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->focusWidget() == photos; }, 5000));
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
    };
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    const int current = photos->currentIndex().row();
    ASSERT_GE(current, 0) << "a current photo for Return to open";
    press(Qt::Key_A, Qt::ControlModifier);
    const GRVPhotoList chosen = page->chosenRecords();
    ASSERT_GT(chosen.size(), 20u);

    // Over a slow cable the export is still running when the keys come.
    device->controls().setThrottle(300 * 1024, std::chrono::milliseconds(20));
    QWidget *action = window->signBtnView();
    QTest::mouseClick(action, Qt::LeftButton, {}, action->rect().center());
    QPointer<GRVProgressViewController> progress = page->progressController();
    ASSERT_TRUE(progress && progress->isVisible());
    ASSERT_FALSE(photos->isVisible());

    const auto keysReachNothingBehind = [&](const char *when) {
        SCOPED_TRACE(when);
        for (const auto &[key, modifiers] : {std::pair<int, Qt::KeyboardModifiers>{Qt::Key_Return, {}},
                                             {Qt::Key_Enter, Qt::KeypadModifier},
                                             {Qt::Key_Space, {}},
                                             {Qt::Key_Right, {}},
                                             {Qt::Key_End, {}},
                                             {Qt::Key_A, Qt::ControlModifier},
                                             {Qt::Key_Delete, {}}}) {
            SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
            press(key, modifiers);
            GRVPhotosPreviewWindowController *preview = shownPreview();
            EXPECT_FALSE(preview) << "a preview of a hidden photo opened: "
                                  << (preview ? preview->windowTitle().toStdString() : "");
            if (preview)
                preview->close();
            EXPECT_EQ(photos->currentIndex().row(), current) << "the hidden photos' cursor moved";
            EXPECT_TRUE(page->chosenRecords() == chosen)
                << "the hidden photos' ticks changed: " << page->chosenRecords().size() << " of " << chosen.size();
            EXPECT_FALSE(page->operation()->isShown(Panel::Confirmation)) << "a delete was asked";
        }
        QWidget *focus = window->focusWidget();
        EXPECT_TRUE(focus && focus->isVisible())
            << "the keys are on a hidden " << (focus ? focus->objectName().toStdString() : "nothing");
    };
    keysReachNothingBehind("while the export runs");
    ASSERT_EQ(progress->state(), GRVProgressViewController::State::Progress) << "the keys came too late";

    device->controls().setThrottle(0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return progress && progress->state() == GRVProgressViewController::State::Result; }, kRunWaitMs));
    keysReachNothingBehind("with the export's result");

    // Back: the photos take the keys again, Return opens the current one.
    ASSERT_EQ(controller().signBtn()->titleStr(), StringTable::localizedString(QStringLiteral("MainButton_Back")));
    QTest::mouseClick(action, Qt::LeftButton, {}, action->rect().center());
    ASSERT_TRUE(photos->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->focusWidget() == photos; }, 5000));
    press(Qt::Key_Return);
    GRVPhotosPreviewWindowController *preview = shownPreview();
    EXPECT_TRUE(preview) << "Return on the shown photos opens the current one";
    if (preview)
        preview->close();
}

// What the import chooser showed when it opened.
struct ChooserSeen
{
    QString folder;
    QStringList filters;
};

// Clicks "choose them" on the import page and, in the chooser that opens, goes to the folder
// goTo (when given) and picks the entry named name there, as a user's clicks and Open do.
ChooserSeen chooseInTheChooser(GRVImportViewController *import, const QString &name, const QString &goTo = {})
{
    ChooserSeen seen;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&ModalRunRegistry::shared(), &ModalRunRegistry::runStarted, [&, once](int) {
        QObject::disconnect(*once);
        QTimer::singleShot(0, [&] {
            GRVOpenPanel *panel = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<GRVOpenPanel *>(w); p && p->isVisible())
                    panel = p;
            if (!panel)
                return;
            // A chooser that stayed open chose nothing; a failed step must not leave it waiting.
            const auto closeIfOpen = qScopeGuard([&] {
                if (panel->isVisible())
                    panel->reject();
            });
            seen.folder = panel->directory().absolutePath();
            seen.filters = panel->nameFilters();
            if (!goTo.isEmpty())
                panel->setDirectory(goTo);
            auto *list = panel->findChild<QListView *>(QStringLiteral("listView"));
            ASSERT_TRUE(list);
            QModelIndex entry;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                for (int row = 0; !entry.isValid() && row < list->model()->rowCount(list->rootIndex()); ++row)
                    if (list->model()->index(row, 0, list->rootIndex()).data().toString() == name)
                        entry = list->model()->index(row, 0, list->rootIndex());
                return entry.isValid();
            }, 10000)) << name.toStdString();
            list->selectionModel()->select(entry, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            auto *box = panel->findChild<QDialogButtonBox *>();
            ASSERT_TRUE(box && box->button(QDialogButtonBox::Open));
            QPushButton *open = box->button(QDialogButtonBox::Open);
            QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
        });
    });
    QWidget *add = import->addButton();
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    QObject::disconnect(*once);
    return seen;
}

// The import chooser offers every picture format the program reads, says so when what the user
// chose holds no pictures, and opens where the last chosen pictures came from.
TEST_F(PageChoicesWindowDeviceTest, TheImportChooserOffersEveryPictureFormatAndOpensWhereTheLastPicturesCameFrom)
{
    ASSERT_TRUE(plugIn());
    ASSERT_TRUE(controller().signTwoBtn());
    auto *import = dynamic_cast<GRVImportViewController *>(controller().importView());
    ASSERT_TRUE(import);
    QSignalSpy walked(import, &GRVImportViewController::walkFinished);
    // A folder of notes, and a trip's pictures in a folder beside it.
    const QDir places(pictures.path());
    ASSERT_TRUE(places.mkpath(QStringLiteral("Notes")) && places.mkpath(QStringLiteral("Photos/Trip")));
    QFile note(places.filePath(QStringLiteral("Notes/list.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly) && note.write("milk\n") > 0);
    note.close();
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QFile gif(places.filePath(QStringLiteral("Photos/Trip/harbour.gif")));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly) && gif.write(pagestest::tinyGif()) > 0);
    gif.close();
    ASSERT_TRUE(image.save(places.filePath(QStringLiteral("Photos/Trip/beach.png")), "PNG"));

    // The first chooser opens at home; the notes folder holds no pictures, and the page says so.
    const ChooserSeen first = chooseInTheChooser(import, QStringLiteral("Notes"), pictures.path());
    EXPECT_EQ(first.folder, QDir::homePath());
    ASSERT_EQ(first.filters.size(), 1);
    for (const char *pattern : {"*.jpg", "*.jpeg", "*.png", "*.bmp", "*.gif", "*.tif", "*.tiff"})
        EXPECT_TRUE(first.filters.front().contains(QLatin1String(pattern))) << pattern;
    ASSERT_TRUE(walked.count() > 0 || walked.wait(60000));
    EXPECT_TRUE(import->chooseImageAry().isEmpty());
    const QString said = noticeText(import->operation());
    EXPECT_TRUE(said.contains(GRVImportViewController::noPicturesText())) << said.toStdString();
    import->okBtnOperation(import->operation());

    // Chosen again: the chooser opens where the notes came from; there the trip's folder.
    walked.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !import->operation()->view()->isVisible(); }, 5000)) << "the notice slides away";
    const ChooserSeen second = chooseInTheChooser(import, QStringLiteral("Photos"));
    EXPECT_EQ(second.folder, pictures.path());
    ASSERT_TRUE(walked.count() > 0 || walked.wait(60000));
    QStringList names;
    for (const QString &path : import->chooseImageAry())
        names << QFileInfo(path).fileName();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("beach.png"), QStringLiteral("harbour.gif")}));
}

} // namespace
