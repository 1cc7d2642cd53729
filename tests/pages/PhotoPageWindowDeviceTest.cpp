// The photo page in the real main window over the simulated demo device, as a user drives it:
// export, an unplug during an export, and a delete; checked on the page, the run's results
// and the device's and the computer's files.
#include "../PhotoTransModel/NotificationRecorder.h"
#include "../PhotoTransModel/TreeSnapshot.h"
#include "../support/WindowDeviceFixture.h"
#include "ConvertWindowSupport.h"
#include "ImportWindowSupport.h"

#include <AtcServiceHost.h>
#include <CameraDeviceBrowser.h>
#include <DeviceControls.h>
#include <DesktopServices.h>
#include <DeviceSimFixture.h>
#include <DiskCameraPortOnly.h>
#include <AlbumTileModel.h>
#include <GRVAlbumsMainViewController.h>
#include <GRVAlbumsViewController.h>
#include <GRVAlertOperationViewController.h>
#include <GRVExpressBackupViewController.h>
#include <GRVATHSync.h>
#include <GRVImportViewController.h>
#include <GRVOperationDialog.h>
#include <GRVRunNotices.h>
#include <AtcSyncLibrary.h>
#include <PhotoGridModel.h>
#include <ThumbnailCache.h>
#include <ThumbnailLoader.h>
#include <GRVMainWindow.h>
#include <GRVMainWindowController.h>
#include <GRVPageFactory.h>
#include <GRVPhotoClassViewController.h>
#include <GRVPhotoCollectionViewController.h>
#include <GRVPhotoType.h>
#include <GRVProgressViewController.h>
#include <NotificationCenter.h>
#include <PhotoLibraryGenerator.h>
#include <PictureDecoder.h>
#include <SimulatedDevice.h>
#include <TextBreaks.h>
#include <StringTable.h>
#include <UserDefaults.h>

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QRegularExpression>
#include <QProcess>
#include <QScopeGuard>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

using Mode = GRVMainWindowController::WindowMode;
using Panel = GRVAlertOperationViewController::Panel;

// Answers the damaged-photo question of a photo sync with "copy them, then go on", on the GUI
// thread, the way the dialog's button does.
struct ConsentingDialog final : GRVOperationDialog {
    QObject *delegate = nullptr;
    void loadViewType(GRVPanelCode) override {}
    void showCleanBeforeStatus2(const QString &, const QString &, const QString &) override
    {
        QMetaObject::invokeMethod(delegate, "removePhoto", Qt::QueuedConnection);
    }
};

// Records the folders the program asks the desktop to show; opens nothing.
struct FolderRecorder final : DesktopServices {
    QStringList folders;
    bool openUrl(const QUrl &) override { return true; }
    bool openFolder(const QString &path) override
    {
        folders << path;
        return true;
    }
};

class PhotoPageWindowDeviceTest : public WindowDeviceFixture
{
protected:
    void SetUp() override
    {
        WindowDeviceFixture::SetUp();
        ASSERT_TRUE(exportRoot.isValid());
        GRVPageFactory::shared().setPhotoPageMaker(&GRVPhotoClassViewController::make);
        GRVPageFactory::shared().setImportPageMaker(&GRVImportViewController::make);
        // The device's photo services, as the demo has them (they keep its library in line
        // with its camera folders).
        atc = std::make_unique<AtcServiceHost>(sim());
        device = &addDevice(QStringLiteral("iphone-9.3.5"), false);
        QString error;
        ASSERT_TRUE(writeLibrary(&error)) << error.toStdString();
        window = std::make_unique<GRVMainWindow>();
        window->setAnimated(false);
        window->show();
    }
    void TearDown() override
    {
        letTheWindowGo();
        atc.reset();
        GRVOperationDialog::setMaker({});
        GRVATHSync::setHostGrappaLoader({});
        UserDefaults::standardUserDefaults().setArgumentDomain({});
        DeviceSimFixture::TearDown();
    }

