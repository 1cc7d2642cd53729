#pragma once
#include "AlbumTileModel.h"
#include "GRVBaseViewController.h"

#include <QStyledItemDelegate>

class QListView;
class QMenu;
class ThumbnailLoader;

// Paints an album tile: the second photo (90 x 90) behind the cover (96 x 96), "albumBgImg"
// where a picture is missing or not made yet, the kind badge, the title, the photo count and,
// while checked, the check mark.
class GRVICloudDriveCollectionViewItem : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr QSize kCellSize{160, 180};
    static QRect coverRect(const QRect &cell);
    static QRect secondRect(const QRect &cell);
    static QRect badgeRect(const QRect &cell);
    static QRect titleRect(const QRect &cell);
    static QRect countRect(const QRect &cell);
    static QRect checkRect(const QRect &cell);

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return kCellSize; }
};

// One grid of album tiles on the albums page: 11 my albums, 12 shared albums, 13 bursts,
// 70 the convert page's albums; 5 tiles a row, rows of 180.
//
// A press on a tile flips its check (a double click therefore flips it twice, leaving it as
// it was, and opens the album); a press on empty space clears every check. A double click
// opens the album of that tile's own record, whatever other albums the section holds.
// The tiles show at once; their covers follow through the grid's ThumbnailLoader.
class GRVAlbumsViewController : public GRVBaseViewController
{
    Q_OBJECT

public:
    static constexpr int kColumns = 5;
    static constexpr int kRowHeight = 180;
    static constexpr int kCoverLoads = 4;

    GRVAlbumsViewController(std::shared_ptr<GRVInformation> information, GRVViewCode currentView,
                            GRVPhotoControllerHost *delegate, QWidget *parent = nullptr);
    ~GRVAlbumsViewController() override;

    // Height of a grid of n tiles: ceil(n / 5) rows of 180.
    static int gridHeight(int tiles) { return (tiles + kColumns - 1) / kColumns * kRowHeight; }

    std::shared_ptr<GRVInformation> information() const { return m_information; }
    QListView *getCollectionView() const { return m_view; }
    AlbumTileModel *model() const { return m_model; }
    ThumbnailLoader *loader() const { return m_loader; }
    QMenu *contextMenu() const { return m_menu; }
    // The convert grid (70) has no tile.
    bool isNoPhoto() const { return m_isNoPhoto; }

    // Builds the tiles from the model here and now (the albums page builds them on a worker
    // and hands them to setTiles).
    void loadData();
    void setTiles(std::vector<GRVAlbumTile> tiles);
    // Checks (true) or unchecks every tile.
    void selectAllIte(bool flag);
    // A press on a tile (clickCount 2 for the second press of a double click).
    void checkBtn(int row, int clickCount);
    // Opens the tile's album (a double click).
    void openAlbumAt(int row);
    // A press on no tile.
    void clearChecks();
    // Which album a tile stands for, as it stays when the model is read again: a burst by its
    // identifier; another album by its UUID where both sides have one, else by its key and
    // kind; failing those, by its title and kind.
    struct TileKey
    {
        QString burstId;
        QString uuid;
        std::optional<int> key;
        int type = 0;
        QString title;
    };
    std::optional<TileKey> keyOf(int row) const;
    // The row of the tile standing for key, or -1.
    int rowOf(const TileKey &key) const;

    // The photos, code and album record a double click on a tile opens, and the tile's key;
    // nothing for view codes without albums to open.
    struct Opening
    {
        GRVPhotoListPtr photos;
        GRVViewCode code{};
        GRVPhotoEntityPtr entity;
        TileKey key;
    };
    std::optional<Opening> openingFor(int row) const;

Q_SIGNALS:
    // After every check change: the albums page recounts (selectAllCollectItem).
    void checksChanged();
    void openAlbum(const GRVAlbumsViewController::Opening &opening);
    // Context menu select all / deselect all for sections the page selects together.
    void selectAllRequested(bool flag);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpMenu();

    std::shared_ptr<GRVInformation> m_information;
    QListView *m_view = nullptr;
    AlbumTileModel *m_model = nullptr;
    ThumbnailLoader *m_loader = nullptr;
    QMenu *m_menu = nullptr;
    bool m_isNoPhoto = false;
};
