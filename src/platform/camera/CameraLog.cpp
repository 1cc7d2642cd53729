/*
 * Defines the camera code's logging category; debug messages are off by default.
 */
#include "CameraLog.h"

Q_LOGGING_CATEGORY(lcCamera, "corvo.camera", QtInfoMsg)
