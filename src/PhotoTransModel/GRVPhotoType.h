#pragma once

// Item category of a photo record (photoType).
namespace GRVPhotoType {
inline constexpr int Photo = 1;
inline constexpr int Video = 2;
inline constexpr int Panorama = 3;    // ZKINDSUBTYPE 1
inline constexpr int BurstPhoto = 4;
inline constexpr int TimeLapse = 5;   // ZKINDSUBTYPE 102
inline constexpr int SlowMotion = 6;  // ZKINDSUBTYPE 101
inline constexpr int LivePhotoMovie = 7;
}
