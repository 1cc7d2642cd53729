/*
 * Defines the controls' logging category, with debug output off by default.
 */
#include "ControlsLog.h"

Q_LOGGING_CATEGORY(lcControls, "corvo.controls", QtInfoMsg)
