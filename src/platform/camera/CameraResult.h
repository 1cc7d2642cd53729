#pragma once
#include "CameraStatus.h"

#include <QString>

// The outcome of one camera call: the status, the raw library code, the call's name, what it
// was about (a port or a camera path) and the library's own message when it gave one.
struct [[nodiscard]] CameraResult {
    CameraStatus status = CameraStatus::Success;
    int libraryCode = 0;
    QString call;
    QString context;
    QString message;

    bool ok() const { return status == CameraStatus::Success; }
    // "<call> failed: <status text> (<code>) [<context>]: <message>", empty on success.
    QString errorText() const;

    static CameraResult success(const QString &call, const QString &context = {});
    static CameraResult failure(CameraStatus status, const QString &call, const QString &context = {},
                                const QString &message = {}, int libraryCode = 0);
    // From a libgphoto2 result code; logs a failure with the call, the context and the code.
    static CameraResult fromGPhoto(int code, const QString &call, const QString &context = {},
                                   const QString &message = {});
};
