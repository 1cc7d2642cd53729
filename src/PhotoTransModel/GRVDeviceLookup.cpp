/*
 * Passes path and length questions to the shared file access and gives empty answers without one.
 * Neither method locks m_mutex itself; records sharing a lookup take it through mutex().
 */
#include "GRVDeviceLookup.h"

#include "GRVDeviceFileAccess.h"

GRVDeviceLookup::GRVDeviceLookup(std::shared_ptr<GRVDeviceFileAccess> files)
    : m_files(std::move(files))
{
}

QString GRVDeviceLookup::firstEntryPath(const QString &deviceFolder)
{
    if (!m_files)
        return {};
    const QStringList items = m_files->itemsInFolder(deviceFolder);
    if (items.isEmpty())
        return {};
    return deviceFolder + QLatin1Char('/') + items.first();
}

std::optional<qint64> GRVDeviceLookup::fileLength(const QString &deviceFile)
{
    if (!m_files)
        return std::nullopt;
    return m_files->fileLength(deviceFile);
}
