/*
 * Defines the shell's logging category, with debug messages off by default.
 */
#include "ShellLog.h"

Q_LOGGING_CATEGORY(lcShell, "corvo.shell", QtInfoMsg)
