#pragma once

// Subcategory of an album record (albumSubType).
namespace GRVAlbumSubType {
inline constexpr int None = 0;
inline constexpr int CameraRoll = 1;  // camera roll (category 1) or photos and videos (category 9)
inline constexpr int TimeLapse = 2;
inline constexpr int Panoramas = 3;
inline constexpr int Bursts = 4;      // each burst cover and the bursts entry of My Albums
inline constexpr int SlowMotion = 5;
inline constexpr int LivePhotos = 6;
}
