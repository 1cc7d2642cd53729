/*
 * Builds the outcome records of camera calls and turns failures into one line of text. Library
 * codes enter through fromGPhoto, which maps and logs them; failures found by the program itself
 * go through failure and are not logged here.
 */
#include "CameraResult.h"

#include "CameraErrorMapping.h"
#include "CameraLog.h"

// Optional parts are left out when empty. For example, call "open", CameraBusy, code -53 and
// context "usb:001,005" give "open failed: camera busy (-53) [usb:001,005]".
QString CameraResult::errorText() const
{
    if (ok())
        return {};
    QString text = call + QStringLiteral(" failed: ") + CameraErrorMapping::statusText(status);
    if (libraryCode != 0)
        text += QStringLiteral(" (%1)").arg(libraryCode);
    if (!context.isEmpty())
        text += QStringLiteral(" [") + context + QLatin1Char(']');
    if (!message.isEmpty())
        text += QStringLiteral(": ") + message;
    return text;
}

CameraResult CameraResult::success(const QString &call, const QString &context)
{
    return CameraResult{CameraStatus::Success, 0, call, context, {}};
}

CameraResult CameraResult::failure(CameraStatus status, const QString &call, const QString &context,
                                   const QString &message, int libraryCode)
{
    return CameraResult{status, libraryCode, call, context, message};
}

CameraResult CameraResult::fromGPhoto(int code, const QString &call, const QString &context, const QString &message)
{
    // Some library calls return a count, so a 3 is a success too; the count and the message are
    // not kept.
    if (code >= 0)
        return success(call, context);
    CameraResult result = failure(CameraErrorMapping::statusFromGPhotoError(code), call, context, message, code);
    qCWarning(lcCamera).noquote() << result.errorText();
    return result;
}
