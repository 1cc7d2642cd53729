#pragma once

#include <QString>

class GRVLogManager;
class GRVSoftWareInfo;
class UserDefaults;

// The process-wide services and the temporary folder the shell works with. Tests hand in
// their own; resolve() fills whatever is left empty with the process-wide ones.
struct ShellServices
{
    GRVLogManager *log = nullptr;            // GRVLogManager::singleton()
    GRVSoftWareInfo *software = nullptr;     // GRVSoftWareInfo::singleton()
    UserDefaults *defaults = nullptr;        // UserDefaults::standardUserDefaults()
    QString tempFolder;                      // MyHelper::getAppTempPath()

    void resolve();
};
