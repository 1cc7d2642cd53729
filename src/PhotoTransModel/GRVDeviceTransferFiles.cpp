/*
 * Serves a transfer run from the device file system, putting each path into rooted form before
 * asking. A missing file system gives failures or "no answer" instead of a crash. Free space and
 * the end of the sync go through callbacks, so the class also works on a file system alone.
 */
#include "GRVDeviceTransferFiles.h"

#include "GRVDeviceBaseInfo.h"
#include "GRVFileSystem.h"
#include "GRVIPod.h"
#include "GRVIpodPool.h"
#include "PhotoTransModelLog.h"

GRVDeviceTransferFiles::GRVDeviceTransferFiles(std::shared_ptr<GRVFileSystem> fileSystem,
                                               std::function<void()> refreshFreeSpace, std::function<void()> endSync)
    : m_fileSystem(std::move(fileSystem))
    , m_refreshFreeSpace(std::move(refreshFreeSpace))
    , m_endSync(std::move(endSync))
{
}

std::shared_ptr<GRVTransferFiles> GRVDeviceTransferFiles::forIPodKey(const QString &iPodKey)
{
    return forIPod(GRVIpodPool::singleton().getIPodByKey(iPodKey));
}

std::shared_ptr<GRVTransferFiles> GRVDeviceTransferFiles::forIPod(const std::shared_ptr<GRVIPod> &iPod)
{
    if (!iPod)
        return nullptr;
    // The file system lives as long as the device object; the run keeps both.
    std::shared_ptr<GRVFileSystem> fileSystem(iPod, &iPod->fileSystem());
    // Both callbacks hold the device object, as the file system pointer does. The free space value
    // is dropped: the call is made for its effect.
    return std::make_shared<GRVDeviceTransferFiles>(
        std::move(fileSystem), [iPod] { (void)iPod->deviceInfo().availableFreeSpace(); }, [iPod] { iPod->endSync(); });
}

// Turns "DCIM/a.jpg" into "/DCIM/a.jpg" and leaves a path that already starts with "/" alone; an
// empty path becomes "/".
QString GRVDeviceTransferFiles::absolute(const QString &devicePath)
{
    return devicePath.startsWith(QLatin1Char('/')) ? devicePath : QLatin1Char('/') + devicePath;
}

bool GRVDeviceTransferFiles::fileExists(const QString &devicePath)
{
    return m_fileSystem && m_fileSystem->fileExistsAtPath(absolute(devicePath));
}

// Keeps "no answer" apart from "not there", which fileExists cannot do, since it says false for
// both.
DeviceFileAnswer GRVDeviceTransferFiles::fileAnswer(const QString &devicePath)
{
    return m_fileSystem ? m_fileSystem->fileAnswer(absolute(devicePath)) : DeviceFileAnswer::NoAnswer;
}

DevicePathAnswer GRVDeviceTransferFiles::pathAnswer(const QString &devicePath)
{
    return m_fileSystem ? m_fileSystem->pathAnswer(absolute(devicePath)) : DevicePathAnswer{};
}

bool GRVDeviceTransferFiles::hasStoppedAnswering()
{
    return m_fileSystem && m_fileSystem->hasStoppedAnswering();
}

bool GRVDeviceTransferFiles::hasLeft()
{
    return m_fileSystem && m_fileSystem->hasLeft();
}

// The caller may pass a null error; a failed copy is logged either way.
bool GRVDeviceTransferFiles::copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error)
{
    if (!m_fileSystem) {
        if (error)
            *error = QStringLiteral("the device is not connected");
        return false;
    }
    const DeviceFileResult result = m_fileSystem->copyRemoteFile(absolute(devicePath), hostPath);
    if (!result.ok()) {
        qCWarning(lcPhotoModel).noquote() << "copy of" << devicePath << "failed:" << result.error;
        if (error)
            *error = result.error;
    }
    return result.ok();
}

void GRVDeviceTransferFiles::refreshFreeSpace()
{
    if (m_refreshFreeSpace)
        m_refreshFreeSpace();
}

void GRVDeviceTransferFiles::endSync()
{
    // The device object's callback comes first and the file system is the fallback, so one call
    // never ends the sync through both.
    if (m_endSync)
        m_endSync();
    else if (m_fileSystem)
        m_fileSystem->endSync();
}
