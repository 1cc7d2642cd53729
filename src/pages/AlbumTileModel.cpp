/*
 * Turns the library's albums into tiles for one view and serves them to Qt views as a flat list
 * with check marks and cover pictures. buildTiles picks the album list for the view code, finds
 * each album's photos and drops albums without any. setTiles puts the result into the model, after
 * which requestCovers asks the loader for pictures and notes which rows wait for each key. When
 * the loader reports a key, those rows are announced as changed and data reads the picture from
 * the loader's cache, so setThumbnailLoader must come before requestCovers.
 */
#include "AlbumTileModel.h"

#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

#include <QPixmap>

namespace {

GRVPhotoListPtr photosOf(const GRVAlbumDictionaryPtr &dictionary, int key)
{
    return dictionary ? dictionary->value(key) : nullptr;
}

bool hasPhotos(const GRVPhotoListPtr &photos)
{
    return photos && !photos->empty();
}

// The first photo of each of the first two bursts.
GRVPhotoListPtr burstCovers(const GRVInformation &information)
{
    GRVPhotoList covers;
    const GRVPhotoListPtr bursts = information.continuousShootingArray();
    // Bursts without photos are passed over, so with an empty first burst the covers come from the
    // second and third. A null burst list yields an empty cover list, not a null one.
    for (size_t i = 0; bursts && i < bursts->size() && covers.size() < 2; ++i) {
        const GRVPhotoListPtr photos = photosOf(information.continuousShootingDic(), (*bursts)[i]->albumZpk());
        if (hasPhotos(photos))
            covers.push_back(photos->front());
    }
    return std::make_shared<const GRVPhotoList>(std::move(covers));
}

} // namespace

QString AlbumTileModel::badgeName(int albumType, int albumSubType)
{
    QString badge;
    if (albumType == 9)
        badge = albumSubType == 5 ? QStringLiteral("AlSlo-mo")
              : albumSubType == 2 ? QStringLiteral("AlTIme-Lampes")
                                  : QStringLiteral("AlVideos");
    else if (albumSubType == 3)
        badge = QStringLiteral("Alpanoramic");
    else if (albumType == 8)
        badge = QStringLiteral("Selfies");
    else if (albumType == 7)
        badge = QStringLiteral("Synchronize");
    // Tested last and on its own, so subtype 4 replaces whatever the type chose: type 9 with
    // subtype 4 is first AlVideos, then AlBursts.
    if (albumSubType == 4)
        badge = QStringLiteral("AlBursts");
    return badge;
}

QString AlbumTileModel::titleOf(const GRVPhotoEntity &album)
{
    switch (album.albumSubType()) {
    case 5: return QStringLiteral("Slo-Mo");
    case 2: return QStringLiteral("Time-lapse");
    case 4: return QStringLiteral("Bursts");
    default: return album.albumTitle();
    }
}

// A null result means no list fits the album, and buildTiles then leaves it out of the convert
// view.
GRVPhotoListPtr AlbumTileModel::convertPhotos(const GRVInformation &information, const GRVPhotoEntity &album)
{
    if (album.albumType() == 9) {
        switch (album.albumSubType()) {
        case 2: return information.timelapseArray();
        case 5: return information.slowMoveArray();
        case 1: return information.photovideoArray();
        default: break;
        }
    }
    if (album.albumZpk() == -6 && album.albumSubType() == 6)
        return information.livePhotoArray();
    return nullptr;
}

