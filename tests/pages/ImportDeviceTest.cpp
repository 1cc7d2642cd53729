// The import page against the simulated device: pictures chosen on the page go through the
// import run and the photo sync into the device's library, and the photo page of the same
// device shows them without a refresh.
#include "FakeMainWindow.h"
#include "SimulatedDeviceSupport.h"

#include <AtcServiceHost.h>
#include <DeviceSimFixture.h>
#include <GRVATHSync.h>
#include <GRVCollectionItemView.h>
#include <GRVImportViewController.h>
#include <GRVInformation.h>
#include <GRVInformationManager.h>
#include <GRVPhotoClassViewController.h>
#include <GRVPhotoCollectionViewController.h>
#include <GRVCameraRollViewController.h>
#include <PhotoTableModel.h>
#include <PictureDecoder.h>
#include <ThumbnailCache.h>
#include <ThumbnailLoader.h>
#include "../support/GeneratedLibrary.h"
#include "../support/ThumbnailPictures.h"
#include <SimulatedDevice.h>
#include <StringTable.h>
#include <TextBreaks.h>
#include <UserDefaults.h>

#include <QBuffer>
#include <QImage>
#include <QDirIterator>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>


namespace {

// Upper bound in milliseconds, so 120000 is two minutes. The waits that use it end as soon as
// their signal or condition comes, so a passing test does not take that long.
constexpr int kRunWaitMs = 120000;
const QString kSerial = QStringLiteral("SIMIMPORT1");
// SetUp() writes these bytes to the token file and also puts them into the service's scenario. The
// two sides must stay the same value, which is why both read this constant.
const QByteArray kToken = "import-test-token";

// Each test gets a fresh simulated device with a library of 60 assets, an import page bound to it
// and three picture files on disk. Choosing and importing are left to the test, so it can first
// change the settings or the files.
class ImportDeviceTest : public devicesim::DeviceSimFixture
{
protected:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        // A QTemporaryDir that could not be made reports it only through isValid(). Without this
        // check the paths below would be built on a directory that is not there.
        ASSERT_TRUE(home.isValid() && work.isValid() && chosen.isValid());
        qputenv("CORVO_HOME", home.path().toUtf8());
        // English is loaded before anything asks for a text: the import path below is set from a
        // localized title, and tests compare messages with English words.
        ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
        // The token comes the way a user gives it: a file named by the user default.
        GRVATHSync::setHostGrappaLoader({});
        QFile token(work.filePath(QStringLiteral("host-token")));
        ASSERT_TRUE(token.open(QIODevice::WriteOnly));
        token.write(kToken);
        // Closing flushes the bytes to disk before the path is handed on. The user default holds
        // the file's path, not the token.
        token.close();
        UserDefaults::standardUserDefaults().setObject(token.fileName(), GRVATHSync::HostGrappaPathKey);

        atc = std::make_unique<AtcServiceHost>(sim());
        dev = &addDevice(QStringLiteral("iphone-9.3.5"));
        sim().presetPairing(dev->udid());
        // The fixed seed is passed with the asset count and version, so the arguments of the
        // generated library do not change from run to run.
        ASSERT_TRUE(generateLibrary(*dev, {.iosVersion = QStringLiteral("9.3"), .assets = 60, .seed = 29}));
        QString error;
        AtcScenario scenario;
        scenario.grappa = kToken;
        atc->serviceFor(*dev).setScenario(scenario);

        ipod = pagestest::simulatedIPod(dev->udid(), kSerial, work.filePath("support"), &amDevice, &error);
        ASSERT_TRUE(ipod) << error.toStdString();
        info = std::make_shared<GRVInformation>(GRVInformation::photoSourceOf(ipod), work.filePath("config"));
        // The library is loaded before the page is built, so the page starts with an information
        // object that already has its data.
        ASSERT_TRUE(info->loadphotoData().ok());
        info->setCurrentImportPath(StringTable::localizedString(QStringLiteral("Show_PhotoLibrary_Btn")));
        // The manager is a shared instance that outlives the test, so the entry made under this
        // serial has to be taken out again in TearDown().
        GRVInformationManager::shareInstance().setInformation(kSerial, info);

