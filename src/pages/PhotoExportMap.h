#pragma once
#include <GRVInformation.h>
#include <GRVPhotoEntity.h>
#include <GRVPhotoFileExport.h>

#include <QString>

#include <vector>

// The export map of the photo page: folder name -> the records copied into that folder. Keys
// stay the device's titles; the export run turns each into one safe folder name. Pure: built
// from the page's selection and the device's model.
namespace PhotoExportMap {

// The folder name of a title: "unknow" when the device gave none.
QString titleOrUnknown(const QString &title);
// name when it is not yet a key of map; else the first of "name-1", "name-2", ... that is not.
QString getNameAlias(const QString &name, const GRVPhotoTracks &map);
// Adds records under name (made unique first); an empty list adds nothing.
void addUnique(GRVPhotoTracks &map, const QString &name, const GRVPhotoList &records);

// A fixed category (8 "CameraRoll", 29 "PhotoLibrary") or an opened album (63, 14): the
// chosen records under one key; empty when nothing is chosen.
GRVPhotoTracks forChosen(const QString &key, const GRVPhotoList &chosen);
// The selected burst tiles (view code 13): each burst's photos under the tile's title.
GRVPhotoTracks forBursts(const GRVPhotoList &tiles, const GRVInformation &information);
// The selected album tiles of the albums page (view code 32): my albums first (a bursts folder,
// album type 4, adds each of its bursts under the burst's title), then shared albums.
GRVPhotoTracks forAlbums(const GRVPhotoList &albumTiles, const GRVPhotoList &shareTiles,
                         const GRVInformation &information);

// The convert page's request from its selected tiles (view code 70), by each tile's
// albumSubType: 6 live photos, 2 time-lapse, 5 slow motion, 1 videos. Other tiles and empty
// lists add nothing; a tile without a title is filed under "unKnow".
GRVPhotoTracks forConvertTiles(const GRVPhotoList &tiles, const GRVInformation &information);

} // namespace PhotoExportMap
