#pragma once

#include "AFCDirectoryAccess.h"

// The file service of the device's crash-log area.
class AFCCrashLogDirectory : public AFCDirectoryAccess {
public:
    static inline const QString kServiceName = QStringLiteral("com.apple.crashreportcopymobile");
    using AFCDirectoryAccess::AFCDirectoryAccess;
};
