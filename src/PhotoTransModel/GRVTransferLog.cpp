/*
 * Defines the category lcTransfer, which keeps Qt's default message levels.
 */
#include "GRVTransferLog.h"

Q_LOGGING_CATEGORY(lcTransfer, "corvo.PhotoTransModel")
