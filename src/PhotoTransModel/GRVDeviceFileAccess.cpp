/*
 * Reads a device file into memory by copying it to a temporary host folder that is removed on
 * return. The device's reported length is checked before the copy, and the size of the copy before
 * it is loaded.
 */
#include "GRVDeviceFileAccess.h"

#include "PhotoTransModelLog.h"

#include <QFile>
#include <QTemporaryDir>

std::optional<QByteArray> GRVDeviceFileAccess::readWholeFile(const QString &devicePath, qint64 maxBytes)
{
    const std::optional<qint64> length = fileLength(devicePath);
    if (!length || *length > maxBytes)
        return std::nullopt;
    QTemporaryDir folder;
    const QString hostPath = folder.filePath(QStringLiteral("read"));
    QString error;
    if (!folder.isValid() || !copyFileToHost(devicePath, hostPath, &error)) {
        qCWarning(lcPhotoModel) << "cannot read" << devicePath << error;
        return std::nullopt;
    }
    QFile in(hostPath);
    if (!in.open(QIODevice::ReadOnly) || in.size() > maxBytes)
        return std::nullopt;
    QByteArray data = in.readAll();
    // readAll can return part of the data when a read fails, so only the error state tells a whole
    // file from a cut one.
    if (in.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}
