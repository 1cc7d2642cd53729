/*
 * Checks how pictures get from a drop or the open panel into the import list, and what the import
 * button then does, without any device. The first tests call the folder walk directly with a probe
 * that decides whether a path is a picture. The page tests go through the page: choosing starts a
 * walk, walkFinished marks its end, and addPhoto() hands the ticked paths to a run starter that
 * the fixture replaces with a recorder. Since the walk runs on a thread pool, tests that need to
 * act in the middle of it hold it with a gated probe.
 */
#include "FakeMainWindow.h"
#include "PagesTestSupport.h"

#include <GRVATHSync.h>
#include <GRVImportViewController.h>
#include <GRVMainWindowBar.h>
#include <GRVOpenPanel.h>
#include <GRVSignOutButton.h>
#include <PageWidgets.h>
#include <ImportWalk.h>
#include <PictureDecoder.h>
#include <NotificationCenter.h>
#include <ModalRunRegistry.h>
#include <StringTable.h>
#include <UserDefaults.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

// Saves a small picture in the given format whatever the path's extension says, which lets a test
// write a PNG into a file named .JPG. Missing parent folders are made first.
void writePicture(const QString &path, const char *format, QColor colour = Qt::darkGreen)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

// Writes plain text under any name, so a path ending in .jpg can be a file that is no picture.
void writeText(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all\n");
}

TEST(ImportWalk, ContentDecidesNotTheExtension)
{
    QTemporaryDir dir;
    writePicture(dir.filePath("png-named.JPG"), "PNG");
    writePicture(dir.filePath("real.jpeg"), "JPEG");
    writeText(dir.filePath("text.jpg"));
    writePicture(dir.filePath("picture.txt"), "PNG");
    // Qt reads GIF but cannot write it, so this file comes from ready-made bytes and not from
    // writePicture().
    QFile gif(dir.filePath("real.gif"));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly) && gif.write(pagestest::tinyGif()) > 0);
    gif.close();
    writeText(dir.filePath("text.gif"));
    const ImportWalk::Result result =
        ImportWalk::walk({dir.filePath("png-named.JPG"), dir.filePath("real.jpeg"), dir.filePath("text.jpg"),
                          dir.filePath("picture.txt"), dir.filePath("real.gif"), dir.filePath("text.gif")},
                         0, ImportWalk::contentProbe());
    // Three of six are taken. A wrong picture extension does no harm, as png-named.JPG shows, but
    // picture.txt is left out although it holds a PNG: the name must be a picture's as well as the
    // content.
    ASSERT_EQ(result.paths.size(), 3);
    EXPECT_TRUE(result.paths.at(0).endsWith("png-named.JPG"));
    EXPECT_TRUE(result.paths.at(1).endsWith("real.jpeg"));
    EXPECT_TRUE(result.paths.at(2).endsWith("real.gif"));
    EXPECT_EQ(result.records.at(0)->photoName(), QStringLiteral("png-named.JPG"));
    // State 1 is ticked: what the walk finds is chosen from the start.
    EXPECT_EQ(result.records.at(0)->checkState(), 1);
    EXPECT_GT(result.records.at(0)->photoSize(), 0);
    EXPECT_FALSE(result.hitLimit);
}

// A probe that answers from the name, for large trees.
ImportWalk::Probe nameProbe()
{
    // Does not open the file, so empty files pass as JPEG. A name ending in .txt.jpg is the one it
    // turns down, which gives a test a file that fails the probe.
    return [](const QString &path) -> std::optional<PictureDecoder::Format> {
        return path.endsWith(QLatin1String(".txt.jpg")) ? std::nullopt
                                                        : std::optional<PictureDecoder::Format>(PictureDecoder::Format::Jpeg);
    };
}

