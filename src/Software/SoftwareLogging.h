#pragma once

#include <QLoggingCategory>

// The logging category of the helpers, formatting, log manager and software information.
Q_DECLARE_LOGGING_CATEGORY(lcSoftware)
