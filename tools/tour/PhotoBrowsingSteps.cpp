// Tour screens of the photo list, the albums page and the preview over the shown device's
// library (the photo page that will hold them is not in the window yet).
#include "Tour.h"

#include "AlbumsHost.h"
#include "GRVAlbumsMainViewController.h"
#include "GRVAlbumsViewController.h"
#include "GRVBlankDraggableCollectionView.h"
#include "GRVCameraRollViewController.h"
#include "GRVIKimageView.h"
#include "GRVInformationManager.h"
#include "GRVMainWindow.h"
#include "GRVPhotoCollectionViewController.h"
#include "GRVPhotoImageView.h"
#include "GRVPhotosPreviewWindowController.h"
#include "PhotoTableModel.h"
#include "ThumbnailLoader.h"

#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <map>

namespace {

// The photo page's top bar as far as the albums page moves it.
class TourAlbumsHost : public AlbumsHost
{
public:
    bool list = false;

    void setControlHidden(Control, bool) override {}
    // A control that was never moved gets a small default frame at (20, 10). The count test is
    // needed because at() throws for a missing key.
    QRect controlFrame(Control c) const override { return m_frames.count(c) ? m_frames.at(c) : QRect(20, 10, 16, 16); }
    // Kept so that the albums page reads back the frame it set, as it would from a real top bar.
    void setControlFrame(Control c, const QRect &f) override { m_frames[c] = f; }
    // The same 830 by 520 that the albums step gives its page; change both together.
    QRect topViewFrame() const override { return {0, 0, 830, 520}; }
    bool isListView() const override { return list; }
    void setCurentView(GRVViewCode) override {}
    void setQuickList(bool) override {}
    void removeSplitCollectionView() override {}
    void showQuickListView() override {}
    void changeSelectBtnCheckState(int) override {}
    void memuChangeSelectBtnCheckState(int) override {}
    void deleted() override {}
    void relodData() override {}
    void reloadData() override {}
    void exportToMac() override {}
    void convertToMac() override {}
    void toMac(const QString &, const GRVPhotoList &) override {}
    void showPhotoPreview(const GRVPhotoList &, const GRVPhotoEntityPtr &) override {}

private:
    std::map<Control, QRect> m_frames;
};

// Looks the library up by the key of the device the window shows at that moment. The steps treat a
// null result as a failure, so the device must have been loaded before.
std::shared_ptr<GRVInformation> shownLibrary(TourContext &t)
{
    return GRVInformationManager::shareInstance().information(t.window.controller().shownKey());
}

// True once the grid has no covers left to load. A null grid counts as done, since a page need not
// have each of its grids.
bool coversIn(TourContext &t, GRVAlbumsViewController *grid)
{
    return !grid || t.waitUntil([grid] { return grid->loader()->pendingCount() == 0; });
}

} // namespace

