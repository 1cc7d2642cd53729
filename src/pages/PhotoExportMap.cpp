/*
 * Builds maps from folder name to photo records, out of selected tiles and the lists the device's
 * model holds. Each builder starts with an empty map and passes its groups through addUnique,
 * which drops empty ones and renames clashes, so groups with equal titles stay apart. Apart from
 * forChosen and forConvertTiles, a tile supplies only a title and an albumZpk, and photosAt
 * fetches the records stored under that key.
 */
#include "PhotoExportMap.h"

namespace PhotoExportMap {

namespace {

constexpr int kBurstsFolderType = 4;

// A null dictionary or a null list reads as empty, which addUnique then ignores, so callers need
// no checks of their own. The list is copied.
GRVPhotoList photosAt(const GRVAlbumDictionaryPtr &dictionary, int key)
{
    if (!dictionary)
        return {};
    const GRVPhotoListPtr photos = dictionary->value(key);
    return photos ? *photos : GRVPhotoList{};
}

} // namespace

QString titleOrUnknown(const QString &title)
{
    return title.isEmpty() ? QStringLiteral("unknow") : title;
}

QString getNameAlias(const QString &name, const GRVPhotoTracks &map)
{
    if (!map.contains(name))
        return name;
    // With "Trip" and "Trip-1" already taken, i = 2 gives "Trip-2".
    for (int i = 1;; ++i) {
        const QString alias = QStringLiteral("%1-%2").arg(name).arg(i);
        if (!map.contains(alias))
            return alias;
    }
}

void addUnique(GRVPhotoTracks &map, const QString &name, const GRVPhotoList &records)
{
    // Tested before a name is chosen, so an empty group uses up no suffix.
    if (records.empty())
        return;
    map.insert(getNameAlias(name, map), records);
}

GRVPhotoTracks forChosen(const QString &key, const GRVPhotoList &chosen)
{
    GRVPhotoTracks map;
    addUnique(map, key, chosen);
    return map;
}

GRVPhotoTracks forBursts(const GRVPhotoList &tiles, const GRVInformation &information)
{
    GRVPhotoTracks map;
    const GRVAlbumDictionaryPtr bursts = information.continuousShootingDic();
    for (const GRVPhotoEntityPtr &tile : tiles) {
        if (tile)
            addUnique(map, titleOrUnknown(tile->photoName()), photosAt(bursts, tile->albumZpk()));
    }
    return map;
}

// Both loops fill the same map, so a shared album titled like one of my albums gets the suffix.
GRVPhotoTracks forAlbums(const GRVPhotoList &albumTiles, const GRVPhotoList &shareTiles,
                         const GRVInformation &information)
{
    GRVPhotoTracks map;
    const GRVAlbumDictionaryPtr albums = information.albumsDic();
    const GRVAlbumDictionaryPtr bursts = information.continuousShootingDic();
    for (const GRVPhotoEntityPtr &tile : albumTiles) {
        if (!tile)
            continue;
        const GRVPhotoList photos = photosAt(albums, tile->albumZpk());
        if (photos.empty())
            continue;
        // The records of a bursts folder stand for bursts, not photos to copy: each one's albumZpk
        // is looked up in the bursts dictionary, and the folder's own title is not used.
        if (tile->albumType() == kBurstsFolderType) {
            for (const GRVPhotoEntityPtr &burst : photos) {
                if (burst)
                    addUnique(map, titleOrUnknown(burst->albumTitle()), photosAt(bursts, burst->albumZpk()));
            }
        } else {
            addUnique(map, titleOrUnknown(tile->photoName()), photos);
        }
    }
    const GRVAlbumDictionaryPtr shares = information.shareAlbumDic();
    for (const GRVPhotoEntityPtr &tile : shareTiles) {
        if (tile)
            addUnique(map, titleOrUnknown(tile->photoName()), photosAt(shares, tile->albumZpk()));
    }
    return map;
}

GRVPhotoTracks forConvertTiles(const GRVPhotoList &tiles, const GRVInformation &information)
{
    GRVPhotoTracks map;
    for (const GRVPhotoEntityPtr &tile : tiles) {
        if (!tile)
            continue;
        // Stays null for other subtypes, which then add nothing.
        GRVPhotoListPtr photos;
        switch (tile->albumSubType()) {
        case 6: photos = information.livePhotoArray(); break;
        case 2: photos = information.timelapseArray(); break;
        case 5: photos = information.slowMoveArray(); break;
        case 1: photos = information.photovideoArray(); break;
        default: break;
        }
        // The whole array is taken, whatever the tile's albumZpk. The fallback is spelt
        // differently from titleOrUnknown's, so swapping in that function would change the folder
        // name.
        if (photos)
            addUnique(map, tile->photoName().isEmpty() ? QStringLiteral("unKnow") : tile->photoName(), *photos);
    }
    return map;
}

} // namespace PhotoExportMap
