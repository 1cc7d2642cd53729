/*
 * Defines the category; debug messages are off unless rules enable them.
 */
#include "SoftwareLogging.h"

Q_LOGGING_CATEGORY(lcSoftware, "corvo.software", QtInfoMsg)
