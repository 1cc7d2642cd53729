/*
 * Fills null service pointers and an empty temporary folder with the process-wide ones, leaving
 * what a caller set beforehand untouched.
 */
#include "ShellServices.h"

#include "GRVLogManager.h"
#include "GRVSoftWareInfo.h"
#include "MyHelper.h"
#include "UserDefaults.h"

void ShellServices::resolve()
{
    if (!log)
        log = GRVLogManager::singleton();
    if (!software)
        software = GRVSoftWareInfo::singleton();
    if (!defaults)
        defaults = &UserDefaults::standardUserDefaults();
    if (tempFolder.isEmpty())
        tempFolder = MyHelper::getAppTempPath();
}
