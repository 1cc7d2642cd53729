#pragma once
#include "AlbumsHost.h"
#include "GRVAlbumsViewController.h"
#include "GRVBaseViewController.h"
#include "GRVCameraRollViewController.h"
#include "GRVPhotoCollectionViewController.h"

#include <OffGuiThread.h>

#include <QPointer>

#include <functional>
#include <optional>

class GRVFlippedView;
class GRVIndicatorView;
class GRVNoDataView;
class GRVNoteScrollView;
class QLabel;

// The albums page. By its mode (the view code it is made with):
// - 70: the convert page's albums (one grid, view code 70);
// - 13: the bursts (one grid), as a second page nested in the first;
// - any other: "my albums" (grid 11) above the shared albums (grid 12).
//
// The tile records are built on a worker while a busy indicator turns; the views are made
// and placed on the GUI thread when they arrive (sectionsLoaded). The page counts the
// checked tiles for its host's select-all box and "Statistics_Count" ("album").
//
// A double click on a tile opens the album's photos inside the page, as a grid or a list by
// the host's choice, and reshapes the host's top bar; the host's back button (backmainBtn)
// returns to the sections in one press from any depth. Page codes: 12 sections shown, 13
// nested bursts page, 14 outer page over its bursts page or a burst's photos as a list, 63 an
// album's photos, 70 convert albums, 71 a convert album's photos.
class GRVAlbumsMainViewController : public GRVBaseViewController
{
    Q_OBJECT

public:
    static constexpr int kDocumentWidth = 800;
    static constexpr int kDocumentHeight = 490;

    struct SectionLayout
    {
        QRect albumTitle;
        QRect albums;
        QRect shareTitle;
        QRect shares;
        int documentHeight = kDocumentHeight;
    };
    // Places of the two sections for m albums with photos and s shared albums.
    static SectionLayout sectionLayout(int albumsWithPhotos, int sharedAlbums, int width = kDocumentWidth);
    // The document is as high as its last section, and at least 490.
    static int documentHeightFor(int bottom) { return bottom >= kDocumentHeight + 1 ? bottom : kDocumentHeight; }
    // The select-all state of c checked tiles of t: 1 when c >= t (also 0 of 0), -1 some, 0 none.
    static int selectAllState(int checked, int total);

    GRVAlbumsMainViewController(std::shared_ptr<GRVInformation> information, AlbumsHost *host, GRVViewCode mode,
                                QWidget *parent = nullptr);
    ~GRVAlbumsMainViewController() override;

    AlbumsHost *host() const { return m_host; }
    std::shared_ptr<GRVInformation> information() const { return m_information; }

    // Builds the sections: tiles on a worker, then the views; sectionsLoaded() when in place.
    // Asked again while building, only the newer load ends on the page.
    void loadselfView();
    bool isLoading() const { return m_loading; }

    GRVAlbumsViewController *albumViewController() const { return m_albums; }
    GRVAlbumsViewController *photoShareViewController() const { return m_shares; }
    GRVAlbumsViewController *continuousShootingViewController() const { return m_bursts; }
    GRVAlbumsViewController *convertAlbumController() const { return m_convert; }
    GRVAlbumsMainViewController *continuousShootingViewMainAlbum() const { return m_nested; }
    GRVPhotoCollectionViewController *photoCollection() const { return m_grid; }
    GRVCameraRollViewController *camerRollView() const { return m_list; }
    GRVPhotoListPtr dataAry() const { return m_dataAry; }
    QLabel *albumTextField() const { return m_albumTitle; }
    QLabel *photoTextField() const { return m_shareTitle; }
    GRVNoteScrollView *albumScrollView() const { return m_scroll; }
    GRVFlippedView *documentView() const { return m_document; }
    GRVNoDataView *noPhotoView() const { return m_noPhoto; }
    GRVIndicatorView *loadAnimaView() const { return m_indicator; }

    // Recounts the checked tiles, tells the host's select-all box and posts the count.
    void selectAllCollectItem();
    // The host's select-all box was clicked (hostCode: the host's view code).
    void selectAllItem(GRVViewCode hostCode, bool state);
    // A grid's context menu select all / deselect all.
    void selectAllPhtoto(bool state);
    void continuousShootingViewSelectAll(bool state);

    // Opens an album (a tile's double click): photos, grid code (13, 63, 12, 14, 70), record.
    void albumInThePage(GRVPhotoListPtr photos, GRVViewCode code, GRVPhotoEntityPtr entity);

    // One step into the albums: the tile opened in a section (11 my albums, 12 shared albums,
    // 13 bursts).
    struct Step
    {
        GRVViewCode section{};
        GRVAlbumsViewController::TileKey key;
    };
    // Where the user stands: the tile opened on this page, then the burst opened on the nested
    // bursts page; empty on the sections.
    QList<Step> openedPath() const;
    // Opens the steps again as double clicks on their tiles would, once the sections are in
    // place (after a reload), as far as the tiles are still there; then done(true when every
    // step was found). A later reopen or load drops an earlier one.
    void reopen(QList<Step> path, std::function<void(bool)> done);
    // Shows the opened album as a list or a grid; keep reuses the grid and list already made.
    void swicthView(bool list, GRVPhotoEntityPtr entity, bool keep);
    // The host's back button: back to the sections.
    void backmainBtn();

Q_SIGNALS:
    void sectionsLoaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    GRVAlbumsViewController *makeGrid(GRVViewCode viewCode);
    void placeSections(std::map<GRVViewCode, std::vector<GRVAlbumTile>> tiles);
    void showControls(std::initializer_list<AlbumsHost::Control> controls, bool shown);
    // Back at x 0, refresh and select all 8 apart after it; size optional.
    void lineUpAfterBack(std::optional<QSize> backSize, std::optional<QSize> buttonSize);
    void lineUpRefreshAt20();
    void dropAlbumViews(bool keep);

    std::shared_ptr<GRVInformation> m_information;
    AlbumsHost *m_host;
    GRVPhotoListPtr m_dataAry;
    QPointer<GRVAlbumsViewController> m_albums, m_shares, m_bursts, m_convert;
    QPointer<GRVAlbumsMainViewController> m_nested;
    QPointer<GRVPhotoCollectionViewController> m_grid;
    QPointer<GRVCameraRollViewController> m_list;
    GRVNoteScrollView *m_scroll = nullptr;
    GRVFlippedView *m_document = nullptr;
    QLabel *m_albumTitle = nullptr;
    QLabel *m_shareTitle = nullptr;
    GRVNoDataView *m_noPhoto = nullptr;
    QWidget *m_loadingView = nullptr;
    GRVIndicatorView *m_indicator = nullptr;
    bool m_loading = false;
    WorkGeneration m_loads;
    // The step the user took on this page (none on the sections).
    std::optional<Step> m_opened;
    QMetaObject::Connection m_reopening;
};
