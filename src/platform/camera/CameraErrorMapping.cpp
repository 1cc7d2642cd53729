/*
 * Translates libgphoto2's numeric results into the program's own statuses, and those statuses into
 * short English texts. Several library codes share one status where a caller would treat them
 * alike, so the translation cannot be reversed; CameraResult keeps the raw number beside the
 * status for that reason. Both functions are stateless apart from a log line for an unrecognised
 * code.
 */
#include "CameraErrorMapping.h"

#include "CameraLog.h"

#include <gphoto2/gphoto2-port-result.h>
#include <gphoto2/gphoto2-result.h>

namespace CameraErrorMapping {

// Expects GP_OK or a negative error code. A positive value, such as a count of 3, would fall
// through to the unknown case, so CameraResult::fromGPhoto filters out non-negative codes before
// calling this.
CameraStatus statusFromGPhotoError(int code)
{
    switch (code) {
    case GP_OK:
        return CameraStatus::Success;
    // The port layer.
    case GP_ERROR:
        // The generic failure; the directory driver gives it when the file system refuses.
        return CameraStatus::CameraError;
    case GP_ERROR_BAD_PARAMETERS:
        return CameraStatus::BadParameters;
    case GP_ERROR_NO_MEMORY:
        return CameraStatus::NoMemory;
    case GP_ERROR_LIBRARY:
    // A fixed limit inside the library is its own failure, not something the camera or the
    // connection did.
    case GP_ERROR_FIXED_LIMIT_EXCEEDED:
        return CameraStatus::InternalError;
    case GP_ERROR_UNKNOWN_PORT:
        return CameraStatus::PortNotFound;
    case GP_ERROR_NOT_SUPPORTED:
    // The port type missing from the library build counts the same as an operation the driver
    // lacks.
    case GP_ERROR_IO_SUPPORTED_SERIAL:
    case GP_ERROR_IO_SUPPORTED_USB:
        return CameraStatus::NotSupported;
    case GP_ERROR_TIMEOUT:
        return CameraStatus::Timeout;
    // Port failures of different kinds end up as one status; the exact one can still be told from
    // the raw code in the error text.
    case GP_ERROR_IO:
    case GP_ERROR_IO_INIT:
    case GP_ERROR_IO_READ:
    case GP_ERROR_IO_WRITE:
    case GP_ERROR_IO_UPDATE:
    case GP_ERROR_IO_SERIAL_SPEED:
    case GP_ERROR_IO_USB_CLEAR_HALT:
    case GP_ERROR_HAL:
        return CameraStatus::IoError;
    case GP_ERROR_IO_USB_FIND:
        // The USB device went away or was never there.
        return CameraStatus::CameraNotFound;
    // For example -53 (claim) and -60 (lock) both become CameraBusy, the same status as the
    // camera's own busy answer, -110, further down.
    case GP_ERROR_IO_USB_CLAIM:
    case GP_ERROR_IO_LOCK:
        // Another program holds the camera's interface.
        return CameraStatus::CameraBusy;
    // The camera layer.
    case GP_ERROR_CORRUPTED_DATA:
        return CameraStatus::CorruptedData;
    case GP_ERROR_FILE_EXISTS:
        return CameraStatus::FileExists;
    case GP_ERROR_MODEL_NOT_FOUND:
        return CameraStatus::ModelNotFound;
    case GP_ERROR_DIRECTORY_NOT_FOUND:
        return CameraStatus::FolderNotFound;
    case GP_ERROR_FILE_NOT_FOUND:
        return CameraStatus::FileNotFound;
    case GP_ERROR_DIRECTORY_EXISTS:
        return CameraStatus::FolderExists;
    case GP_ERROR_CAMERA_BUSY:
        return CameraStatus::CameraBusy;
    // A relative path is a mistake in the caller's argument, hence the same status as other bad
    // parameters.
    case GP_ERROR_PATH_NOT_ABSOLUTE:
        return CameraStatus::BadParameters;
    // The library reports this when the cancel callback asks it to stop. The code carries no
    // reason, so a passed time limit also arrives here as Cancelled, not as Timeout.
    case GP_ERROR_CANCEL:
        return CameraStatus::Cancelled;
    case GP_ERROR_CAMERA_ERROR:
        return CameraStatus::CameraError;
    case GP_ERROR_OS_FAILURE:
        return CameraStatus::InternalError;
    case GP_ERROR_NO_SPACE:
        return CameraStatus::NoSpace;
    default:
        break;
    }
    // Reached from the default case alone, since the other cases return. The number is logged here
    // because the status no longer shows it.
    qCWarning(lcCamera, "unknown libgphoto2 result %d", code);
    return CameraStatus::InternalError;
}

QString statusText(CameraStatus status)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added status without a text.
    switch (status) {
    case CameraStatus::Success: return QStringLiteral("success");
    case CameraStatus::CameraNotFound: return QStringLiteral("camera not found");
    case CameraStatus::ModelNotFound: return QStringLiteral("no driver for the camera model");
    case CameraStatus::PortNotFound: return QStringLiteral("camera port not found");
    case CameraStatus::FileNotFound: return QStringLiteral("file not found on the camera");
    case CameraStatus::FolderNotFound: return QStringLiteral("folder not found on the camera");
    case CameraStatus::FileExists: return QStringLiteral("file exists");
    case CameraStatus::FolderExists: return QStringLiteral("folder exists");
    case CameraStatus::NotSupported: return QStringLiteral("not supported by the camera");
    case CameraStatus::CameraBusy: return QStringLiteral("camera busy");
    case CameraStatus::CameraError: return QStringLiteral("the camera refused");
    case CameraStatus::IoError: return QStringLiteral("camera connection failed");
    case CameraStatus::Timeout: return QStringLiteral("camera timed out");
    case CameraStatus::Cancelled: return QStringLiteral("cancelled");
    case CameraStatus::NoSpace: return QStringLiteral("no space on the camera");
    case CameraStatus::CorruptedData: return QStringLiteral("corrupted data from the camera");
    case CameraStatus::BadParameters: return QStringLiteral("bad parameters");
    case CameraStatus::NoMemory: return QStringLiteral("out of memory");
    case CameraStatus::InternalError: return QStringLiteral("internal camera library error");
    }
    // Covers a value outside the enumerators, for instance one made by a cast, so that the
    // function still returns a text.
    return QStringLiteral("internal camera library error");
}

} // namespace CameraErrorMapping
