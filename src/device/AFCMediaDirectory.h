#pragma once

#include "AFCDirectoryAccess.h"

// The file service of the device's media area ("com.apple.afc").
class AFCMediaDirectory : public AFCDirectoryAccess {
public:
    static inline const QString kServiceName = QStringLiteral("com.apple.afc");
    using AFCDirectoryAccess::AFCDirectoryAccess;
};
