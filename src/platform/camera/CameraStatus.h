#pragma once

// What a camera call came to, by meaning. The library's numbers are mapped in one place
// (CameraErrorMapping).
enum class CameraStatus {
    Success,
    CameraNotFound,       // no camera at all, or none for the device asked for
    ModelNotFound,        // no camera driver for the model
    PortNotFound,         // no such port
    FileNotFound,
    FolderNotFound,
    FileExists,
    FolderExists,
    NotSupported,         // the camera or its driver cannot do it
    CameraBusy,
    CameraError,          // the camera refused (a read-only file, a protected photo, ...)
    IoError,              // the connection failed
    Timeout,
    Cancelled,            // stopped by the caller or past its time limit
    NoSpace,
    CorruptedData,
    BadParameters,
    NoMemory,
    InternalError,        // the library failed in itself, or an unknown code
};
