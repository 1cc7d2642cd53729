#include "GRVAirlockRecord.h"

#include "GRVLibraryCopy.h"
#include "GRVSyncDevice.h"
#include "PhotoTransModelLog.h"

#include <QRegularExpression>

GRVAirlockRecord::GRVAirlockRecord(const QString &deviceKey)
    : DevicePathRecord(QStringLiteral("AirlockLeftovers"), deviceKey)
{
}

bool GRVAirlockRecord::isOurs(const QString &devicePath)
{
    static const QRegularExpression shape(QStringLiteral("^/Airlock/Photo/[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}$"));
    return shape.match(devicePath).hasMatch();
}

int GRVAirlockRecord::tidy(GRVSyncDevice &device)
{
    GRVAirlockRecord record(device.uniqueKey());
    // An upload's temporary file the device made after its opening was given up (a busy phone):
    // noted when the opening went unanswered, it goes here, without waiting for a replug.
    int removed = device.removeCutUploads();
    for (const QString &path : record.paths()) {
        if (!isOurs(path)) {
            record.forget(path);
            continue;
        }
        const std::optional<bool> there = GRVLibraryCopy::whetherThere(device, path);
        if (!there)
            continue;   // asked again next time
        if (*there && !device.removeFile(path)) {
            qCWarning(lcPhotoModel).noquote() << "could not remove the leftover" << path << "; tried again next time";
            continue;
        }
        if (*there) {
            ++removed;
            qCInfo(lcPhotoModel).noquote() << "removed the leftover" << path;
        }
        record.forget(path);
    }
    return removed;
}