// These steps build their own widgets on the stack and shoot those instead of the window, so
// everything they open is gone when the step returns. Only the library is shared with the rest of
// the tour.
void addPhotoBrowsingSteps(Tour &tour)
{
    tour.step(QStringLiteral("07a-photo-list-sorted"), [](TourContext &t) {
        const auto info = shownLibrary(t);
        if (!info)
            return t.fail(QStringLiteral("no library for the shown device"));
        GRVCameraRollViewController list(info, GRVViewCode::CameraRoll, nullptr);
        list.resize(830, 520);
        list.show();
        list.didClickTableColumn(PhotoTableModel::Size);
        list.checkBoxClicked(1);
        // Lets the list run its events first: before it has asked for thumbnails, a pending count
        // of 0 would say nothing.
        t.settle(100);
        // While there is no loader the condition stays false, so a late one is waited for and not
        // taken as finished.
        t.waitUntil([&] { return list.loader() && list.loader()->pendingCount() == 0; });
        t.shoot(QStringLiteral("07a-photo-list-sorted"), &list);
    });

    tour.step(QStringLiteral("07h-grid-browsed-by-keys"), [](TourContext &t) {
        const auto info = shownLibrary(t);
        if (!info)
            return t.fail(QStringLiteral("no library for the shown device"));
        GRVPhotoCollectionViewController grid(info, GRVViewCode::CameraRoll, nullptr);
        grid.resize(830, 520);
        grid.show();
        // Has to follow show(): a widget has no window handle until its native window is created.
        QWindow *window = grid.windowHandle();
        GRVBlankDraggableCollectionView *view = grid.collectionView();
        if (!window || !QTest::qWaitForWindowExposed(&grid))
            return t.fail(QStringLiteral("the grid did not show"));
        // A click ticks the first photo; the keys then move on without ticking anything.
        const QRect first = GRVPhotoImageView::thumbnailRect(view->cellRect(view->model()->index(0, 0)));
        // The click is sent to the window, so the point is mapped from the viewport to the grid.
        // It aims at the middle of the thumbnail and not of the cell, which may be larger than the
        // picture.
        QTest::mouseClick(window, Qt::LeftButton, {}, view->viewport()->mapTo(&grid, first.center()));
        // From photo 0 the keys go to 1, to 2 and then down a row: in a grid five wide that ends
        // on photo 7.
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
            QTest::keyClick(window, key);
        t.waitUntil([&] { return grid.loader()->pendingCount() == 0; });
        t.settle(100);
        t.shoot(QStringLiteral("07h-grid-browsed-by-keys"), &grid);
    });

    tour.step(QStringLiteral("07b-albums-page"), [](TourContext &t) {
        const auto info = shownLibrary(t);
        if (!info)
            return t.fail(QStringLiteral("no library for the shown device"));
        // Declared before the page, which holds a pointer to it, so that it is destroyed after the
        // page.
        TourAlbumsHost host;
        GRVAlbumsMainViewController page(info, &host, GRVViewCode::Albums);
        page.resize(830, 520);
        page.show();
        page.loadselfView();
        if (!t.waitUntil([&] { return !page.isLoading(); }) || !coversIn(t, page.albumViewController()))
            return t.fail(QStringLiteral("the albums did not load"));
        // The result is left unused: covers that are late in this second grid do not fail the
        // step.
        coversIn(t, page.photoShareViewController());
        t.shoot(QStringLiteral("07b-albums-page"), &page);
        // The end of My Albums, where the bursts entry shows with its cover.
        for (QScrollBar *bar : page.findChildren<QScrollBar *>()) {
            // Horizontal bars and those with nothing to scroll are passed over. The first one left
            // is moved to its end, shot and put back, and the loop stops there.
            if (bar->orientation() != Qt::Vertical || bar->maximum() <= 0)
                continue;
            bar->setValue(bar->maximum());
            t.settle(200);
            t.shoot(QStringLiteral("07b-albums-page-end"), &page);
            bar->setValue(0);
            break;
        }

        AlbumTileModel *albums = page.albumViewController()->model();
        // -1 stands for not found. The loop notes the first row of each kind, wherever they are:
        // with the bursts entry in row 2, album becomes 0 and bursts 2.
        int album = -1;
        int bursts = -1;
        for (int row = 0; row < albums->rowCount(); ++row) {
            const bool isBursts = albums->tileAt(row)->record->albumZpk() == AlbumTileModel::kBurstsKey;
            if (isBursts && bursts < 0)
                bursts = row;
            if (!isBursts && album < 0)
                album = row;
        }
        if (album >= 0) {
            page.albumViewController()->openAlbumAt(album);
            t.settle(300);
            t.shoot(QStringLiteral("07c-album-as-grid"), &page);
            page.swicthView(true, nullptr, true);
            t.settle(300);
            t.shoot(QStringLiteral("07d-album-as-list"), &page);
            // Back to the tiles, as the bursts entry is opened from there next.
            page.backmainBtn();
        } else {
            // Reports the failure without returning, so the bursts part still runs.
            t.fail(QStringLiteral("the library has no album with photos"));
        }
        if (bursts >= 0) {
            page.albumViewController()->openAlbumAt(bursts);
            // Opening the bursts entry gives a second albums page inside the first, with a loading
            // state of its own to wait for. It is asked for only after openAlbumAt(), and null
            // means that it did not open.
            GRVAlbumsMainViewController *nested = page.continuousShootingViewMainAlbum();
            if (!nested || !t.waitUntil([&] { return !nested->isLoading(); }))
                return t.fail(QStringLiteral("the bursts page did not load"));
            coversIn(t, nested->continuousShootingViewController());
            t.shoot(QStringLiteral("07e-bursts-page"), &page);
            page.backmainBtn();
        } else {
            t.fail(QStringLiteral("the library has no bursts"));
        }
    });

    tour.step(QStringLiteral("07f-preview"), [](TourContext &t) {
        const auto info = shownLibrary(t);
        if (!info || !info->camerarollArray())
            return t.fail(QStringLiteral("no library for the shown device"));
        GRVPhotoList photos;
        // Keeps only the entries of kind 0, in the order of the camera roll.
        for (const GRVPhotoEntityPtr &e : *info->camerarollArray())
            if (e->photoKind() == 0)
                photos.push_back(e);
        // The preview opens on photos[1], so two are the least it can work with; that one also has
        // a photo before it.
        if (photos.size() < 2)
            return t.fail(QStringLiteral("no photos to preview"));
        GRVPhotosPreviewWindowController preview(info->source(), photos, photos[1], &t.window);
        preview.resize(900, 640);
        preview.show();
        // Waits for the picture itself, since the window is already visible while it still loads.
        if (!t.waitUntil([&] { return !preview.isLoading(); }))
            return t.fail(QStringLiteral("the picture did not load"));
        t.shoot(QStringLiteral("07f-preview-fitted"), &preview);
        preview.doZoom(2);
        preview.doZoom(2);
        t.settle(100);
        t.shoot(QStringLiteral("07g-preview-zoomed"), &preview);
    });
}
