#pragma once
#include "DeviceFileAnswer.h"
#include "DevicePathAnswer.h"

#include <QString>

// Reading files off a device's media area, the part every user of a device shares: the photo
// model (GRVDeviceFileAccess) and the transfer runs (GRVTransferFiles) add what each needs.
// Device paths are relative to the media root ("DCIM/100APPLE/IMG_0001.JPG"); a leading "/" is allowed.
class GRVDeviceFiles
{
public:
    virtual ~GRVDeviceFiles() = default;

    virtual bool fileExists(const QString &devicePath) = 0;
    // Whether the file is there, as the device answered: a file source that always answers says
    // There or NotThere (fileExists); a device may give no answer, which is never "not there".
    virtual DeviceFileAnswer fileAnswer(const QString &devicePath)
    {
        return fileExists(devicePath) ? DeviceFileAnswer::There : DeviceFileAnswer::NotThere;
    }
    // What the device says of the path, with its size and time when it is there; a file source
    // that knows no more tells only whether it is there.
    virtual DevicePathAnswer pathAnswer(const QString &devicePath)
    {
        switch (fileAnswer(devicePath)) {
        case DeviceFileAnswer::There: return DevicePathAnswer::there({});
        case DeviceFileAnswer::NotThere: return DevicePathAnswer::notThere();
        case DeviceFileAnswer::NoAnswer: break;
        }
        return {};
    }
    // Copies every byte or nothing: on failure no file is left at hostPath and error says why.
    [[nodiscard]] virtual bool copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error) = 0;
    // The device stopped answering: every later request fails at once until it is connected
    // again, so a run over many files ends instead of failing each of them.
    virtual bool hasStoppedAnswering() { return false; }
    // The device was unplugged: nothing more can be read until it is connected again. Asked
    // after a request failed, to tell a missing file from a missing device.
    virtual bool hasLeft() { return false; }
};
