/*
 * Defines lcPhotoModel; QtInfoMsg leaves its debug messages off by default.
 */
#include "PhotoTransModelLog.h"

Q_LOGGING_CATEGORY(lcPhotoModel, "corvo.PhotoTransModel", QtInfoMsg)
