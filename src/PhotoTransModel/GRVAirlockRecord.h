#pragma once

#include "DevicePathRecord.h"

#include <QString>

class GRVSyncDevice;

// The picture files an import put into a device's "/Airlock/Photo" that the device has not
// taken in yet, per device, kept on the computer: a file is noted before it is written and
// forgotten once the device shows it gone. What a cut run leaves there (a write answered too
// late to be known, a run stopped between a write and the device taking it) is removed by the
// next sync of that device, also after a restart of the program. Only paths this record names
// go, and only in the shape this program gives them: never another program's files.
class GRVAirlockRecord : public DevicePathRecord
{
public:
    static inline const QString kFolder = QStringLiteral("/Airlock/Photo");

    explicit GRVAirlockRecord(const QString &deviceKey);

    // Whether a path is one this program writes into the Airlock folder (a UUID named file).
    static bool isOurs(const QString &devicePath);

    // Removes what the record names from the device: what the device shows gone or removes is
    // forgotten; a question or a removal without an answer keeps it for the next time. The
    // temporary files of uploads cut earlier go too. The number removed.
    static int tidy(GRVSyncDevice &device);
};
