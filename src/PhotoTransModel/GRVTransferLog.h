#pragma once
#include <QLoggingCategory>

// The transfer runs log under the folder's category name.
Q_DECLARE_LOGGING_CATEGORY(lcTransfer)