        importPage = std::make_unique<GRVImportViewController>(ipod, info, &importWindow);
        importPage->view()->resize(795, 572);
        importPage->view()->show();
        // The popup names the target of the import. Its single entry, tag -101 at index 0, stands
        // for the photo library and not for an album.
        importWindow.popUp.setItems({{-101, QStringLiteral("Photo Library"), {}}}, 0);

        // Three different pictures, one of them a PNG.
        const struct { const char *name, *format; QColor colour; QSize size; } made[] = {
            {"beach.jpg", "JPEG", Qt::darkCyan, {64, 48}},
            {"sketch.png", "PNG", Qt::darkMagenta, {40, 60}},
            {"garden.jpeg", "JPEG", Qt::darkGreen, {72, 40}},
        };
        // Every picture is saved first and then read back, because the tests compare encoded file
        // bytes with what reaches the device. The pixels would not do: JPEG changes them when it
        // encodes. Entry i of pictureBytes belongs to entry i of pictures.
        for (const auto &m : made) {
            QImage image(m.size, QImage::Format_RGB32);
            image.fill(m.colour);
            const QString path = chosen.filePath(QString::fromLatin1(m.name));
            ASSERT_TRUE(image.save(path, m.format));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            pictureBytes << f.readAll();
            pictures << path;
        }
    }
    // Takes things down against the order of SetUp(): the pages go first, since they were built on
    // the iPod and the information, then the shared settings, then the device objects. The service
    // host was built on sim() and so goes before the base fixture ends the simulation.
    void TearDown() override
    {
        importPage.reset();
        photoPage.reset();
        UserDefaults::standardUserDefaults().removeObjectForKey(GRVATHSync::HostGrappaPathKey);
        GRVInformationManager::shareInstance().removeInformation(kSerial);
        info.reset();
        ipod.reset();
        amDevice.reset();
        atc.reset();
        DeviceSimFixture::TearDown();
    }

    // Chooses the fixture's pictures and returns once the walk over them has ended, with the list
    // checked to be in the order given. An ASSERT that fails in here leaves this helper, not the
    // calling test.
    void choosePictures()
    {
        // The spy is made before the walk starts, so that the signal cannot come before anyone
        // listens.
        QSignalSpy walked(importPage.get(), &GRVImportViewController::walkFinished);
        ASSERT_TRUE(importPage->chooseItems(pictures));
        ASSERT_TRUE(walked.wait(60000));
        ASSERT_EQ(importPage->chooseImageAry(), pictures);
    }
    // Joins the texts of all labels below the notice panel, one per line, so a test can search for
    // a word without knowing which label has it. Gives an empty string when there is no such
    // panel.
    QString noticeText() const
    {
        QStringList texts;
        if (QWidget *notice = importPage->operation()->panel(GRVAlertOperationViewController::Panel::Notice))
            for (const QLabel *label : notice->findChildren<QLabel *>())
                texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }

    QTemporaryDir home, work, chosen;
    std::unique_ptr<AtcServiceHost> atc;
    // Points at the device that addDevice() returned by reference; this class does not own it.
    devicesim::SimulatedDevice *dev = nullptr;
    std::shared_ptr<AMDevice> amDevice;
    std::shared_ptr<GRVIPod> ipod;
    std::shared_ptr<GRVInformation> info;
    // Declared before the pages, which keep the address they are given. Members are destroyed in
    // reverse order, so the windows still exist when the pages go.
    pagestest::FakeMainWindow importWindow, photoWindow;
    std::unique_ptr<GRVImportViewController> importPage;
    std::unique_ptr<GRVPhotoClassViewController> photoPage;
    QStringList pictures;
    QList<QByteArray> pictureBytes;
};