    virtual bool writeLibrary(QString *error) { return bool(photolibgen::writeDemoLibrary(device->mediaPath(), error)); }
    GRVMainWindowController &controller() { return window->controller(); }
    // Plugs the device in and waits for its photo page with the camera roll's grid.
    GRVPhotoClassViewController *plugIn()
    {
        device->attach();
        if (!QTest::qWaitFor([&] { return controller().windowMode() == Mode::Device; }, 60000))
            return nullptr;
        auto *page = dynamic_cast<GRVPhotoClassViewController *>(controller().photoViewController());
        if (!page || !page->cameraCollectionView())
            return nullptr;
        page->information()->setCurrentExportPath(exportRoot.path());
        return page;
    }
    // Checks the first count photos of the camera roll, as clicks do.
    GRVPhotoList choose(GRVPhotoClassViewController *page, int count)
    {
        GRVPhotoCollectionViewController *grid = page->cameraCollectionView();
        for (int i = 0; i < count; ++i)
            grid->thumbnailClicked(i);
        return page->chosenRecords();
    }
    QString exportFolder() const
    {
        return exportRoot.filePath(QStringLiteral("CorvoPhoto-Export-") + QDate::currentDate().toString("yyyy-MM-dd"));
    }
    bool unplug()
    {
        device->detach();
        return QTest::qWaitFor([&] { return controller().windowMode() == Mode::NoDevice; }, 60000);
    }
    // Starts an export of the whole camera roll over a slow cable (most of it still to go, in
    // the middle of a file, when the test goes on); false when its first counts do not come.
    bool startSlowExportOfAll(GRVPhotoClassViewController *page, const NotificationRecorder &seen)
    {
        page->memuChangeSelectBtnCheckState(1);
        device->controls().setThrottle(300 * 1024, std::chrono::milliseconds(20));
        controller().selectiveMode();   // Export
        return QTest::qWaitFor([&] { return seen.named(QStringLiteral("Trans_CounterProgress")).size() >= 3; }, 60000);
    }
    // The camera interface over the device's media folder: what "./dev run" passes on the
    // command line for the demo device.
    void useTheDemosCamera()
    {
        UserDefaults::standardUserDefaults().setArgumentDomain(
            {QStringLiteral("corvophoto"), QStringLiteral("-") + CameraDeviceBrowser::portOverrideKey(),
             QStringLiteral("disk:") + device->mediaPath()});
    }
    // The photo sync takes this computer (its host token), and a damaged-photo question is
    // answered as the user would: copy them first, then go on.
    void allowPhotoSync()
    {
        GRVATHSync::setHostGrappaLoader([](QString *) { return std::optional<QByteArray>("window-test-token"); });
        AtcScenario scenario;
        scenario.grappa = "window-test-token";
        atc->serviceFor(*device).setScenario(scenario);
        GRVOperationDialog::setMaker([](QObject *, QObject *delegate) {
            auto dialog = std::make_unique<ConsentingDialog>();
            dialog->delegate = delegate;
            return dialog;
        });
    }
    // Pictures made for an import: of one colour, or of noise (a few hundred KB each).
    QStringList pictures(int count, std::optional<QColor> colour)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            QImage image(colour ? QSize(64 + i % 7, 48) : QSize(480, 360), QImage::Format_RGB32);
            if (colour) {
                image.fill(*colour);
            } else {
                quint32 seed = 2654435761u * quint32(i + 1);
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        image.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
            }
            const QString path = picturesDir.filePath(QStringLiteral("picture-%1.jpg").arg(i));
            if (!image.save(path, "JPEG", 95))
                return {};
            paths << path;
        }
        return paths;
    }
    // The text of the notice panel of the photo page once it is shown, as the user reads it
    // (without the invisible marks that keep folder paths whole).
    static QString noticeOf(GRVPhotoClassViewController *page)
    {
        if (!QTest::qWaitFor([&] { return page->operation1()->isShown(Panel::Notice); }, 60000))
            return {};
        QStringList texts;
        for (const QLabel *label : page->operation1()->panel(Panel::Notice)->findChildren<QLabel *>())
            texts << TextBreaks::withoutBreaks(label->text());
        return texts.join(QLatin1Char('\n'));
    }

    QTemporaryDir exportRoot, picturesDir;
    std::unique_ptr<AtcServiceHost> atc;
    devicesim::SimulatedDevice *device = nullptr;
};

