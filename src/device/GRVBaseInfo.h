#pragma once
#include <QMetaType>
#include <QString>

#include <memory>

class AMDevice;

// The short entry of a connected device in the device list, announced with
// "Device_Connected" under "DeviceInfo" (as a std::shared_ptr<GRVBaseInfo>, so that the
// main window's changes to the flags are seen by every holder). Holds no widgets: the
// device chooser owns the entry's sign-out button.
class GRVBaseInfo
{
public:
    GRVBaseInfo() = default;
    // uniqueKey = serial number, deviceName, allDiskCapacity = "TotalDiskCapacity",
    // connectType "", isLoaded true.
    static std::shared_ptr<GRVBaseInfo> fromDevice(const AMDevice &device);

    QString uniqueKey;
    QString deviceName;
    QString connectType;
    bool isSelected = false;
    bool isLoaded = false;
    qint32 selectedTag = 0;
    qint64 allDiskCapacity = 0;
    bool isLoadingCompleted = false;
};

Q_DECLARE_METATYPE(std::shared_ptr<GRVBaseInfo>)