TEST(ImportWalk, FoldersGiveRelativeNamesAndLinkLoopsEnd)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("chosen");
    writePicture(root + "/a.jpg", "JPEG");
    writePicture(root + "/sub/deeper/b.png", "PNG");
    writeText(root + "/sub/notes.txt.jpg");
    // This link leads back to the chosen folder itself. A walk that followed it would meet
    // sub/loop/sub/loop and so on, and would list a.jpg again under a longer name.
    ASSERT_TRUE(QFile::link(root, root + "/sub/loop"));
    ASSERT_TRUE(QFile::link(root + "/a.jpg", root + "/link.jpg"));
    const ImportWalk::Result result = ImportWalk::walk({root}, 0, nameProbe());
    QStringList names;
    for (const auto &r : result.records)
        names << r->photoName();
    // Names are relative to the chosen folder and keep the subfolders. Missing are notes.txt.jpg,
    // refused by the probe, and link.jpg, a link to a picture that is already listed.
    EXPECT_EQ(names, (QStringList{"a.jpg", "sub/deeper/b.png"}));
}

TEST(ImportWalk, StopsAtTheLimit)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("many");
    QDir().mkpath(root);
    // 500 more files than the limit. They can be empty because the probe below does not look at
    // them.
    for (int i = 0; i < 2500; ++i) {
        QFile f(root + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::atomic<int> probes{0};
    const ImportWalk::Probe counting = [&probes](const QString &) -> std::optional<PictureDecoder::Format> {
        ++probes;
        return PictureDecoder::Format::Jpeg;
    };
    // The second argument is how many pictures are listed already; 0 leaves the whole limit to
    // this walk.
    const ImportWalk::Result first = ImportWalk::walk({root}, 0, counting);
    EXPECT_EQ(first.paths.size(), ImportWalk::kLimit);
    EXPECT_TRUE(first.hitLimit);
    EXPECT_EQ(probes.load(), ImportWalk::kLimit) << "nothing past the limit is probed";
    const ImportWalk::Result later = ImportWalk::walk({root}, ImportWalk::kLimit, counting);
    EXPECT_TRUE(later.paths.isEmpty());
    EXPECT_TRUE(later.hitLimit);
    // With 1990 listed there is room for 10 more up to the limit of 2000, though the folder offers
    // 2500.
    const ImportWalk::Result part = ImportWalk::walk({root}, 1990, counting);
    EXPECT_EQ(part.paths.size(), 10);
}


// The walk names each file it leaves out and why: every file chosen by itself that it does not
// take, and the files in a chosen folder that are named as pictures but are none. A folder's
// other files (notes, videos) were never pictures to take and are not named.
TEST(ImportWalk, NamesEachFileItLeavesOutAndWhy)
{
    QTemporaryDir dir;
    writePicture(dir.filePath("good.jpg"), "JPEG");
    writeText(dir.filePath("text.jpg"));
    writeText(dir.filePath("notes.txt"));
    // The link points to a picture that is also chosen. It is reported as a link and not as a bad
    // picture, so the two reasons are kept apart.
    ASSERT_TRUE(QFile::link(dir.filePath("good.jpg"), dir.filePath("link.jpg")));
    const QString folder = dir.filePath("Trip");
    writePicture(folder + "/a.jpg", "JPEG");
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    writeText(folder + "/sub/renamed.png");
    writeText(folder + "/readme.txt");
    const ImportWalk::Result result = ImportWalk::walk(
        {dir.filePath("good.jpg"), dir.filePath("text.jpg"), dir.filePath("notes.txt"), dir.filePath("link.jpg"), folder},
        0, ImportWalk::contentProbe());
    QStringList taken;
    for (const auto &r : result.records)
        taken << r->photoName();
    EXPECT_EQ(taken, (QStringList{"good.jpg", "a.jpg"}));
    using Why = ImportWalk::LeftOut::Why;
    QStringList leftOut;
    for (const ImportWalk::LeftOut &file : result.leftOut)
        leftOut << QStringLiteral("%1 %2").arg(file.name).arg(file.why == Why::NotAPicture ? "not a picture" : "a link");
    // The entries follow the order of choosing, with the folder last. Both text files hold the
    // same words, but notes.txt was chosen by itself and is named, while Trip/readme.txt is passed
    // over in silence.
    EXPECT_EQ(leftOut, (QStringList{"text.jpg not a picture", "notes.txt not a picture", "link.jpg a link",
                                    "sub/renamed.png not a picture"}));
}

// A probe that holds every file until the test lets the walk go on, and counts the files it
// was asked about.
class GatedProbe
{
public:
    // The returned function keeps its own shares of the counter and the gate, so a worker can
    // still use them after this object is gone. It counts before it waits: asked() == 1 therefore
    // means that a worker has reached the first file and may be held there.
    ImportWalk::Probe probe() const
    {
        return [asked = m_asked, gate = m_gate](const QString &) -> std::optional<PictureDecoder::Format> {
            ++*asked;
            gate.wait();
            return PictureDecoder::Format::Jpeg;
        };
    }
    int asked() const { return m_asked->load(); }
    // May be called more than once. A second set_value() on the same promise would throw, so the
    // flag lets just the first call through.
    void release()
    {
        if (!std::exchange(m_released, true))
            m_open.set_value();
    }
    // Opens the gate even when a test ends early or does not release it, so that no pool thread
    // stays blocked.
    ~GatedProbe() { release(); }

private:
    std::shared_ptr<std::atomic<int>> m_asked = std::make_shared<std::atomic<int>>(0);
    // Must stay above m_gate, whose initializer takes the future from this promise; members are
    // initialized in the order they are declared.
    std::promise<void> m_open;
    // A shared future can be copied into the probe and waited on again for every file. Once it is
    // open, later waits return at once.
    std::shared_future<void> m_gate = m_open.get_future().share();
    bool m_released = false;
};

// Runs the page with no iPod behind it. The run starter is replaced by one that notes its
// arguments in started, so a test sees what would have been imported and no sync takes place.
class ImportPageTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    pagestest::FakeMainWindow bar;
    std::shared_ptr<GRVInformation> info;
    std::unique_ptr<GRVImportViewController> page;
    struct Started
    {
        QStringList paths;
        // Null when the import goes to the photo library and not into an album.
        GRVPhotoEntityPtr album;
    };
    QList<Started> started;

    void SetUp() override
    {
        // An import starts only with a host token at hand.
        GRVATHSync::setHostGrappaLoader([](QString *) { return std::optional<QByteArray>(QByteArray("test-token")); });
        GRVPhotoSource source;
        source.uniqueKey = QStringLiteral("import-page-test");
        info = std::make_shared<GRVInformation>(source);
        // The one album this page knows, with key 12. The album test relies on it: tag 12 finds
        // this record and tag 13 finds none.
        auto synced = std::make_shared<GRVPhotoEntity>();
        synced->setAlbumZpk(12);
        synced->setAlbumType(7);
        synced->setAlbumTitle(QStringLiteral("Holiday"));
        info->setMyAlbumsArray(std::make_shared<const GRVPhotoList>(GRVPhotoList{synced}));
        // The page gets no iPod and keeps the address of bar, which is declared before it and so
        // is destroyed after it.
        page = std::make_unique<GRVImportViewController>(nullptr, info, &bar);
        page->setRunStarter([this](const auto &, const QStringList &paths, const GRVPhotoEntityPtr &album) {
            started << Started{paths, album};
        });
        page->view()->resize(795, 572);
        page->view()->show();
        for (int i = 0; i < 3; ++i)
            writePicture(dir.filePath(QStringLiteral("p%1.jpg").arg(i)), "JPEG");
    }

    // The loader is set for the whole process, so it is cleared to keep the test token out of
    // later tests.
    void TearDown() override { GRVATHSync::setHostGrappaLoader({}); }

    QStringList pictures() const
    {
        return {dir.filePath("p0.jpg"), dir.filePath("p1.jpg"), dir.filePath("p2.jpg")};
    }
    // A folder of count empty .jpg files.
    QString folderOf(int count, const QString &name)
    {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            QFile f(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function has
            // to return a string.
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return folder;
    }
    // The text of the notice the page shows, empty when none.
    QString noticeText() const
    {
        if (!page->operation()->isShown(GRVAlertOperationViewController::Panel::Notice))
            return {};
        // Looks for the label by its object name and skips hidden or empty ones. isVisibleTo()
        // asks about visibility within the page, so it does not depend on the window itself being
        // on screen.
        for (QLabel *label : page->view()->findChildren<QLabel *>()) {
            if (label->isVisibleTo(page->view()) && !label->text().isEmpty() && label->objectName() == "noSelectTextField")
                return label->text();
        }
        return {};
    }
    // Brings the page to its list with the three pictures in it. The caller passes its own spy on
    // walkFinished, made beforehand, and can go on using it for the next walk.
    bool chosenAndListed(QSignalSpy &finished)
    {
        if (!page->chooseItems(pictures()) || !finished.wait(60000))
            return false;
        page->disPlayView();
        return page->camerRoll() && page->camerRoll()->isVisible();
    }

    // Sends what a real drag sends: first the enter event, then the drop only if the enter was
    // accepted. False means that either one was refused. sendEvent() returns after the event is
    // handled, so the mime data on the stack lives long enough.
    bool drop(const QList<QUrl> &urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = page->dropZone()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(page->dropZone(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(page->dropZone(), &dropEvent);
        return dropEvent.isAccepted();
    }
};

TEST_F(ImportPageTest, DropOfLocalFilesIsWalkedAndADropDuringTheWalkIsRefused)
{
    QSignalSpy finished(page.get(), &GRVImportViewController::walkFinished);
    QSignalSpy previews(page.get(), &GRVImportViewController::previewsShown);
    QList<QUrl> urls;
    for (const QString &p : pictures())
        urls << QUrl::fromLocalFile(p);
    ASSERT_TRUE(drop(urls));
    EXPECT_TRUE(page->isLoading());
    // Tried through both ways in, a drop and a direct choice. The list checked below must hold the
    // first three files and nothing from these attempts.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(dir.filePath("p0.jpg"))})) << "one walk at a time";
    EXPECT_FALSE(page->chooseItems({dir.filePath("p0.jpg")}));
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(page->chooseImageAry(), pictures());
    EXPECT_EQ(page->itemAry().size(), 3u);
    EXPECT_FALSE(page->addButton()->isVisible());
    // The preview images are announced by their own signal, apart from the end of the walk, so
    // they are waited for separately.
    ASSERT_TRUE(previews.wait(60000));
    EXPECT_FALSE(page->topImg()->pixmap().isNull());
    EXPECT_FALSE(page->bottomImg()->pixmap().isNull());
}

TEST_F(ImportPageTest, TheAddDialogOpensAtHomeSaysWhatItChoosesAndListsEveryAcceptedFormat)
{
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("LastImportFolder"));   // no import yet
    // The click below goes to the native window and not to the widget, so the window has to be on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page->view()));
    QString title, folder;
    QStringList filters;
    // Held in a shared pointer so that the handler can disconnect itself on its first call. It
    // copies the pointer, because the connection does not exist yet when the lambda is made.
    auto seen = std::make_shared<QMetaObject::Connection>();
    *seen = QObject::connect(&ModalRunRegistry::shared(), &ModalRunRegistry::runStarted, [&, seen](int) {
        QObject::disconnect(*seen);
        // The signal tells that a modal run starts. The zero timer puts the look at the panel into
        // that run's own event loop, when the panel is up.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *panel = qobject_cast<GRVOpenPanel *>(w); panel && panel->isVisible()) {
                    title = panel->windowTitle();
                    folder = panel->directory().absolutePath();
                    filters = panel->nameFilters();
                    // Closing the panel ends the modal run. Without it the click further down
                    // would not return.
                    panel->reject();
                }
        });
    });
    QWidget *add = page->addButton();
    // The button's centre is mapped to window coordinates. The call comes back after the dialog
    // has closed, so the values noted by the handler can be compared right after it.
    QTest::mouseClick(page->view()->windowHandle(), Qt::LeftButton, {}, add->mapTo(page->view(), add->rect().center()));
    EXPECT_EQ(title, QStringLiteral("Choose pictures or folders to import"));
    EXPECT_EQ(folder, QDir::homePath());
    // HEIF only where Qt has a plug-in to make its thumbnails.
    const QString heif = PictureDecoder::reads(PictureDecoder::Format::Heif) ? QStringLiteral(" *.heic *.heif") : QString();
    // There is a single filter. Where HEIF can be read, its two extensions stand between *.gif and
    // *.tif; elsewhere nothing is put in their place.
    EXPECT_EQ(filters, QStringList{QStringLiteral("Pictures (*.jpg *.jpeg *.png *.gif%1 *.tif *.tiff *.bmp)").arg(heif)});
    EXPECT_TRUE(page->chooseImageAry().isEmpty());
}

