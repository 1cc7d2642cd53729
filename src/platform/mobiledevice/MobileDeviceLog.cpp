/*
 * Defines the shared log category, with debug messages off by default.
 */
#include "MobileDeviceLog.h"

Q_LOGGING_CATEGORY(lcMobileDevice, "corvo.mobiledevice", QtInfoMsg)
