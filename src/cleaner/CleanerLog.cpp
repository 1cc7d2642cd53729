/*
 * Defines the cleaner's category, with info and higher levels on by default.
 */
#include "CleanerLog.h"

Q_LOGGING_CATEGORY(lcCleaner, "corvo.cleaner", QtInfoMsg)
