// Tour screens of the photo, import and convert pages in the window over the shown device.
#include "Tour.h"

#include "GRVAlbumsMainViewController.h"
#include "GRVExpressBackupViewController.h"
#include "GRVImportViewController.h"
#include "GRVMainWindow.h"
#include "GRVMainWindowController.h"
#include "GRVPhotoClassViewController.h"
#include "GRVPhotoCollectionViewController.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

using Panel = GRVAlertOperationViewController::Panel;

GRVPhotoClassViewController *photoPage(TourContext &t)
{
    t.window.controller().signOneBtn();
    return dynamic_cast<GRVPhotoClassViewController *>(t.window.controller().photoViewController());
}

bool dialogShown(TourContext &t, GRVAlertOperationViewController *dialog, Panel panel)
{
    if (!dialog || !t.waitUntil([&] { return dialog->isShown(panel); }, 5000))
        return false;
    t.waitUntil([&] { return !dialog->isAnimating(); }, 5000);
    return true;
}

} // namespace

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
        page->toCollectionView();
        page->albumsBtn();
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
        page->memuChangeSelectBtnCheckState(0);
        page->exportToMac();
        if (page->progressController())
            return t.fail(QStringLiteral("an export started with nothing chosen"));
        if (!dialogShown(t, page->operation(), Panel::Notice))
            return t.fail(QStringLiteral("the nothing-chosen notice did not show"));
        t.shoot(QStringLiteral("21e-export-nothing-chosen"));
        page->okBtnOperation(page->operation());
        page->cameraCollectionView()->changeCollectionViewCheckState(1);
        page->deleted();
        if (!dialogShown(t, page->operation(), Panel::Confirmation))
            return t.fail(QStringLiteral("the delete confirmation did not show"));
        t.shoot(QStringLiteral("21f-delete-confirmation"));
        page->cancelBtnOperation(page->operation());
        page->cameraCollectionView()->changeCollectionViewCheckState(0);
        t.waitUntil([&] { return !page->operation()->isAnimating(); }, 5000);
        if (page->state().isBusy())
            t.fail(QStringLiteral("cancelling the delete left the page busy"));
    });

    tour.step(QStringLiteral("22-import-page"), [](TourContext &t) {
        t.window.controller().signTwoBtn();
        auto *page = dynamic_cast<GRVImportViewController *>(t.window.controller().importView());
        if (!page)
            return t.fail(QStringLiteral("the import page is not in the window"));
        t.shoot(QStringLiteral("22a-import-empty"));
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 100, 160, 220));
            const QString path = dir.filePath(QStringLiteral("Picture %1.jpg").arg(i + 1));
            image.save(path, "JPEG");
            paths << path;
        }
        bool walked = false;
        QObject::connect(page, &GRVImportViewController::walkFinished, page, [&walked] { walked = true; });
        page->chooseItems(paths);
        if (!t.waitUntil([&] { return walked; }))
            return t.fail(QStringLiteral("the walk did not finish"));
        t.settle(400);
        t.shoot(QStringLiteral("22b-import-filled"));
        page->disPlayView();
        t.settle(300);
        t.shoot(QStringLiteral("22c-import-list"));
        page->backView(std::nullopt);
        t.window.controller().signOneBtn();
    });

    tour.step(QStringLiteral("23-convert-page"), [](TourContext &t) {
        t.window.controller().signThreeBtn();
        auto *page = dynamic_cast<GRVExpressBackupViewController *>(t.window.controller().backUpController());
        if (!page || !page->convertController())
            return t.fail(QStringLiteral("the convert page is not in the window"));
        t.waitUntil([&] { return !page->convertController()->isLoading(); });
        t.settle(300);
        t.shoot(QStringLiteral("23a-convert-tiles"));
        t.window.controller().signOneBtn();
    });
}
