/*
 * Builds the shared flag set on first call, then returns it.
 */
#include "ScanStatus.h"

ScanStatus &ScanStatus::shareInstance()
{
    static ScanStatus instance;
    return instance;
}