TEST_F(ImportPageTest, CloseAndViewButtonsFollowThePointerOverTheDropZone)
{
    QSignalSpy finished(page.get(), &GRVImportViewController::walkFinished);
    const auto buttonsShown = [this] { return page->closeButton()->isVisible() && page->viewButton()->isVisible(); };
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);

    QCoreApplication::sendEvent(page->dropZone(), &enter);
    EXPECT_FALSE(buttonsShown()) << "nothing chosen yet";

    // A drop highlights the zone while it is over it; after the walk the pointer is still there.
    QMimeData mime;
    // The drop is written out here and not done with drop(), because the highlight has to be
    // looked at between the enter and the drop.
    mime.setUrls({QUrl::fromLocalFile(pictures().first())});
    const QPoint at = page->dropZone()->rect().center();
    QDragEnterEvent dragEnter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(page->dropZone(), &dragEnter);
    EXPECT_TRUE(page->dropZone()->isHighlighted());
    QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(page->dropZone(), &dropEvent);
    EXPECT_FALSE(page->dropZone()->isHighlighted());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(buttonsShown()) << "after a drop";

    QCoreApplication::sendEvent(page->dropZone(), &leave);
    // The pictures are still chosen at this point; what hides the buttons is the pointer leaving
    // the zone.
    EXPECT_FALSE(buttonsShown());
    QCoreApplication::sendEvent(page->dropZone(), &enter);
    EXPECT_TRUE(buttonsShown());

    // A walk from the open panel leaves them to the pointer.
    QCoreApplication::sendEvent(page->dropZone(), &leave);
    ASSERT_TRUE(page->chooseItems({pictures().at(1)}));
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(buttonsShown());
}

