/*
 * Defines the pages' log category, whose debug messages are off by default.
 */
#include "PagesLog.h"

Q_LOGGING_CATEGORY(lcPages, "corvo.pages", QtInfoMsg)
