#pragma once

// What a photo page or photo controller shows: the view code it keeps. The photo page moves
// between CameraRoll, PhotoLibrary and Albums; the albums page opens Bursts, Burst and
// OpenedAlbum from there; the convert page shows ConvertAlbums and ConvertAlbum; the import
// page's list and the photo-junk page's list use the photo list controller under their own codes.
enum class GRVViewCode : int {
    PhotoJunkTrash = 0,   // the photo-junk page's list of trashed photos
    PhotoStream = 6,
    CameraRoll = 8,
    MyAlbums = 11,        // the albums grid
    SharedAlbums = 12,    // the shared-albums grid
    Bursts = 13,          // the bursts grid
    Burst = 14,           // the photos of one burst
    ImportFiles = 19,     // the import page's list of chosen computer files
    PhotoLibrary = 29,
    Albums = 32,          // the albums page
    OpenedAlbum = 63,     // the photos of an opened album
    ConvertAlbums = 70,   // the convert page's albums
    ConvertAlbum = 71,    // the photos of one convert album
};
