#pragma once

// Keys (negative albumZpk) of the albums that have no database row.
namespace GRVVirtualAlbumKey {
inline constexpr int PhotoVideo = -1;
inline constexpr int TimeLapse = -2;
inline constexpr int SlowMotion = -3;
inline constexpr int NewImportAlbum = -4;   // built by the import page: kind 1550, category 7
inline constexpr int LivePhoto = -6;
inline constexpr int Bursts = -100;         // the bursts entry of My Albums (kind not set)

inline constexpr int PanoramasKind = -1000; // kind of the panoramas album (its key is the camera roll's)
inline constexpr int FirstBurstCoverKey = 10;
}
