/*
 * Builds the list of cameras to offer, either from libgphoto2's autodetection or from a forced
 * port. Model and port pairs are gathered first; then each becomes a device that is opened, asked
 * for its serial number and closed again, one after another. The caller's cancel object is shared
 * by the library call and the loop, so a stop takes effect in both.
 */
#include "CameraDeviceBrowser.h"

#include "CameraHandles.h"
#include "CameraLog.h"
#include "UserDefaults.h"

#include <gphoto2/gphoto2-result.h>

namespace {

GPContextFeedback cancelFunc(GPContext *, void *data)
{
    return static_cast<const CameraCancel *>(data)->shouldStop() ? GP_CONTEXT_FEEDBACK_CANCEL : GP_CONTEXT_FEEDBACK_OK;
}

} // namespace

// Trimming matters because the port is later compared exactly and tested for a "disk:" prefix; a
// value of blanks becomes empty, which means no forced port.
CameraDeviceBrowser::CameraDeviceBrowser(QString portOverride) : m_portOverride(std::move(portOverride).trimmed()) {}

CameraDeviceBrowser CameraDeviceBrowser::fromDefaults(UserDefaults &defaults)
{
    return CameraDeviceBrowser(defaults.stringForKey(portOverrideKey()));
}

CameraResult CameraDeviceBrowser::autodetect(std::vector<std::pair<QString, QString>> &found, const CameraCancel &cancel)
{
    found.clear();
    GPContextPtr context(gp_context_new());
    if (!context)
        return CameraResult::failure(CameraStatus::NoMemory, QStringLiteral("gp_context_new"));
    // The context keeps a bare pointer to the caller's cancel object. That holds because the
    // context is local and is released before this method returns.
    gp_context_set_cancel_func(context.get(), &cancelFunc, const_cast<CameraCancel *>(&cancel));

    CameraList *rawList = nullptr;
    int rc = gp_list_new(&rawList);
    CameraListPtr list(rawList);
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_list_new"));
    rc = gp_camera_autodetect(list.get(), context.get());
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_camera_autodetect"));
    // The count is read once; a negative error code from it simply gives no turns of the loop.
    for (int i = 0, n = gp_list_count(list.get()); i < n; ++i) {
        const char *model = nullptr;
        const char *port = nullptr;
        if (gp_list_get_name(list.get(), i, &model) >= GP_OK && gp_list_get_value(list.get(), i, &port) >= GP_OK
            && model && port)
            found.emplace_back(QString::fromUtf8(model), QString::fromUtf8(port));
    }
    return CameraResult::success(QStringLiteral("gp_camera_autodetect"));
}

CameraResult CameraDeviceBrowser::browse(std::vector<std::shared_ptr<CameraDevice>> &devices, const CameraCancel &cancel)
{
    devices.clear();
    std::vector<std::pair<QString, QString>> found;   // model, port
    // A folder is taken as given, without autodetection: "disk:/photos" yields the single pair
    // "Directory Browse", "disk:/photos".
    if (m_portOverride.startsWith(QLatin1String("disk:"))) {
        found.emplace_back(directoryModel(), m_portOverride);
    } else {
        CameraResult result = autodetect(found, cancel);
        if (!result.ok())
            return result;
        if (!m_portOverride.isEmpty())
            std::erase_if(found, [&](const auto &entry) { return entry.second != m_portOverride; });
    }

    for (const auto &[model, port] : found) {
        // Devices finished before the stop stay in the output vector, although the result is a
        // failure.
        if (cancel.shouldStop())
            return CameraResult::failure(cancel.timedOut() ? CameraStatus::Timeout : CameraStatus::Cancelled,
                                         QStringLiteral("browse"), port);
        auto device = std::make_shared<CameraDevice>(model, port);
        CameraResult opened = device->requestOpenSession(cancel);
        if (!opened.ok()) {
            // A camera that cannot be opened (another program holds it) cannot be matched.
            qCWarning(lcCamera).noquote() << "camera skipped:" << model << port << opened.errorText();
            continue;
        }
        // A missing serial number is logged but does not drop the device, unlike a failed open.
        CameraResult serial = device->readSerialNumber(cancel);
        if (!serial.ok())
            qCInfo(lcCamera).noquote() << "no serial number from" << model << port << serial.errorText();
        device->requestCloseSession();
        qCInfo(lcCamera).noquote() << "Device Name is" << model << "port" << port << "serial" << device->serialNumber();
        devices.push_back(std::move(device));
    }
    // Also reached when cameras were detected but none could be opened, or none sat at the forced
    // port.
    if (devices.empty())
        return CameraResult::failure(CameraStatus::CameraNotFound, QStringLiteral("browse"),
                                     m_portOverride.isEmpty() ? QStringLiteral("autodetect") : m_portOverride);
    return CameraResult::success(QStringLiteral("browse"));
}
