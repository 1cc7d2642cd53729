#pragma once

// The code of a junk kind, carried by "Scan_Type" and "Clean_Type".
enum GRVScanType : int {
    GRVScanTypePhotoCache = 4,    // cache files under given device folders (GRVPhotoCacheScan)
    GRVScanTypeAllFilesUnchecked = 6,   // device folder walk only: files are added unchecked
    GRVScanTypeOtherPhoto = 43,   // saved photos and screenshots (GRVOtherPhotoScan)
    GRVScanTypeEditerPhoto = 44,  // edited photos (GRVEditerPhotoScan)
    GRVScanTypePhotoTrash = 46,   // photos in the device's recently-deleted state (GRVPhotoTrashScan)
};
