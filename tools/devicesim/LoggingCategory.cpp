/*
 * Defines the logging category that the pairing certificate warnings go to.
 */
#include "LoggingCategory.h"

Q_LOGGING_CATEGORY(lcDeviceSim, "corvo.devicesim")
