// Tour screens of the photo, import and convert pages in the window over the shown device.
#include "Tour.h"

#include "GRVATHSync.h"
#include "GRVAlbumsMainViewController.h"
#include "GRVExpressBackupViewController.h"
#include "GRVImportViewController.h"
#include "GRVMainWindow.h"
#include "GRVMainWindowController.h"
#include "GRVPhotoClassViewController.h"
#include "GRVPhotoCollectionViewController.h"

#include "AlbumTileModel.h"
#include "GRVAlbumsViewController.h"
#include "GRVGeneralButton.h"
#include "GRVProgressViewController.h"
#include "SimulatedDevice.h"
#include "StringTable.h"
#include "UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using Panel = GRVAlertOperationViewController::Panel;

// Switches the window to the photo page before asking for it, so a step can call this whatever
// page came before. The result is null when the controller's view is missing or of another type,
// and each caller checks for that.
GRVPhotoClassViewController *photoPage(TourContext &t)
{
    t.window.controller().signOneBtn();
    return dynamic_cast<GRVPhotoClassViewController *>(t.window.controller().photoViewController());
}

// Waits up to a minute for the panel and then for the dialog's animation to end, so that a shot
// does not catch it half way. Only the first wait decides the result: true means the panel was
// shown, even if the animation outlasted the second wait. A null dialog gives false at once.
bool dialogShown(TourContext &t, GRVAlertOperationViewController *dialog, Panel panel)
{
    if (!dialog || !t.waitUntil([&] { return dialog->isShown(panel); }, 60000))
        return false;
    t.waitUntil([&] { return !dialog->isAnimating(); }, 60000);
    return true;
}

// A button with that text that root shows (the runs' own dialogs are not the page's).
GRVGeneralButton *visibleButton(QWidget *root, const QString &text)
{
    // Hidden panels wait above the page: a button counts only where the page shows it.
    for (GRVGeneralButton *button : root->findChildren<GRVGeneralButton *>()) {
        // The button's rectangle in root's coordinates. isVisible() is also true for a button that
        // is moved out of sight, so the whole rectangle must lie inside root: one 24 high that
        // maps to y = -100 is passed over.
        const QRect onPage(button->mapTo(root, QPoint(0, 0)), button->size());
        if (button->isVisible() && button->buttonName() == text && root->rect().contains(onPage))
            return button;
    }
    return nullptr;
}

// Checks the first count records of a grid, as clicks on them do.
bool chooseFirst(GRVPhotoCollectionViewController *grid, size_t count)
{
    // A null grid ends up as null records, so callers can pass a page's grid unchecked. The size
    // is compared before the first click: with too few records nothing is clicked at all.
    const GRVPhotoListPtr records = grid ? grid->itemArray() : nullptr;
    if (!records || records->size() < count)
        return false;
    for (size_t i = 0; i < count; ++i)
        grid->thumbnailClicked(int(i));
    return true;
}

} // namespace

