/*
 * Defines the device layer's logging category, silent below info level by default.
 */
#include "DeviceLog.h"

Q_LOGGING_CATEGORY(lcDevice, "corvo.device", QtInfoMsg)
