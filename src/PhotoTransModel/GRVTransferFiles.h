#pragma once
#include "GRVDeviceFiles.h"

// What a transfer run needs of the device it works on. The production binding sits on the
// device object of the pool; tests serve a local folder.
class GRVTransferFiles : public GRVDeviceFiles
{
public:
    // Reads the device's free space again (a run does this once when it is made).
    virtual void refreshFreeSpace() {}
    // Releases the device's sync lock.
    virtual void endSync() {}
};
