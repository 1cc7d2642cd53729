/*
 * Defines the lcAppKit log category, with debug messages off by default.
 */
#include "AppKitLog.h"

Q_LOGGING_CATEGORY(lcAppKit, "corvo.appkit", QtInfoMsg)