TEST_F(PhotoPageWindowDeviceTest, ExportWritesEachOriginalUnderItsOwnNameWithItsBytes)
{
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    const GRVPhotoList chosen = choose(page, 3);
    ASSERT_EQ(chosen.size(), 3u);
    controller().selectiveMode();   // the action button: Export
    GRVProgressViewController *progress = page->progressController();
    ASSERT_TRUE(progress);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->state() == GRVProgressViewController::State::Result; }, 60000));

    const QMap<QString, QByteArray> written = treeSnapshot(exportFolder() + QStringLiteral("/CameraRoll"));
    int sideFiles = 0;
    for (const GRVPhotoEntityPtr &photo : chosen) {
        const QString name = photo->photoName();
        const QByteArray original = readMediaFile(*device, photo->photoPath() + QLatin1Char('/') + name);
        ASSERT_FALSE(original.isEmpty()) << name.toStdString();
        EXPECT_EQ(written.value(name), original) << name.toStdString() << ": the original under its own name";
        const QString side = QStringLiteral("PhotoData/Metadata/") + photo->photoPath() + QLatin1Char('/') + name;
        if (QFileInfo::exists(mediaFile(*device, side))) {
            ++sideFiles;
            const QString stem = name.left(name.lastIndexOf(QLatin1Char('.')));
            const QByteArray preview = written.value(stem + QStringLiteral("(1)") + name.mid(stem.size()));
            EXPECT_EQ(preview, readMediaFile(*device, side)) << name.toStdString() << ": the side file under the free name";
            EXPECT_LT(preview.size(), original.size()) << "the demo's side files are smaller previews";
        }
    }
    EXPECT_GT(sideFiles, 0) << "the demo's camera photos have side files";
    EXPECT_EQ(written.size(), 3 + sideFiles) << QStringList(written.keys()).join(", ").toStdString();
    // The result says what else it wrote.
    QStringList texts;
    for (const QLabel *label : progress->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QStringLiteral("3 item(s) exported, and %1 smaller rendering(s)").arg(sideFiles)))
        << texts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PhotoPageWindowDeviceTest, AnUnplugDuringAnExportIsToldOnceAndTheReturningPageStartsClean)
{
    auto desktop = std::make_shared<FolderRecorder>();
    DesktopServices::setCurrent(desktop);
    const auto restore = qScopeGuard([] { DesktopServices::setCurrent(nullptr); });
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    NotificationRecorder seen(NotificationCenter::defaultCenter());
    ASSERT_TRUE(startSlowExportOfAll(page, seen));
    const size_t total = page->chosenRecords().size();
    ASSERT_GT(total, 20u);
    ASSERT_TRUE(unplug());
    device->controls().setThrottle(0);
    // The run ends with one message saying how far it got; its late end changes nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.named(QStringLiteral("Trans_Complete")).empty(); }, 60000));
    const auto errors = seen.named(QStringLiteral("Trans_Error"));
    ASSERT_EQ(errors.size(), 1u);
    const QString message = errors.front().object.toString();
    // It counts the photos copied whole, and names the folder that holds them.
    const int copied = seen.named(QStringLiteral("Trans_Complete")).front().userInfo.value(QStringLiteral("successNum")).toInt();
    ASSERT_GT(copied, 0);
    int originals = 0;
    for (QDirIterator it(exportFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        originals += QFileInfo(it.next()).completeBaseName().endsWith(QLatin1Char(')')) ? 0 : 1;
    EXPECT_EQ(originals, copied) << "the photos on disk, without the smaller renderings";
    EXPECT_TRUE(message.contains(QStringLiteral("disconnected after %1 of %2 ").arg(copied).arg(total))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(exportFolder()))) << message.toStdString();

    page = plugIn();
    ASSERT_TRUE(page);
    QTest::qWait(GRVMainWindowController::Timings{}.transComplete + 500);   // a stale completion would land now
    EXPECT_TRUE(page->operation1()->isShown(Panel::Notice)) << "told when the device is shown again";
    QLabel *told = nullptr;
    for (QLabel *label : page->view()->findChildren<QLabel *>())
        if (label->isVisible() && label->text().contains(message.left(40)))
            told = label;
    ASSERT_TRUE(told);
    // The device is back: what to do now is to start the export again, not to connect it.
    const QString again = StringTable::localizedString(QStringLiteral("Export_Cut_Again_Txt"));
    EXPECT_TRUE(told->text().contains(again.toHtmlEscaped())) << told->text().toStdString();
    EXPECT_FALSE(told->text().contains(QStringLiteral("Connect it again"))) << told->text().toStdString();
    // Its "Show in folder" reveals the export folder.
    const QString link = StringTable::localizedString(QStringLiteral("Transfer_endBtn_success"));
    EXPECT_TRUE(told->text().contains(QStringLiteral(">%1</a>").arg(link))) << told->text().toStdString();
    Q_EMIT told->linkActivated(QStringLiteral("link"));
    EXPECT_EQ(desktop->folders, QStringList{exportFolder()});
    EXPECT_EQ(controller().toMacPageState(), GRVPageState::Idle);
    EXPECT_EQ(controller().signBtn()->titleStr(), StringTable::localizedString(QStringLiteral("MainButton_Export")));
    EXPECT_FALSE(controller().getPupoBtnHeadTo()->isHidden());
    EXPECT_TRUE(controller().getPopUpButton()->isEnabled());
    EXPECT_FALSE(page->progressController());
    EXPECT_TRUE(page->swithView()->isVisible());
    EXPECT_TRUE(page->chosenRecords().empty()) << "nothing chosen on a fresh page";
}

// A stopped export says how many photos it exported, of how many.
TEST_F(PhotoPageWindowDeviceTest, AStoppedExportSaysHowManyItExported)
{
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    NotificationRecorder seen(NotificationCenter::defaultCenter());
    ASSERT_TRUE(startSlowExportOfAll(page, seen));
    const int total = int(page->chosenRecords().size());
    ASSERT_GT(total, 20);
    GRVProgressViewController *progress = page->progressController();
    ASSERT_TRUE(progress);
    ASSERT_EQ(controller().signBtn()->titleStr(), StringTable::localizedString(QStringLiteral("MainButton_Stop")));
    controller().selectiveMode();   // Stop
    device->controls().setThrottle(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->state() == GRVProgressViewController::State::Result; }, 60000));
    const auto completes = seen.named(QStringLiteral("Trans_Complete"));
    ASSERT_EQ(completes.size(), 1u);
    const int exported = completes.front().userInfo.value(QStringLiteral("successNum")).toInt();
    ASSERT_GT(exported, 0);
    ASSERT_LT(exported, total);
    QStringList texts;
    for (const QLabel *label : progress->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QStringLiteral("%1 of %2 item(s) exported").arg(exported).arg(total)))
        << texts.join(QLatin1Char('\n')).toStdString();
}

// Where the lines of a label's wrapped text begin (but the first of each paragraph), counted in
// its text as the user reads it.
QList<qsizetype> lineStartsOf(const QLabel &label)
{
    QTextDocument document;
    document.setDefaultFont(label.font());
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    if (label.textFormat() == Qt::PlainText)
        document.setPlainText(label.text());
    else
        document.setHtml(label.text());
    document.setTextWidth(label.contentsRect().width());
    (void)document.size();   // lays the text out
    QList<qsizetype> starts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout *layout = block.layout();
        for (int i = 1; i < layout->lineCount(); ++i)
            starts << block.position()
                          + TextBreaks::withoutBreaks(block.text().left(layout->lineAt(i).textStart())).size();
    }
    return starts;
}

