#pragma once
#include "CameraCancel.h"
#include "CameraDevice.h"
#include "CameraResult.h"

#include <QString>

#include <memory>
#include <vector>

class UserDefaults;

// Finds the cameras the system sees: every camera libgphoto2 autodetects (an iPhone shows up
// as a PTP camera on USB), or only the one at a forced port. Each camera found has had a short
// session to read its serial number. Blocks on the cameras; use it off the GUI thread.
class CameraDeviceBrowser {
public:
    // The defaults key that forces the port, e.g. "disk:/path/to/folder" (a folder served by
    // the "Directory Browse" driver) or "usb:001,005".
    static QString portOverrideKey() { return QStringLiteral("CameraPortOverride"); }
    // The driver that serves a folder as a camera.
    static QString directoryModel() { return QStringLiteral("Directory Browse"); }

    explicit CameraDeviceBrowser(QString portOverride = {});
    // With the forced port read from the defaults (none when the key is absent or empty).
    static CameraDeviceBrowser fromDefaults(UserDefaults &defaults);

    QString portOverride() const { return m_portOverride; }

    // The cameras found now, in the library's order. CameraNotFound when there is none.
    CameraResult browse(std::vector<std::shared_ptr<CameraDevice>> &devices, const CameraCancel &cancel = {});

private:
    CameraResult autodetect(std::vector<std::pair<QString, QString>> &found, const CameraCancel &cancel);

    QString m_portOverride;
};
