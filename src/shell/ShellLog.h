#pragma once

#include <QLoggingCategory>

// The logging category of the application shell: main window, update check, log bundle, quit,
// web links.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