TEST_F(ImportPageTest, RemoteDropsAreRefused)
{
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.invalid/a.jpg"))}));
    // One remote address among local files refuses the whole drop; the local file is not taken by
    // itself.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(dir.filePath("p0.jpg")), QUrl(QStringLiteral("sftp://host/x.jpg"))}));
    EXPECT_FALSE(page->isLoading());
}

// Goes through the kinds of popup entry. Tag -101 starts a run without an album, 0 starts one with
// a new album record of key -4, and 12 finds the Holiday record. Tag 13 matches no album, so the
// run is refused with a notice and the page stays idle.
TEST_F(ImportPageTest, ImportStartsTheRunWithTheChosenAlbumOrRefusesAGoneOne)
{
    struct Case
    {
        int tag;
        const char *title;
        bool starts;
        int albumKey;   // 0: no album record
    } cases[] = {
        {-101, "Photo Library", true, 0},
        {0, "New Album", true, -4},
        {12, "Holiday", true, 12},
        {13, "Deleted meanwhile", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        started.clear();
        // Empties the page and leaves the previous case's run, so that every case begins from the
        // idle state with no pictures.
        page->backView(std::nullopt);
        QSignalSpy finished(page.get(), &GRVImportViewController::walkFinished);
        ASSERT_TRUE(page->chooseItems(pictures()));
        ASSERT_TRUE(finished.wait(60000));
        bar.popUp.setItems({{c.tag, QString::fromLatin1(c.title), {}}}, 0);
        page->addPhoto();
        ASSERT_EQ(started.size(), c.starts ? 1 : 0);
        if (!c.starts) {
            EXPECT_TRUE(page->operation()->isShown(GRVAlertOperationViewController::Panel::Notice));
            EXPECT_EQ(bar.importState, GRVPageState::Idle);
            continue;
        }
        EXPECT_EQ(started.front().paths, pictures());
        // A missing album reads as 0, which lets the table state the library case as a plain
        // number.
        EXPECT_EQ(started.front().album ? started.front().album->albumZpk() : 0, c.albumKey);
        EXPECT_EQ(bar.importState, GRVPageState::Running);
        EXPECT_TRUE(page->progressController() && page->progressController()->isVisible());
    }
}

TEST_F(ImportPageTest, OnlyItsOwnRunsBackViewTakesThePageBack)
{
    QSignalSpy finished(page.get(), &GRVImportViewController::walkFinished);
    ASSERT_TRUE(page->chooseItems(pictures()));
    ASSERT_TRUE(finished.wait(60000));
    bar.popUp.setItems({{-101, QStringLiteral("Photo Library"), {}}}, 0);
    page->addPhoto();
    ASSERT_EQ(started.size(), 1);
    ASSERT_EQ(bar.importState, GRVPageState::Running);

    // Another page's run (the photo page's delete, its damaged-photo question declined).
    QWidget photoPage;
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("backView"),
                                                         QVariant::fromValue<QObject *>(&photoPage));
    // Nothing is meant to happen, so there is no signal to wait for. Two rounds of events give a
    // wrong reaction the chance to show, even if the first round queues more work.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.importState, GRVPageState::Running);
    EXPECT_TRUE(page->progressController() && page->progressController()->isVisible());
    EXPECT_EQ(page->chooseImageAry().size(), pictures().size());

    // Its own run.
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("backView"),
                                                         QVariant::fromValue<QObject *>(page->view()));
    // The sender is now the page's own view. The page may go back a little later than the post, so
    // the state is polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.importState == GRVPageState::Idle; }, 60000));
}

