#pragma once

// Category of an album record (albumType) and the album category a photo record carries.
namespace GRVAlbumType {
inline constexpr int None = 0;            // never set: the bursts entry of My Albums
inline constexpr int CameraRoll = 1;      // ZKIND 1000; also the panoramas album
inline constexpr int PhotoStream = 2;     // ZKIND 1500
inline constexpr int PhotoLibrary = 3;    // ZKIND 1552, the synced photo library
inline constexpr int SharedAlbum = 4;     // ZKIND 1505
inline constexpr int SyncedAlbum = 7;     // ZKIND 1550; also a new import target album
inline constexpr int UserAlbum = 8;       // ZKIND 2
inline constexpr int VirtualAlbum = 9;    // photos and videos, time-lapse, slow motion, live photos
inline constexpr int PanoramasEntry = 10; // the panoramas entry of My Albums
}
