#pragma once
#include "ThumbnailKey.h"

#include <GRVInformation.h>
#include <GRVPhotoEntity.h>
#include <GRVViewCode.h>

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>

#include <vector>

class ThumbnailLoader;

// One tile of an album grid: the tile record (title in photoName, photoCounts, albumZpk,
// albumType, albumSubType), the album record it stands for, that album's photos and the kind
// badge. Covers are the thumbnails of the first two photos (looked up in the loader's cache
// when painted); the bursts entry of My Albums, whose "photos" are the bursts' cover records
// without files, shows the first photos of its first two bursts.
struct GRVAlbumTile
{
    GRVPhotoEntityPtr record;
    GRVPhotoEntityPtr album;
    GRVPhotoListPtr photos;
    GRVPhotoListPtr covers;   // the photos the covers show; photos when null
    QString badge;
    bool checked = false;

    const GRVPhotoList &coverPhotos() const { return covers ? *covers : *photos; }
};

// The tiles of one section of the albums page, by view code: 11 my albums, 12 shared albums,
// 13 bursts, 70 the convert page's albums. buildTiles reads only the model (no device), so it
// may run on a worker; the model itself lives on the GUI thread.
class AlbumTileModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int kBurstsKey = -100;
    enum Role {
        TileRole = Qt::UserRole + 1,   // const GRVAlbumTile *
        CoverRole,                     // QPixmap of the first photo, null until made
        SecondRole,                    // QPixmap of the second photo, null when none or not made
        CountRole,                     // photos of the album
        BadgeRole,                     // badge image name, empty for none
    };

    // One tile per album with photos, in the section's order.
    static std::vector<GRVAlbumTile> buildTiles(const GRVInformation &information, GRVViewCode viewCode);
    // The photos of an album of the convert section by its kind; none for other albums.
    static GRVPhotoListPtr convertPhotos(const GRVInformation &information, const GRVPhotoEntity &album);
    // The badge of a my-albums tile: "AlSlo-mo", "AlTIme-Lampes", "AlVideos", "Alpanoramic",
    // "Selfies", "Synchronize", "AlBursts" or none.
    static QString badgeName(int albumType, int albumSubType);
    // The title of a my-albums tile ("Slo-Mo", "Time-lapse", "Bursts" for those kinds).
    static QString titleOf(const GRVPhotoEntity &album);

    explicit AlbumTileModel(QObject *parent = nullptr);

    void setTiles(std::vector<GRVAlbumTile> tiles);
    const std::vector<GRVAlbumTile> &tiles() const { return m_tiles; }
    const GRVAlbumTile *tileAt(int row) const;

    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    int checkedCount() const;
    QList<int> checkedRows() const;

    void setThumbnailLoader(ThumbnailLoader *loader);
    // Asks for the covers of every tile; each repaints its own tile when it arrives.
    void requestCovers();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::vector<GRVAlbumTile> m_tiles;
    QMultiHash<ThumbnailKey, int> m_rowsOfKey;
    QPointer<ThumbnailLoader> m_loader;
};