TEST_F(ImportPageTest, EmptyImportShowsTheNoticeAndBackEmptiesThePage)
{
    // Nothing has been chosen yet, so the button must answer with a notice and leave the run
    // starter alone.
    page->addPhoto();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(page->operation()->isShown(GRVAlertOperationViewController::Panel::Notice));

    QSignalSpy finished(page.get(), &GRVImportViewController::walkFinished);
    ASSERT_TRUE(page->chooseItems(pictures()));
    ASSERT_TRUE(finished.wait(60000));
    page->disPlayView();
    EXPECT_EQ(bar.importState, GRVPageState::Listed);
    ASSERT_TRUE(page->camerRoll());
    EXPECT_TRUE(page->camerRoll()->isVisible());
    // Called without a value, backView() leaves the list and drops the pictures too, so the page
    // is as it was before the first choice.
    page->backView(std::nullopt);
    EXPECT_TRUE(page->chooseImageAry().isEmpty());
    EXPECT_TRUE(page->itemAry().empty());
    EXPECT_TRUE(page->addButton()->isVisible());
    EXPECT_EQ(bar.importState, GRVPageState::Idle);
}

// A walk started from the list's "Add" link: the list shows it runs, and going back to the
// chooser before it ends keeps what it finds and leaves the page working.
TEST_F(ImportPageTest, BackDuringAWalkKeepsItsFilesAndThePageWorking)
{
    QSignalSpy finished(page.get(), &GRVImportViewController::walkFinished);
    ASSERT_TRUE(chosenAndListed(finished));
    const QStringList more{dir.filePath("q0.jpg"), dir.filePath("q1.jpg")};
    for (const QString &path : more)
        writePicture(path, "JPEG");
    GatedProbe gate;
    // Set after the first walk has ended, so that only the walk over the two new files is held.
    page->setProbe(gate.probe());
    ASSERT_TRUE(page->chooseItems(more));
    auto *listBusy = page->view()->findChild<QWidget *>(QStringLiteral("listLoadingView"));
    ASSERT_TRUE(listBusy);
    EXPECT_TRUE(listBusy->isVisible()) << "the list shows that a walk runs";

    // Goes back to the chooser but keeps the pictures, unlike backView(), and the walk goes on
    // behind it. The add button stays hidden because three pictures are already chosen and more
    // are being read.
    page->BackMainBtn();
    EXPECT_TRUE(page->isLoading());
    EXPECT_FALSE(page->addButton()->isVisible());
    gate.release();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(page->isLoading());
    // The finds are added behind what was there: three files plus two give five.
    EXPECT_EQ(page->chooseImageAry(), pictures() + more);
    EXPECT_EQ(page->itemAry().size(), 5u);

    page->setProbe(ImportWalk::contentProbe());
    ASSERT_TRUE(drop({QUrl::fromLocalFile(dir.filePath("p0.jpg"))})) << "drops are taken again";
    ASSERT_TRUE(finished.wait(60000));
    page->addPhoto();
    ASSERT_EQ(started.size(), 1);
    // p0.jpg was chosen before and is dropped a second time. It counts again, so five become six:
    // the page does not remove duplicates.
    EXPECT_EQ(started.front().paths.size(), 6);
}

