#pragma once
#include <QString>

// What a transfer run needs of the device it works on. The production binding sits on the
// device object of the pool; tests serve a local folder. Device paths are relative to the
// media root ("DCIM/100APPLE/IMG_0001.JPG").
class GRVTransferFiles
{
public:
    virtual ~GRVTransferFiles() = default;

    virtual bool fileExists(const QString &devicePath) = 0;
    // Copies every byte or nothing: on failure no file is left at hostPath and error says why.
    [[nodiscard]] virtual bool copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error) = 0;
    // Reads the device's free space again (a run does this once when it is made).
    virtual void refreshFreeSpace() {}
    // Releases the device's sync lock.
    virtual void endSync() {}
};