TEST_F(ImportDeviceTest, ThreePicturesBecomeThreePhotosThePhotoPageShowsAtOnce)
{
    // This page shares the iPod and the information object with the import page but has its own
    // window. No call below tells it to reload, so a changed count has to come from the import
    // itself.
    photoPage = std::make_unique<GRVPhotoClassViewController>(ipod, info, &photoWindow);
    photoPage->view()->resize(795, 572);
    photoPage->view()->show();
    photoPage->photoLibraryBtn();
    ASSERT_TRUE(photoPage->libCollectionView());
    // Gives -1 when the grid or its array is missing, which keeps that case apart from a grid that
    // is there but empty.
    const auto shownCount = [this] {
        const GRVPhotoCollectionViewController *grid = photoPage->libCollectionView();
        return grid && grid->itemArray() ? int(grid->itemArray()->size()) : -1;
    };
    const int before = shownCount();
    ASSERT_GT(before, 0);
    const QMap<QString, QByteArray> filesBefore = pagestest::deviceFilesBelow(dev->mediaPath());

    choosePictures();
    // Listens from before the run starts, as the photo page may reload while the test is still
    // waiting for the import's result.
    QSignalSpy reloaded(photoPage.get(), &GRVPhotoClassViewController::reloaded);
    importPage->addPhoto();
    ASSERT_TRUE(importPage->progressController());
    // The progress controller is there once addPhoto() has started a run, so this spy cannot be
    // made any earlier.
    QSignalSpy result(importPage->progressController(), &GRVProgressViewController::resultShown);
    ASSERT_TRUE(result.wait(kRunWaitMs));

    // The device holds one new file per picture, each with that picture's bytes.
    const QMap<QString, QByteArray> filesAfter = pagestest::deviceFilesBelow(dev->mediaPath());
    QList<QByteArray> added;
    for (auto it = filesAfter.begin(); it != filesAfter.end(); ++it) {
        // Besides the photos: the sync list the host uploaded and the device's thumbnails.
        if (filesBefore.contains(it.key()) || it.key().startsWith(QLatin1String("Photos/Sync/"))
            || it.key().startsWith(QLatin1String("PhotoData/Thumbnails/")))
            continue;
        EXPECT_TRUE(it.key().startsWith(QLatin1String("PhotoData/Sync/"))) << it.key().toStdString();
        added << it.value();
    }
    // The map yields files in path order and the pictures are in the order chosen, so both lists
    // are sorted before they are compared. Equality then fails on a missing, an extra or a changed
    // file alike.
    std::sort(added.begin(), added.end());
    QList<QByteArray> expected = pictureBytes;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(added, expected);

    // The photo page of that device followed the import by itself.
    ASSERT_TRUE(reloaded.count() > 0 || reloaded.wait(kRunWaitMs));
    EXPECT_EQ(shownCount(), before + 3);

    // "View the imported photos" reaches the window.
    const QString link = GRVProgressViewController::resultTexts(QStringLiteral("import"), 3, 3).linkText;
    ASSERT_FALSE(link.isEmpty());
    // Plays the click on the result's link. The link text is fetched for 3 of 3 pictures, the
    // outcome of this run.
    importPage->progressController()->textViewClickedOnLink(link);
    EXPECT_TRUE(importWindow.calls.contains(QStringLiteral("importJumpView true"))) << importWindow.calls.join(", ").toStdString();
}

