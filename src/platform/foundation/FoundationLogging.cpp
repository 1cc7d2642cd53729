/*
 * Defines the foundation code's logging category; debug messages are off by default.
 */
#include "FoundationLogging.h"

Q_LOGGING_CATEGORY(lcFoundation, "corvo.foundation", QtInfoMsg)
