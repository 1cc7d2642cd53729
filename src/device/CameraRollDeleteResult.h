#pragma once
#include "CameraRollPhoto.h"

#include <QString>

// What became of one photo of a camera-roll deletion.
enum class CameraRollDeleteState {
    Pending,          // the run has not come to it
    Deleted,
    NotOnCamera,      // no camera file in that folder with that name (or the record names no folder)
    Ambiguous,        // more than one camera file fits folder and name (several storages): left alone
    DeleteFailed,     // the camera refused or failed the deletion
    CameraNotFound,   // no camera for the device
    CameraNotReady,   // the camera did not open or list its files in time
    Stopped,          // stopped, or out of time, before its turn
};

struct CameraRollDeleteResult {
    CameraRollPhoto photo;
    CameraRollDeleteState state = CameraRollDeleteState::Pending;
    QString message;   // why, for every state but Deleted
};