// Among the chosen pictures, a text file named as one and a picture too damaged to read: the
// import brings the others, and its result names each file it left out, with why.
TEST_F(ImportDeviceTest, TheResultNamesEachChosenFileLeftOutAndWhy)
{
    QFile notes(chosen.filePath(QStringLiteral("notes.jpg")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("shopping list, not a picture\n");
    notes.close();
    QFile broken(chosen.filePath(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(300, '\x5a'));
    broken.close();
    QSignalSpy walked(importPage.get(), &GRVImportViewController::walkFinished);
    // choosePictures() would offer just the three good files, so this walk is started by hand with
    // five.
    ASSERT_TRUE(importPage->chooseItems(pictures + QStringList{notes.fileName(), broken.fileName()}));
    ASSERT_TRUE(walked.wait(60000));

    importPage->addPhoto();
    ASSERT_TRUE(importPage->progressController());
    QSignalSpy result(importPage->progressController(), &GRVProgressViewController::resultShown);
    ASSERT_TRUE(result.wait(kRunWaitMs));
    const auto completion = importPage->progressController()->completion();
    ASSERT_TRUE(completion);
    // Breaks are taken out of the text before it is searched, since one inside a file name or a
    // reason would make contains() miss it.
    const QString summary = TextBreaks::withoutBreaks(completion->texts.summary);
    // Five chosen, three imported.
    EXPECT_EQ(completion->texts.title, GRVProgressViewController::resultTexts(QStringLiteral("import"), 3, 5).title);
    // The summary is compared by its beginning because the names of the files left out follow the
    // count of 3 out of 5.
    EXPECT_TRUE(summary.startsWith(GRVProgressViewController::resultTexts(QStringLiteral("import"), 3, 5).summary))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("notes.jpg: not a picture this program can read"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("broken.jpg: no thumbnails could be made of the picture")))
        << summary.toStdString();
    // And the shown result says it too, in sight.
    const auto *textView = importPage->progressController()->findChild<QLabel *>(QStringLiteral("textView"));
    ASSERT_TRUE(textView);
    // heightForWidth() gives the height the wrapped text needs at the label's present width. A
    // smaller label would cut off the lines that name the files.
    EXPECT_GE(textView->height(), textView->heightForWidth(textView->width()));
    QStringList shown;
    for (const QLabel *label : importPage->progressController()->findChildren<QLabel *>()) {
        // A label may hold rich text, so it is read through a text document to compare the words a
        // user sees and not the markup.
        QTextDocument read;
        read.setHtml(label->text());
        shown << TextBreaks::withoutBreaks(read.toPlainText());
    }
    EXPECT_TRUE(shown.join(QLatin1Char('\n')).contains(QStringLiteral("notes.jpg: not a picture this program can read")))
        << shown.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ImportDeviceTest, WithoutAHostTokenTheImportIsRefusedAtOnceAndSaysWhatToSet)
{
    // Takes back the setting SetUp() made, which leaves the page with no token from either the
    // loader or the user default.
    UserDefaults::standardUserDefaults().removeObjectForKey(GRVATHSync::HostGrappaPathKey);
    const QMap<QString, QByteArray> filesBefore = pagestest::deviceFilesBelow(dev->mediaPath());
    choosePictures();

    importPage->addPhoto();

    // There is no wait between addPhoto() and these checks: the refusal has to be complete when
    // the call returns.
    EXPECT_TRUE(importPage->operation()->isShown(GRVAlertOperationViewController::Panel::Notice));
    EXPECT_TRUE(noticeText().contains(GRVATHSync::HostGrappaPathKey)) << noticeText().toStdString();
    EXPECT_FALSE(importPage->progressController()) << "no run started";
    EXPECT_NE(importWindow.importState, GRVPageState::Running);
    EXPECT_EQ(importPage->chooseImageAry(), pictures) << "the chosen pictures stay for the next try";
    EXPECT_FALSE(importWindow.popUp.isHidden());
    EXPECT_EQ(pagestest::deviceFilesBelow(dev->mediaPath()), filesBefore);
    // Besides the unchanged files, the service must not have been contacted at all.
    EXPECT_EQ(atc->serviceFor(*dev).record().connections, 0);
}

using thumbnailpictures::near;

// Joins the device fixture with a picture case as parameter, so every case runs on its own new
// device and page.
class ImportThumbnailTest : public ImportDeviceTest, public ::testing::WithParamInterface<thumbnailpictures::Case>
{
};

// The device keeps a thumbnail of every imported picture, made from the picture itself, and
// the import list shows its tile: both show the picture's colours where it has them, and white
// where it is see-through.
TEST_P(ImportThumbnailTest, TheImportedPictureGetsItsDeviceThumbnailAndItsTile)
{
    const thumbnailpictures::Case &c = GetParam();
    const QByteArray bytes = c.make();
    ASSERT_FALSE(bytes.isEmpty());
    const QString path = chosen.filePath(thumbnailpictures::fileName(c));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    // Replaces the three fixture pictures, because choosePictures() both offers this list and
    // compares the outcome with it.
    pictures = QStringList{path};
    choosePictures();

    // The tile of the import list.
    importPage->disPlayView();
    GRVCameraRollViewController *list = importPage->camerRoll();
    ASSERT_TRUE(list && list->loader() && list->model());
    ASSERT_EQ(list->model()->items().size(), 1u);
    // The key is worked out by the loader itself, so the test looks in the cache under the same
    // key that load() fills.
    const ThumbnailKey key = list->loader()->keyOf(*list->model()->items().front());
    list->loader()->load(list->model()->items().front());
    // Loading ends at some later time. qWaitFor() keeps events running while it polls the cache,
    // which a plain sleep would not do.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->loader()->cache().contains(key); }, kRunWaitMs));
    const QImage tile = list->loader()->cache().object(key).toImage();
    ASSERT_FALSE(tile.isNull());
    EXPECT_TRUE(near(tile.pixelColor(1, 1), c.corner)) << "tile corner " << tile.pixelColor(1, 1).name().toStdString();

    importPage->addPhoto();
    ASSERT_TRUE(importPage->progressController());
    QSignalSpy result(importPage->progressController(), &GRVProgressViewController::resultShown);
    ASSERT_TRUE(result.wait(kRunWaitMs));

    // The picture arrived whole, and beside it the thumbnail the device made of it.
    const QString synced = dev->mediaPath() + QStringLiteral("/PhotoData/Sync/100SYNCD");
    QString name;
    // The name on the device need not be the chosen one, so the file is found by its bytes. That
    // also proves it arrived unchanged.
    for (QDirIterator it(synced, QDir::Files); it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll() == bytes)
            name = it.fileName();
    }
    ASSERT_FALSE(name.isEmpty()) << "the picture is on the device";
    // The thumbnail path repeats the picture's own path, with the picture's file name as a folder
    // around the JPG.
    const QString thumbPath =
        dev->mediaPath() + QStringLiteral("/PhotoData/Thumbnails/V2/PhotoData/Sync/100SYNCD/%1/5005.JPG").arg(name);
    const QImage thumb(thumbPath);
    ASSERT_FALSE(thumb.isNull()) << "no device thumbnail " << thumbPath.toStdString();
    // Samples at half height, a quarter and three quarters across, well inside the two halves. A
    // thumbnail 120 wide is read at x = 30 and x = 90. The comparison is near() and not equality
    // because JPEG shifts colours slightly.
    const int y = thumb.height() / 2;
    EXPECT_TRUE(near(thumb.pixelColor(thumb.width() / 4, y), c.left)) << thumb.pixelColor(thumb.width() / 4, y).name().toStdString();
    EXPECT_TRUE(near(thumb.pixelColor(thumb.width() * 3 / 4, y), c.right))
        << thumb.pixelColor(thumb.width() * 3 / 4, y).name().toStdString();
    EXPECT_TRUE(near(thumb.pixelColor(0, 0), c.corner)) << "thumbnail corner " << thumb.pixelColor(0, 0).name().toStdString();
}

// Runs the test for a large camera picture and for a PNG with see-through parts. The last argument
// gives each run a readable name from its case.
INSTANTIATE_TEST_SUITE_P(Pictures, ImportThumbnailTest,
                         ::testing::Values(thumbnailpictures::kCamera50MP, thumbnailpictures::kSeeThroughPng),
                         [](const auto &info) { return thumbnailpictures::caseName(info.param); });

// The empty-folder message names the formats the import takes, and no other.
TEST(ImportFormatsWordsTest, TheNoPicturesMessageNamesExactlyTheOfferedFormats)
{
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    const QString said = GRVImportViewController::noPicturesText();
    // Compares two truth values per format, so it fails both when a readable format is not named
    // and when an unreadable one is. HEIF, for example, must be in the text exactly when reads()
    // says yes.
    for (const auto &[format, name] : {std::pair{PictureDecoder::Format::Jpeg, "JPEG"}, {PictureDecoder::Format::Png, "PNG"},
                                       {PictureDecoder::Format::Gif, "GIF"}, {PictureDecoder::Format::Bmp, "BMP"},
                                       {PictureDecoder::Format::Tiff, "TIFF"}, {PictureDecoder::Format::Heif, "HEIF"}})
        EXPECT_EQ(said.contains(QLatin1String(name)), PictureDecoder::reads(format)) << name << ": " << said.toStdString();
}

} // namespace