// A notice naming a long folder wraps it between its folders, never inside a name (spaces,
// hyphens and dates in the names included).
TEST_F(PhotoPageWindowDeviceTest, ALongFolderPathInANoticeWrapsBetweenItsFolders)
{
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    const QString root = exportRoot.filePath(QStringLiteral("Pictures of the family/2026 Summer-by-the-Sea"));
    ASSERT_TRUE(QDir().mkpath(root));
    page->information()->setCurrentExportPath(root);
    NotificationRecorder seen(NotificationCenter::defaultCenter());
    ASSERT_TRUE(startSlowExportOfAll(page, seen));
    ASSERT_TRUE(unplug());
    device->controls().setThrottle(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.named(QStringLiteral("Trans_Complete")).empty(); }, 60000));

    page = plugIn();
    ASSERT_TRUE(page);
    const QString notice = noticeOf(page);
    ASSERT_TRUE(notice.contains(QDir::toNativeSeparators(root))) << notice.toStdString();
    const QLabel *told = nullptr;
    for (const QLabel *label : page->operation1()->panel(Panel::Notice)->findChildren<QLabel *>())
        if (label->text().contains(QStringLiteral("Summer")))
            told = label;
    ASSERT_TRUE(told);
    QTextDocument read;
    read.setHtml(told->text());
    const QString shown = told->textFormat() == Qt::PlainText ? TextBreaks::withoutBreaks(told->text())
                                                              : TextBreaks::withoutBreaks(read.toPlainText());
    // The path runs from the root to the end of the export's own folder's name.
    const qsizetype pathStart = shown.indexOf(QDir::toNativeSeparators(root));
    ASSERT_GE(pathStart, 0) << shown.toStdString();
    const QRegularExpressionMatch folder =
        QRegularExpression(QStringLiteral("CorvoPhoto-Export-[0-9-]*[0-9]")).match(shown, pathStart);
    ASSERT_TRUE(folder.hasMatch()) << shown.toStdString();
    const qsizetype pathEnd = folder.capturedEnd();
    const QList<qsizetype> starts = lineStartsOf(*told);
    ASSERT_GE(starts.size(), 2) << "the long path takes more than one line";
    for (const qsizetype start : starts) {
        if (start <= pathStart || start >= pathEnd)
            continue;
        EXPECT_EQ(shown.at(start - 1), QLatin1Char('/'))
            << "a line ends inside a name: ..." << shown.mid(start - 12, 12).toStdString() << "|"
            << shown.mid(start, 12).toStdString() << "...";
    }
}

TEST_F(PhotoPageWindowDeviceTest, DeleteInTheDemoRemovesThePhotoFromTheDeviceAndTheList)
{
    DiskCameraPortOnly diskPort;
    ASSERT_TRUE(diskPort.isValid());
    useTheDemosCamera();
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    const GRVPhotoList chosen = choose(page, 1);
    ASSERT_EQ(chosen.size(), 1u);
    const GRVPhotoEntityPtr photo = chosen.front();
    const QString path = photo->photoPath() + QLatin1Char('/') + photo->photoName();
    ASSERT_TRUE(path.startsWith(QLatin1String("DCIM/")));
    ASSERT_TRUE(QFileInfo::exists(mediaFile(*device, QStringLiteral("PhotoData/Metadata/") + path)))
        << "the metadata area mirrors the camera folder's names";

    QSignalSpy finished(page, &GRVPhotoClassViewController::deleteFinished);
    QSignalSpy reloaded(page, &GRVPhotoClassViewController::reloaded);
    page->deleted();
    ASSERT_TRUE(page->operation()->isShown(Panel::Confirmation));
    page->removePhoto();
    ASSERT_TRUE(finished.wait(120000));
    const auto &report = page->lastDeleteReport();
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(report.items.front().outcome, PhotoDelete::Outcome::Deleted) << report.items.front().reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(mediaFile(*device, path)));
    ASSERT_TRUE(reloaded.wait(60000));
    for (const GRVPhotoEntityPtr &record : *page->cameraCollectionView()->itemArray())
        EXPECT_NE(record->photoPath() + QLatin1Char('/') + record->photoName(), path) << "gone from the list";
}

// The number in a synced picture's name ("IMG_0018.JPG" is 18), or -1.
int pictureNumber(const GRVPhotoEntity &record)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^IMG_(\\d+)\\.")).match(record.photoName());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Whether a thumbnail's middle is close to a colour (a JPEG's colours are near, not exact).
bool middleIs(const QPixmap &thumbnail, QColor colour)
{
    const QImage image = thumbnail.toImage();
    if (image.isNull())
        return false;
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(middle.red() - colour.red()) < 40 && std::abs(middle.green() - colour.green()) < 40
           && std::abs(middle.blue() - colour.blue()) < 40;
}