std::vector<GRVAlbumTile> AlbumTileModel::buildTiles(const GRVInformation &information, GRVViewCode viewCode)
{
    GRVPhotoListPtr albums;
    switch (viewCode) {
    case GRVViewCode::MyAlbums: case GRVViewCode::ConvertAlbums: albums = information.myAlbumsArray(); break;
    case GRVViewCode::SharedAlbums: albums = information.photoshareArray(); break;
    case GRVViewCode::Bursts: albums = information.continuousShootingArray(); break;
    default: break;
    }
    std::vector<GRVAlbumTile> tiles;
    if (!albums)
        return tiles;
    for (const GRVPhotoEntityPtr &album : *albums) {
        GRVAlbumTile tile;
        tile.album = album;
        // A fresh record carries the title, count and keys shown for the tile, so the library's
        // own album entity stays unchanged.
        auto record = std::make_shared<GRVPhotoEntity>();
        record->setPhotoName(album->albumTitle());
        switch (viewCode) {
        case GRVViewCode::MyAlbums:
            tile.photos = photosOf(information.albumsDic(), album->albumZpk());
            record->setPhotoName(titleOf(*album));
            tile.badge = badgeName(album->albumType(), album->albumSubType());
            if (album->albumZpk() == kBurstsKey)
                tile.covers = burstCovers(information);
            break;
        case GRVViewCode::SharedAlbums: tile.photos = photosOf(information.shareAlbumDic(), album->albumZpk()); break;
        case GRVViewCode::Bursts: tile.photos = photosOf(information.continuousShootingDic(), album->albumZpk()); break;
        case GRVViewCode::ConvertAlbums:
            tile.photos = convertPhotos(information, *album);
            record->setAlbumSubType(album->albumSubType());
            break;
        default: break;
        }
        // Catches the null list of an unmatched key as well as an empty one; past this point the
        // tile has at least one photo.
        if (!hasPhotos(tile.photos))
            continue;
        record->setPhotoCounts(int(tile.photos->size()));
        record->setAlbumZpk(album->albumZpk());
        record->setAlbumType(album->albumType());
        tile.record = std::move(record);
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

AlbumTileModel::AlbumTileModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void AlbumTileModel::setTiles(std::vector<GRVAlbumTile> tiles)
{
    beginResetModel();
    m_tiles = std::move(tiles);
    // Row numbers noted for the old tiles mean nothing now; a picture for them that arrives later
    // finds no waiting row and is ignored.
    m_rowsOfKey.clear();
    endResetModel();
}

// The pointer goes into m_tiles, so it, like the one handed out under TileRole, is valid only
// until the next setTiles.
const GRVAlbumTile *AlbumTileModel::tileAt(int row) const
{
    return row >= 0 && row < int(m_tiles.size()) ? &m_tiles[size_t(row)] : nullptr;
}

bool AlbumTileModel::isChecked(int row) const
{
    const GRVAlbumTile *t = tileAt(row);
    return t && t->checked;
}

void AlbumTileModel::setChecked(int row, bool checked)
{
    // Rows out of range and unchanged states return without a signal, so views are told only of a
    // real change.
    if (!tileAt(row) || m_tiles[size_t(row)].checked == checked)
        return;
    m_tiles[size_t(row)].checked = checked;
    Q_EMIT dataChanged(index(row), index(row), {Qt::CheckStateRole});
}

void AlbumTileModel::setAllChecked(bool checked)
{
    for (GRVAlbumTile &t : m_tiles)
        t.checked = checked;
    // One signal spans all rows; with no tiles the last row would be -1 and there is no range to
    // report.
    if (!m_tiles.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

int AlbumTileModel::checkedCount() const
{
    return int(std::count_if(m_tiles.begin(), m_tiles.end(), [](const GRVAlbumTile &t) { return t.checked; }));
}

QList<int> AlbumTileModel::checkedRows() const
{
    QList<int> rows;
    for (int i = 0; i < rowCount(); ++i)
        if (m_tiles[size_t(i)].checked)
            rows.append(i);
    return rows;
}

void AlbumTileModel::setThumbnailLoader(ThumbnailLoader *loader)
{
    if (m_loader)
        disconnect(m_loader, nullptr, this, nullptr);
    m_loader = loader;
    if (!loader)
        return;
    connect(loader, &ThumbnailLoader::thumbnailReady, this, [this](const ThumbnailKey &key) {
        // One key can have several rows waiting, such as a photo that covers two albums; all are
        // announced before the key is forgotten.
        for (int row : m_rowsOfKey.values(key))
            Q_EMIT dataChanged(index(row), index(row), {CoverRole, SecondRole});
        m_rowsOfKey.remove(key);
    });
    // A failure brings no new picture to show, so the key is dropped without a change signal.
    connect(loader, &ThumbnailLoader::thumbnailFailed, this, [this](const ThumbnailKey &key) { m_rowsOfKey.remove(key); });
}

void AlbumTileModel::requestCovers()
{
    if (!m_loader)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        const GRVPhotoList &photos = m_tiles[size_t(row)].coverPhotos();
        for (size_t i = 0; i < std::min<size_t>(2, photos.size()); ++i) {
            // The row is noted before load, so a report sent from within that call would still
            // find it.
            m_rowsOfKey.insert(m_loader->keyOf(*photos[i]), row);
            m_loader->load(photos[i]);
        }
    }
}

int AlbumTileModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant AlbumTileModel::data(const QModelIndex &index, int role) const
{
    const GRVAlbumTile *t = tileAt(index.row());
    if (!t)
        return {};
    auto thumbnail = [this, t](size_t i) -> QPixmap {
        const GRVPhotoList &photos = t->coverPhotos();
        if (!m_loader || photos.size() <= i)
            return {};
        // Reads the cache rather than asking for a load; requestCovers does that.
        return m_loader->cache().object(m_loader->keyOf(*photos[i]));
    };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return t->record->photoName();
    case Qt::CheckStateRole: return t->checked ? Qt::Checked : Qt::Unchecked;
    case TileRole: return QVariant::fromValue(static_cast<const void *>(t));
    case CoverRole: return thumbnail(0);
    case SecondRole: return thumbnail(1);
    case CountRole: return t->record->photoCounts();
    case BadgeRole: return t->badge;
    default: return {};
    }
}

Qt::ItemFlags AlbumTileModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
}