TEST_F(ImportPageTest, ImportDuringAWalkSaysThePicturesAreStillBeingRead)
{
    GatedProbe gate;
    page->setProbe(gate.probe());
    ASSERT_TRUE(page->chooseItems(pictures()));
    // The gate is still closed, so the walk cannot have ended here. The notice has to give that as
    // the reason and not claim that nothing was chosen.
    page->addPhoto();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(noticeText(), PageWidgets::localized("Import_Walk_Running_Txt"));
}

// A walk over a large folder ends when the page goes and when the user clears the list.
TEST_F(ImportPageTest, AWalkStopsOnTeardownAndOnClearing)
{
    for (const bool teardown : {false, true}) {   // teardown last: the page is closed after it
        SCOPED_TRACE(teardown ? "teardown" : "clearing");
        QSignalSpy finished(page.get(), &GRVImportViewController::walkFinished);
        const QString folder = folderOf(60, teardown ? "big-a" : "big-b");
        GatedProbe gate;
        page->setProbe(gate.probe());
        ASSERT_TRUE(page->chooseItems({folder}));
        // Waits until the worker has asked about the first of 60 files. The stop below then surely
        // falls into a running walk and not before its start.
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate.asked() == 1; }, 60000));
        if (teardown) {
            page->teardown();
        } else {
            page->closeAllPhoto();
            EXPECT_FALSE(page->isLoading());
            EXPECT_TRUE(page->addButton()->isVisible());
        }
        // The gate opens only after the stop was asked for. In the other order the worker could
        // run through more files and the count would prove nothing.
        gate.release();
        // First the pool has to finish, then the events it queued have to be handled. Checking
        // earlier could miss a result that arrives late and fills the list again.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::processEvents();
        // The one file already in the probe is let through; the other 59 must not be asked about.
        EXPECT_EQ(gate.asked(), 1) << "no file after the stop was read";
        EXPECT_TRUE(page->chooseImageAry().isEmpty());
        EXPECT_TRUE(finished.isEmpty());
    }
}

TEST_F(ImportPageTest, TheLimitHoldsForTheListTheWalkIsMergedInto)
{
    QSignalSpy finished(page.get(), &GRVImportViewController::walkFinished);
    ASSERT_TRUE(chosenAndListed(finished));
    // Unticked in the list, the three files stay listed and can be ticked again.
    page->camerRoll()->setAllselectState(0);
    ASSERT_TRUE(page->chooseImageAry().isEmpty());
    page->setProbe(nameProbe());
    ASSERT_TRUE(page->chooseItems({folderOf(ImportWalk::kLimit, "full")}));
    ASSERT_TRUE(finished.wait(60000));
    // Three listed and 2000 found would make 2003, so just 1997 of the new files fit. Counting
    // ticked files would have let all 2000 in.
    EXPECT_EQ(page->itemAry().size(), size_t(ImportWalk::kLimit));
    EXPECT_EQ(noticeText(), PageWidgets::localized("Import_AddPhotos_Txt1"));
    // Ticking everything shows why the unticked files count: the whole list can become the choice,
    // and it must still be within the limit.
    page->camerRoll()->setAllselectState(1);
    EXPECT_EQ(page->chooseImageAry().size(), ImportWalk::kLimit);
}

} // namespace
