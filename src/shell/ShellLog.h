#pragma once

#include <QLoggingCategory>

// The logging category of the application shell: update check, log bundle, quit, web links.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
