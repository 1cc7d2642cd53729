#pragma once
#include "CameraStatus.h"

#include <QString>

namespace CameraErrorMapping {

// Maps a libgphoto2 result code (GP_OK, GP_ERROR_*) to its meaning. Unknown codes are logged
// and give InternalError.
CameraStatus statusFromGPhotoError(int code);

// A short English text for a status, for logs and per-item results.
QString statusText(CameraStatus status);

} // namespace CameraErrorMapping