// The steps share the window and its pages, so each one puts back what it changed: dialogs are
// closed, the device's speed is restored and the photo page's camera tab or the first page is
// shown again. A step that fails returns early and skips the part of this that no scope guard
// covers.
void addPageSteps(Tour &tour)
{
    tour.step(QStringLiteral("21a-photo-page-tabs"), [](TourContext &t) {
        GRVPhotoClassViewController *page = photoPage(t);
        if (!page)
            return t.fail(QStringLiteral("the photo page is not in the window"));
        page->cameraClickBtn();
        t.settle(300);
        t.shoot(QStringLiteral("21a-photo-page-camera-roll"));
        page->photoLibraryBtn();
        t.settle(300);
        t.shoot(QStringLiteral("21b-photo-page-library"));
        page->tolistView();
        t.settle(300);
        t.shoot(QStringLiteral("21c-photo-page-library-list"));
        // Undoes tolistView(), so that the list mode is not carried into the albums or the later
        // steps.
        page->toCollectionView();
        page->albumsBtn();
        // The null test comes first because the waiting lambda dereferences the albums view.
        if (!page->albumMainView() || !t.waitUntil([&] { return !page->albumMainView()->isLoading(); }))
            return t.fail(QStringLiteral("the albums did not load"));
        t.settle(300);
        t.shoot(QStringLiteral("21d-photo-page-albums"));
        page->cameraClickBtn();
    });

    tour.step(QStringLiteral("21e-export-and-delete"), [](TourContext &t) {
        GRVPhotoClassViewController *page = photoPage(t);
        if (!page || !page->cameraCollectionView())
            return t.fail(QStringLiteral("the photo page is not in the window"));
        // State 0 must leave nothing chosen, whatever was ticked before: the export that follows
        // is expected to be refused.
        page->memuChangeSelectBtnCheckState(0);
        page->exportToMac();
        // Checked without waiting, so the refusal has to happen inside exportToMac(). A progress
        // controller at this point means that a run was created.
        if (page->progressController())
            return t.fail(QStringLiteral("an export started with nothing chosen"));
        if (!dialogShown(t, page->operation(), Panel::Notice))
            return t.fail(QStringLiteral("the nothing-chosen notice did not show"));
        t.shoot(QStringLiteral("21e-export-nothing-chosen"));
        // The notice and the delete confirmation are panels of the same dialog, so the notice is
        // answered before the delete is asked for.
        page->okBtnOperation(page->operation());
        page->cameraCollectionView()->changeCollectionViewCheckState(1);
        page->deleted();
        if (!dialogShown(t, page->operation(), Panel::Confirmation))
            return t.fail(QStringLiteral("the delete confirmation did not show"));
        t.shoot(QStringLiteral("21f-delete-confirmation"));
        // The confirmation is only pictured, never accepted here: the next step still needs three
        // photos in the camera roll.
        page->cancelBtnOperation(page->operation());
        page->cameraCollectionView()->changeCollectionViewCheckState(0);
        // The outcome of this wait is not used; the busy check after it decides whether the cancel
        // went through.
        t.waitUntil([&] { return !page->operation()->isAnimating(); }, 60000);
        if (page->state().isBusy())
            t.fail(QStringLiteral("cancelling the delete left the page busy"));
    });

    // Runs a refresh, an export and a delete for real. For each one the device is slowed before
    // the start, the running state is shot, and the export and the delete then get full speed back
    // so that they end soon.
    tour.step(QStringLiteral("21g-refresh-export-delete-runs"), [](TourContext &t) {
        GRVPhotoClassViewController *page = photoPage(t);
        if (!page || !page->cameraCollectionView())
            return t.fail(QStringLiteral("the photo page is not in the window"));
        devicesim::DeviceControls &controls = t.device(QStringLiteral("iphone-9.3.5")).controls();
        // A slow cable, so the running states stay long enough to be seen.
        controls.setThrottle(400 * 1024, std::chrono::milliseconds(150));
        // Runs on every way out, also the early returns, so a failure does not leave the device
        // slow for the steps that follow.
        const auto fullSpeed = qScopeGuard([&controls] { controls.setThrottle(0); });

        // The spy must exist before relodData() is called, or a signal sent early would be missed
        // and the wait below would run out.
        QSignalSpy reloaded(page, &GRVPhotoClassViewController::reloaded);
        page->relodData();
        if (!t.waitUntil([&] { return page->loadingView()->isVisible(); }, 60000))
            return t.fail(QStringLiteral("the refresh overlay did not show"));
        t.settle(1200);   // every dot of the spinner out
        // The overlay can go away during the 1200 ms above. Without this second look the shot
        // would show the plain page and the step would still pass.
        if (!page->loadingView()->isVisible())
            return t.fail(QStringLiteral("the refresh ended before its overlay could be seen"));
        t.shoot(QStringLiteral("21g-refresh-overlay"));
        // Both conditions are needed: the signal tells that the data was reloaded, the state that
        // the page accepts the next run.
        if (!t.waitUntil([&] { return !reloaded.isEmpty() && !page->state().isBusy(); }))
            return t.fail(QStringLiteral("the refresh did not end"));
        t.settle(300);
        // The same first value as for the refresh but 20 ms in place of 150, so the export moves
        // on faster while it can still be seen running.
        controls.setThrottle(400 * 1024, std::chrono::milliseconds(20));

        // Export three photos of the camera roll.
        if (!chooseFirst(page->cameraCollectionView(), 3))
            return t.fail(QStringLiteral("the camera roll has too few photos"));
        page->exportToMac();
        // Read only after exportToMac(): a null pointer here means that the export did not start,
        // the opposite of what the step before expects.
        GRVProgressViewController *progress = page->progressController();
        if (!progress || !t.waitUntil([&] { return progress->isVisible(); }))
            return t.fail(QStringLiteral("the export did not start"));
        t.settle(700);
        t.shoot(QStringLiteral("21h-export-running"));
        // The running shot is taken, so the rest of the export need not be slow; it has to reach
        // its result within the 60 seconds below.
        controls.setThrottle(0);
        if (!t.waitUntil([&] { return progress->state() == GRVProgressViewController::State::Result; }, 60000))
            return t.fail(QStringLiteral("the export did not finish"));
        t.settle(300);
        t.shoot(QStringLiteral("21i-export-done"));
        // Leaves the export's result first; the tab change below belongs to the photo page itself.
        t.window.controller().selectiveMode();   // the action button, now "Back"
        t.settle(300);

        // Delete one synced photo: the progress panel, then the report.
        page->photoLibraryBtn();
        if (!chooseFirst(page->libCollectionView(), 1))
            return t.fail(QStringLiteral("the library tab has no photos"));
        // Half the export's first value and twice its delay, set before the delete starts so that
        // the progress panel stays up for its shot.
        controls.setThrottle(200 * 1024, std::chrono::milliseconds(40));
        QSignalSpy deleted(page, &GRVPhotoClassViewController::deleteFinished);
        page->deleted();
        if (!dialogShown(t, page->operation(), Panel::Confirmation))
            return t.fail(QStringLiteral("the delete confirmation did not show"));
        // Takes the place of a click on the confirmation's button: deleted() only asked, and the
        // run starts here.
        page->removePhoto();
        if (!dialogShown(t, page->operation(), Panel::Progress))
            return t.fail(QStringLiteral("the delete progress did not show"));
        t.shoot(QStringLiteral("21j-delete-progress"));
        controls.setThrottle(0);
        // The demo library holds synced photos changed on the device: the run asks first.
        GRVGeneralButton *consent = nullptr;
        // The lambda assigns consent on every try, so when the wait succeeds the pointer is the
        // button just found. It is searched for by its text in the page's view, as the question is
        // not read from operation() like the panels before it.
        if (!t.waitUntil([&] { return (consent = visibleButton(page->view(), StringTable::localizedString(QStringLiteral("Confirm_Window_Ok")))); }, 60000))
            return t.fail(QStringLiteral("the damaged-photo question did not show"));
        t.settle(600);
        t.shoot(QStringLiteral("21k-delete-damaged-photo-question"));
        consent->click();
        // The report comes up in operation1(), not in the dialog that held the confirmation and
        // the progress, so that is also the one to be closed below.
        if (!t.waitUntil([&] { return !deleted.isEmpty(); }, 60000) || !dialogShown(t, page->operation1(), Panel::Notice))
            return t.fail(QStringLiteral("the delete report did not show"));
        t.shoot(QStringLiteral("21l-delete-report"));
        page->okBtnOperation(page->operation1());
        t.waitUntil([&] { return !page->state().isBusy(); }, 60000);
        page->cameraClickBtn();
    });

    tour.step(QStringLiteral("22-import-page"), [](TourContext &t) {
        t.window.controller().signTwoBtn();
        auto *page = dynamic_cast<GRVImportViewController *>(t.window.controller().importView());
        if (!page)
            return t.fail(QStringLiteral("the import page is not in the window"));
        t.shoot(QStringLiteral("22a-import-empty"));
        // The folder and its pictures are deleted when the step returns, so the page can read them
        // only until then.
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            QImage image(320, 240, QImage::Format_RGB32);
            // Hues 0, 100 and 200 for the three pictures, so that they can be told apart in the
            // shots.
            image.fill(QColor::fromHsv(i * 100, 160, 220));
            const QString path = dir.filePath(QStringLiteral("Picture %1.jpg").arg(i + 1));
            image.save(path, "JPEG");
            paths << path;
        }
        bool walked = false;
        // The page outlives this step: its connection must not.
        const QMetaObject::Connection walks =
            QObject::connect(page, &GRVImportViewController::walkFinished, page, [&walked] { walked = true; });
        // Declared after walked and therefore destroyed before it: the connection is cut while the
        // flag that its lambda refers to still exists.
        const auto forget = qScopeGuard([walks] { QObject::disconnect(walks); });
        page->chooseItems(paths);
        if (!t.waitUntil([&] { return walked; }))
            return t.fail(QStringLiteral("the walk did not finish"));
        t.settle(400);
        t.shoot(QStringLiteral("22b-import-filled"));
        page->disPlayView();
        t.settle(300);
        t.shoot(QStringLiteral("22c-import-list"));
        page->backView(std::nullopt);

        // More pictures than one import takes: the first 2000 are listed and the user is told.
        QTemporaryDir many;
        QImage tiny(8, 8, QImage::Format_RGB32);
        tiny.fill(QColor(90, 150, 200));
        // The picture is encoded once and the same bytes are written 2010 times, which spares an
        // encoding per file. The inner block ends the buffer's life before the bytes are used.
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            tiny.save(&buffer, "PNG");
        }
        // Ten files more than the limit of 2000. The names run from "Scan 0000.png" to "Scan
        // 2009.png"; the padding to four digits makes the order by name the order by number.
        for (int i = 0; i < 2010; ++i) {
            QFile file(many.filePath(QStringLiteral("Scan %1.png").arg(i, 4, 10, QLatin1Char('0'))));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return t.fail(QStringLiteral("could not write the pictures for the limit"));
        }
        // Still true from the first walk; without the reset the wait below would end at once.
        walked = false;
        // Passes the folder and not its files, so the page has to find the pictures itself.
        page->chooseItems({many.path()});
        if (!t.waitUntil([&] { return walked; }, 600000))   // every picture is probed: slow on a busy machine
            return t.fail(QStringLiteral("the walk over 2010 pictures did not finish"));
        if (!dialogShown(t, page->operation(), Panel::Notice))
            return t.fail(QStringLiteral("the limit notice did not show"));
        t.settle(300);
        t.shoot(QStringLiteral("22d-import-limit"));
        page->okBtnOperation(page->operation());
        page->backView(std::nullopt);
        t.window.controller().signOneBtn();
    });

    tour.step(QStringLiteral("22e-import-with-and-without-token"), [](TourContext &t) {
        GRVMainWindowController &c = t.window.controller();
        c.signTwoBtn();
        auto *page = dynamic_cast<GRVImportViewController *>(c.importView());
        if (!page)
            return t.fail(QStringLiteral("the import page is not in the window"));
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            QImage image(400, 300, QImage::Format_RGB32);
            // Hues 40, 150 and 260, again to tell the pictures apart.
            image.fill(QColor::fromHsv(40 + i * 110, 170, 230));
            paths << dir.filePath(QStringLiteral("Postcard %1.jpg").arg(i + 1));
            image.save(paths.last(), "JPEG");
        }
        // A local spy needs no scope guard: its connection ends with the object.
        QSignalSpy walked(page, &GRVImportViewController::walkFinished);
        page->chooseItems(paths);
        if (!t.waitUntil([&] { return !walked.isEmpty(); }))
            return t.fail(QStringLiteral("the walk did not finish"));

        // Without the host token the import is refused at once and says what to set.
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        // The token is missing only during selectiveMode(), which must therefore decide on the
        // refusal before it returns. It is put back before the first check that can leave the
        // step, so a failure does not cost later imports their token.
        const QVariant token = defaults.objectForKey(GRVATHSync::HostGrappaPathKey);
        defaults.removeObjectForKey(GRVATHSync::HostGrappaPathKey);
        c.selectiveMode();   // "Import"
        defaults.setObject(token, GRVATHSync::HostGrappaPathKey);
        if (!dialogShown(t, page->operation(), Panel::Notice))
            return t.fail(QStringLiteral("no notice for the missing host token"));
        t.settle(300);
        t.shoot(QStringLiteral("22e-import-refused-without-token"));
        // Closes the refusal before the second try, which starts from the same button.
        page->okBtnOperation(page->operation());
        t.settle(300);

        // With it the three pictures go in, and the result's link shows them in the photo
        // library. The synced photos the demo device changed were saved before the delete's
        // sync put them back: nothing is asked again.
        c.selectiveMode();   // "Import"
        GRVProgressViewController *progress = page->progressController();
        const QString consent = StringTable::localizedString(QStringLiteral("Confirm_Window_Ok"));
        // Waits for either ending. If only the result were awaited, an unexpected question would
        // hold the step for the full 120 seconds and be reported as an import that did not end;
        // the check below names it instead.
        if (!progress || !t.waitUntil([&] {
                return progress->state() == GRVProgressViewController::State::Result || visibleButton(page->view(), consent);
            }, 120000))
            return t.fail(QStringLiteral("the import did not end"));
        if (visibleButton(page->view(), consent))
            return t.fail(QStringLiteral("the import asked again about synced photos already saved"));
        t.settle(2500);
        t.shoot(QStringLiteral("22f-import-done"));
        // The link text comes from the function that makes the result's texts, with the same 3 of
        // 3, and is handed over directly, so no click has to hit the link on screen.
        progress->textViewClickedOnLink(GRVProgressViewController::resultTexts(QStringLiteral("import"), 3, 3).linkText);
        auto *photos = dynamic_cast<GRVPhotoClassViewController *>(c.photoViewController());
        if (!photos || !t.waitUntil([&] { return !photos->state().isBusy(); }, 60000))
            return t.fail(QStringLiteral("the photo library did not show the imported photos"));
        t.settle(1500);
        t.shoot(QStringLiteral("22g-imported-photos-in-the-library"));
    });

    tour.step(QStringLiteral("23-convert-page"), [](TourContext &t) {
        t.window.controller().signThreeBtn();
        auto *page = dynamic_cast<GRVExpressBackupViewController *>(t.window.controller().backUpController());
        if (!page || !page->convertController())
            return t.fail(QStringLiteral("the convert page is not in the window"));
        // A timeout here is not reported by itself; the check for tiles below decides.
        t.waitUntil([&] { return !page->convertController()->isLoading(); });
        t.settle(300);
        t.shoot(QStringLiteral("23a-convert-tiles"));
        GRVAlbumsViewController *tiles = page->convertController()->convertAlbumController();
        // Row 0 is opened next, so the model must have at least one row.
        if (!tiles || tiles->model()->rowCount() == 0)
            return t.fail(QStringLiteral("the convert page has no tiles"));
        tiles->openAlbumAt(0);
        t.settle(600);
        t.shoot(QStringLiteral("23b-convert-album-opened"));
        // Closes the opened album before the window changes page, so that the convert page is left
        // on its tiles.
        page->convertController()->backmainBtn();
        t.window.controller().signOneBtn();
    });
}