// The thumbnail a grid shows in a row once it is loaded; null while it shows the placeholder.
QPixmap shownThumbnail(GRVPhotoCollectionViewController *grid, int row)
{
    while (row >= grid->model()->rowCount() && grid->model()->loadItem()) {
    }
    grid->model()->requestThumbnail(row);
    const QModelIndex index = grid->model()->index(row);
    (void)QTest::qWaitFor([&] { return !index.data(PhotoGridModel::ThumbnailRole).value<QPixmap>().isNull(); }, 60000);
    return index.data(PhotoGridModel::ThumbnailRole).value<QPixmap>();
}

// The photo sync names a new picture after the highest number its folder holds: after a
// delete of the last synced photo, the next imported picture gets that photo's name. The grid
// shows the new picture, not the thumbnail it kept of the deleted one.
TEST_F(PhotoPageWindowDeviceTest, AnImportedPictureUnderADeletedPhotosNameShowsItsOwnThumbnail)
{
    allowPhotoSync();
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    QSignalSpy reloaded(page, &GRVPhotoClassViewController::reloaded);
    page->photoLibraryBtn();
    GRVPhotoCollectionViewController *grid = page->libCollectionView();
    ASSERT_TRUE(grid);
    // The last synced photo, its thumbnail in the grid's cache.
    const auto lastSynced = [&]() -> std::pair<int, GRVPhotoEntityPtr> {
        GRVPhotoCollectionViewController *g = page->libCollectionView();
        std::pair<int, GRVPhotoEntityPtr> last{-1, nullptr};
        for (int row = 0; g && row < int(g->model()->items().size()); ++row) {
            const GRVPhotoEntityPtr &r = g->model()->items()[size_t(row)];
            if (r->photoPath() == QLatin1String("PhotoData/Sync/100SYNCD")
                && (!last.second || pictureNumber(*r) > pictureNumber(*last.second)))
                last = {row, r};
        }
        return last;
    };
    const auto thumbnailOf = [&](int row) { return shownThumbnail(page->libCollectionView(), row); };
    const auto [row, deleted] = lastSynced();
    ASSERT_TRUE(deleted);
    const QPixmap before = thumbnailOf(row);
    ASSERT_FALSE(before.isNull());
    const QColor colour(230, 20, 20);
    ASSERT_FALSE(middleIs(before, colour)) << "the new picture must look different";

    // Deleted on the page.
    grid->thumbnailClicked(row);
    ASSERT_EQ(page->chosenRecords(), GRVPhotoList{deleted});
    QSignalSpy finished(page, &GRVPhotoClassViewController::deleteFinished);
    page->deleted();
    page->removePhoto();
    ASSERT_TRUE(finished.wait(120000));
    ASSERT_EQ(page->lastDeleteReport().count(PhotoDelete::Outcome::Deleted), 1)
        << page->lastDeleteReport().items.front().reason.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->state().isBusy(); }, 60000));

    // One picture imported: it takes the deleted photo's name.
    reloaded.clear();
    GRVImportViewController *importPage = pagestest::importPageWithPictures(controller(), pictures(1, colour));
    ASSERT_TRUE(importPage);
    ASSERT_TRUE(pagestest::importIntoTheLibrary(controller(), importPage, page, reloaded));
    const auto [newRow, added] = lastSynced();
    ASSERT_TRUE(added);
    ASSERT_EQ(added->photoName(), deleted->photoName()) << "the sync reused the name";
    ASSERT_NE(added->photoUUIDString(), deleted->photoUUIDString());
    EXPECT_TRUE(middleIs(thumbnailOf(newRow), colour)) << "the imported picture, not the deleted photo";
}

// The cable pulled during an import, or after its end but before its result was shown: when
// the device is back, its page says the import was cut off and how many of its pictures the
// device holds.
class ImportUnplugWindowDeviceTest : public PhotoPageWindowDeviceTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ImportUnplugWindowDeviceTest, TheNextPageSaysHowManyPicturesArrived)
{
    const bool midTransfer = GetParam();
    allowPhotoSync();
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    const QString key = page->uniqueKey();
    const AtcSyncLibrary library(device->mediaPath(), QStringLiteral("9.3.5"));
    const int before = int(library.syncedAssetUUIDs().size());
    constexpr int kPictures = 24;
    const QStringList chosen = pictures(kPictures, std::nullopt);
    ASSERT_EQ(chosen.size(), kPictures);
    NotificationRecorder seen(NotificationCenter::defaultCenter());
    GRVImportViewController *importPage = pagestest::importPageWithPictures(controller(), chosen);
    ASSERT_TRUE(importPage);
    importPage->addPhoto();
    ASSERT_TRUE(importPage->progressController());
    // The first count comes as the pictures start on their way; the completion two seconds
    // before its result shows.
    const QString pullAt = midTransfer ? QStringLiteral("Trans_CounterProgress") : QStringLiteral("Trans_Complete");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.named(pullAt).empty(); }, 120000));
    ASSERT_TRUE(unplug());
    ASSERT_TRUE(QTest::qWaitFor([&] { return GRVRunNotices::singleton().has(key); }, 120000));
    ASSERT_TRUE(atc->serviceFor(*device).waitUntilIdle(60000));
    const int arrived = int(library.syncedAssetUUIDs().size()) - before;
    if (!midTransfer) {
        ASSERT_EQ(arrived, kPictures) << "the sync had ended";
    }

    page = plugIn();
    ASSERT_TRUE(page);
    const QString notice = noticeOf(page);
    const QString expected =
        arrived == kPictures ? StringTable::localizedString(QStringLiteral("Import_Cut_All_Txt")).arg(kPictures)
        : arrived == 0       ? StringTable::localizedString(QStringLiteral("Import_Cut_None_Txt")).arg(kPictures)
                             : StringTable::localizedString(QStringLiteral("Import_Cut_Txt")).arg(kPictures).arg(arrived);
    EXPECT_TRUE(notice.contains(expected)) << notice.toStdString() << "\nexpected: " << expected.toStdString();
    EXPECT_FALSE(GRVRunNotices::singleton().has(key)) << "told once";
}

INSTANTIATE_TEST_SUITE_P(Cable, ImportUnplugWindowDeviceTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "PulledMidTransfer" : "PulledBeforeTheResultShows");
                         });

// An import brings every picture the chooser offers to the device in a form the phone's library
// shows (TIFF and BMP converted), in a file whose name says what its bytes are, with its
// thumbnail, and the library's grid shows it. What is no picture of an offered format is not
// taken, whatever its name says; a picture named after another format goes as what it is.
class ImportFormatsWindowDeviceTest : public PhotoPageWindowDeviceTest
{
protected:
    struct Case
    {
        const char *file;
        QSize size;
        QColor colour;
        bool seeThrough;                 // the left quarter is see-through
        std::function<QByteArray(const QImage &)> make;
        const char *stored;              // Qt's name of the format the device keeps; none: not taken
    };
    // The case's picture: its colour, with a see-through left quarter where it has one.
    static QImage pictureOf(const Case &c)
    {
        QImage image(c.size, c.seeThrough ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(c.colour);
        for (int y = 0; c.seeThrough && y < image.height(); ++y)
            for (int x = 0; x < image.width() / 4; ++x)
                image.setPixelColor(x, y, Qt::transparent);
        return image;
    }
    static std::function<QByteArray(const QImage &)> as(const char *format)
    {
        return [format](const QImage &image) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            EXPECT_TRUE(image.save(&buffer, format)) << format;
            return bytes;
        };
    }
    static std::function<QByteArray(const QImage &)> just(const QByteArray &bytes)
    {
        return [bytes](const QImage &) { return bytes; };
    }
};

TEST_F(ImportFormatsWindowDeviceTest, EachOfferedFormatArrivesAsWhatItIsWithItsThumbnail)
{
    ASSERT_TRUE(PictureDecoder::reads(PictureDecoder::Format::Tiff)) << "the setup installs Qt's TIFF plug-in";
    std::vector<Case> cases = {
        {"beach.jpg", {64, 48}, QColor(200, 40, 40), false, as("jpeg"), "jpeg"},
        {"sketch.png", {40, 60}, QColor(40, 160, 40), true, as("png"), "png"},
        {"harbour.gif", {56, 42}, QColor(40, 40, 200), false, &pagestest::plainGif, "gif"},
        {"a4.tiff", {72, 50}, QColor(200, 200, 40), false, as("tiff"), "jpeg"},
        {"logo.tif", {50, 52}, QColor(160, 40, 160), true, as("tiff"), "png"},
        {"paint.bmp", {66, 44}, QColor(40, 160, 160), false, as("bmp"), "jpeg"},
        {"screenshot.jpg", {48, 64}, QColor(240, 140, 20), false, as("png"), "png"},   // a PNG in a JPEG's name
        {"notes.jpg", {}, {}, false, just("not a picture at all\n"), nullptr},
    };
    // Without Qt's HEIF plug-in no thumbnail can be made of one: the chooser does not offer it.
    if (!PictureDecoder::reads(PictureDecoder::Format::Heif))
        cases.push_back({"photo.heic", {}, {}, false,
                         just(QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) + QByteArray(64, '\0')), nullptr});
    QStringList chosen, taken;
    QHash<QString, QByteArray> bytesOf;
    for (const Case &c : cases) {
        const QString path = picturesDir.filePath(QString::fromLatin1(c.file));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        bytesOf[c.file] = c.make(pictureOf(c));
        ASSERT_EQ(file.write(bytesOf[c.file]), bytesOf[c.file].size());
        chosen << path;
        if (c.stored)
            taken << path;
    }
    allowPhotoSync();
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    QSignalSpy reloaded(page, &GRVPhotoClassViewController::reloaded);
    const QDir synced(mediaFile(*device, QStringLiteral("PhotoData/Sync/100SYNCD")));
    const QStringList before = synced.entryList(QDir::Files);

    ASSERT_TRUE(controller().signTwoBtn());
    auto *importPage = dynamic_cast<GRVImportViewController *>(controller().importView());
    ASSERT_TRUE(importPage);
    QSignalSpy walked(importPage, &GRVImportViewController::walkFinished);
    ASSERT_TRUE(importPage->chooseItems(chosen));
    ASSERT_TRUE(walked.wait(60000));
    EXPECT_EQ(importPage->chooseImageAry(), taken);
    ASSERT_TRUE(pagestest::importIntoTheLibrary(controller(), importPage, page, reloaded));
    GRVPhotoCollectionViewController *grid = page->libCollectionView();
    ASSERT_TRUE(grid);

    QStringList added = synced.entryList(QDir::Files);
    for (const QString &name : before)
        added.removeOne(name);
    ASSERT_EQ(added.size(), taken.size()) << added.join(", ").toStdString();
    const QHash<QByteArray, QString> extensionOf{{"jpeg", "JPG"}, {"png", "PNG"}, {"gif", "GIF"}};
    QSet<QString> seen;
    for (const QString &name : std::as_const(added)) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readMediaFile(*device, QStringLiteral("PhotoData/Sync/100SYNCD/") + name);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray format = QImageReader::imageFormat(&buffer);
        EXPECT_EQ(QFileInfo(name).suffix().toStdString(), extensionOf.value(format, QStringLiteral("?")).toStdString())
            << "the name says what the bytes are (" << format.toStdString() << ")";
        const QImage stored = QImage::fromData(bytes);
        ASSERT_FALSE(stored.isNull());
        const QColor middle = stored.pixelColor(stored.width() / 2, stored.height() / 2);
        const auto c = std::find_if(cases.begin(), cases.end(), [&](const Case &k) {
            return k.stored && std::abs(middle.red() - k.colour.red()) < 40 && std::abs(middle.green() - k.colour.green()) < 40
                   && std::abs(middle.blue() - k.colour.blue()) < 40;
        });
        ASSERT_NE(c, cases.end()) << middle.name().toStdString();
        SCOPED_TRACE(c->file);
        seen.insert(QString::fromLatin1(c->file));
        EXPECT_EQ(format.toStdString(), c->stored) << "a form the phone shows";
        EXPECT_EQ(stored.size(), c->size);
        if (QByteArray(c->stored) == QImageReader::imageFormat(picturesDir.filePath(QString::fromLatin1(c->file)))) {
            EXPECT_EQ(bytes, bytesOf[c->file]) << "a format the phone shows goes as it is";
        }
        EXPECT_EQ(stored.pixelColor(0, stored.height() / 2).alpha() == 0, c->seeThrough) << "see-through pixels stay so";
        EXPECT_TRUE(QFileInfo::exists(mediaFile(
            *device, QStringLiteral("PhotoData/Thumbnails/V2/PhotoData/Sync/100SYNCD/%1/5005.JPG").arg(name))))
            << "the device made its thumbnail";

        // The library's row: the file as it is, and its thumbnail in the grid.
        int row = -1;
        for (int i = 0; i < int(grid->model()->items().size()); ++i)
            if (grid->model()->items()[size_t(i)]->photoName() == name)
                row = i;
        ASSERT_GE(row, 0) << "in the library grid";
        const GRVPhotoEntityPtr record = grid->model()->items()[size_t(row)];
        EXPECT_EQ(record->photoType(), GRVPhotoType::Photo);
        EXPECT_EQ(QSize(record->photoWidth(), record->photoHeight()), c->size);
        EXPECT_TRUE(middleIs(shownThumbnail(grid, row), c->colour)) << "its thumbnail, not the placeholder";
    }
    EXPECT_EQ(seen.size(), taken.size()) << "each picture once";
}

// The cable pulled while a delete checks what it deleted: the next page of the device checks
// again and says how many are gone.
TEST_F(PhotoPageWindowDeviceTest, AnUnplugDuringADeleteLeavesItsResultForTheNextPage)
{
    DiskCameraPortOnly diskPort;
    ASSERT_TRUE(diskPort.isValid());
    useTheDemosCamera();
    GRVPhotoClassViewController *page = plugIn();
    ASSERT_TRUE(page);
    const QString key = page->uniqueKey();
    const GRVPhotoList chosen = choose(page, 12);
    ASSERT_EQ(chosen.size(), 12u);
    for (const GRVPhotoEntityPtr &photo : chosen)
        ASSERT_TRUE(photo->photoPath().startsWith(QLatin1String("DCIM/"))) << photo->photoName().toStdString();
    const auto goneFromTheDevice = [&] {
        return std::none_of(chosen.begin(), chosen.end(), [&](const GRVPhotoEntityPtr &photo) {
            return QFileInfo::exists(mediaFile(*device, photo->photoPath() + QLatin1Char('/') + photo->photoName()));
        });
    };
    // A slow file service: the check after the camera deleted the files is under way when the cable goes.
    device->controls().setThrottle(35'000'000, std::chrono::milliseconds(300));
    page->deleted();
    ASSERT_TRUE(page->operation()->isShown(Panel::Confirmation));
    page->removePhoto();
    ASSERT_TRUE(QTest::qWaitFor(goneFromTheDevice, 120000));
    ASSERT_TRUE(unplug());
    device->controls().setThrottle(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GRVRunNotices::singleton().has(key); }, 120000));

    page = plugIn();
    ASSERT_TRUE(page);
    const QString notice = noticeOf(page);
    EXPECT_TRUE(notice.contains(StringTable::localizedString(QStringLiteral("Delete_Cut_Txt")))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(StringTable::localizedString(QStringLiteral("Delete_Report_Txt")).arg(12).arg(12)))
        << notice.toStdString();
}

// The cable pulled a moment after a run ended, its result on the page but not yet read: the
// device's next page says it.
TEST_F(PhotoPageWindowDeviceTest, ARunsResultNotYetReadWhenTheCableGoesIsToldOnTheNextPage)
{
    DiskCameraPortOnly diskPort;
    ASSERT_TRUE(diskPort.isValid());
    useTheDemosCamera();
    struct Case
    {
        const char *name;
        std::function<bool(GRVPhotoClassViewController *)> run;   // ends with the result on the page
        std::function<QString()> expected;
    };
    int exported = 0;
    const Case cases[] = {
        {"a delete",
         [&](GRVPhotoClassViewController *page) {
             QSignalSpy finished(page, &GRVPhotoClassViewController::deleteFinished);
             page->deleted();
             page->removePhoto();
             return finished.wait(120000) && page->lastDeleteReport().count(PhotoDelete::Outcome::Deleted) == 10
                    && page->operation1()->isShown(Panel::Notice);
         },
         [] { return StringTable::localizedString(QStringLiteral("Delete_Report_Txt")).arg(10).arg(10); }},
        {"an export",
         [&](GRVPhotoClassViewController *page) {
             NotificationRecorder seen(NotificationCenter::defaultCenter());
             controller().selectiveMode();   // Export
             GRVProgressViewController *progress = page->progressController();
             if (!progress || !QTest::qWaitFor([&] { return progress->state() == GRVProgressViewController::State::Result; }, 60000))
                 return false;
             const auto completes = seen.named(QStringLiteral("Trans_Complete"));
             exported = completes.empty() ? -1 : completes.front().userInfo.value(QStringLiteral("successNum")).toInt();
             return exported == 10;
         },
         [&] { return QStringLiteral("%1 item(s) exported").arg(exported); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GRVPhotoClassViewController *page = plugIn();
        ASSERT_TRUE(page);
        const QString key = page->uniqueKey();
        ASSERT_EQ(choose(page, 10).size(), 10u);
        ASSERT_TRUE(c.run(page));
        QTest::qWait(200);
        ASSERT_TRUE(unplug());

        page = plugIn();
        ASSERT_TRUE(page);
        const QString notice = noticeOf(page);
        EXPECT_TRUE(notice.contains(c.expected())) << notice.toStdString();
        EXPECT_FALSE(GRVRunNotices::singleton().has(key)) << "told once";
        page->okBtnOperation(page->operation1());
        ASSERT_TRUE(unplug());
    }
}

// The demo's generator with its movie clip, in a library small enough for a conversion run.
class ConvertWindowDeviceTest : public PhotoPageWindowDeviceTest
{
protected:
    bool writeLibrary(QString *error) override
    {
        photolibgen::PhotoLibraryOptions options;
        options.mediaDir = device->mediaPath();
        options.assets = 60;
        options.seed = 2026;
        return photolibgen::PhotoLibraryGenerator::generate(options, error).has_value();
    }
};

TEST_F(ConvertWindowDeviceTest, AConversionKeepsTheVideosProportions)
{
    GRVPageFactory::shared().setConvertPageMaker(&GRVExpressBackupViewController::make);
    ASSERT_TRUE(plugIn());
    // The videos tile opened, one video chosen there, converted.
    GRVPhotoCollectionViewController *grid = pagestest::openConvertVideos(controller());
    ASSERT_TRUE(grid);
    auto *page = dynamic_cast<GRVExpressBackupViewController *>(controller().backUpController());
    grid->thumbnailClicked(0);
    ASSERT_EQ(grid->selectedItems().size(), 1u);
    const GRVPhotoEntityPtr chosen = grid->selectedItems().front();
    page->convertToMac();
    GRVProgressViewController *progress = page->progressController();
    ASSERT_TRUE(progress);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->state() == GRVProgressViewController::State::Result; }, 120000));

    QStringList gifs;
    for (QDirIterator it(exportRoot.path(), {QStringLiteral("*.gif")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        gifs << it.next();
    ASSERT_EQ(gifs.size(), 1) << gifs.join(", ").toStdString();
    const QSize size = QImageReader(gifs.front()).size();
    ASSERT_TRUE(size.isValid());
    EXPECT_LE(size.width(), 480);
    EXPECT_LE(size.height(), 620);
    EXPECT_TRUE(size.width() == 480 || size.height() == 620) << "scaled to fit";
    // The proportions of the movie on the device (its file, not the database's figures),
    // within the rounding to even sides.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                           QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                           QStringLiteral("stream=width,height"), QStringLiteral("-of"),
                                           QStringLiteral("csv=p=0:s=x"),
                                           mediaFile(*device, chosen->photoPath() + QLatin1Char('/') + chosen->photoName())});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QStringList sides = QString::fromLatin1(probe.readAllStandardOutput()).trimmed().split(QLatin1Char('x'));
    ASSERT_EQ(sides.size(), 2);
    const QSize clip(sides[0].toInt(), sides[1].toInt());
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_NE(clip.width() * 620, clip.height() * 480) << "a clip of another shape than the bounding size";
    EXPECT_NEAR(double(size.width()) / size.height(), double(clip.width()) / clip.height(), 0.02)
        << size.width() << "x" << size.height() << " of " << clip.width() << "x" << clip.height();
}

} // namespace
