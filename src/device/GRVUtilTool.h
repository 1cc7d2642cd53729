#pragma once

#include <QString>

// Operations on computer paths.
class GRVUtilTool {
public:
    GRVUtilTool() = delete;
    // Size of the file itself (a symbolic link is not followed); 0 when unknown.
    static qint64 fileSizeAtPath(const QString &path);
    // The text without backslash, ":", "*", "?", '"', "<", ">", "|" and the control
    // characters 7, 8, 12, 10, 13, 9, 11 and 0.
    static QString replacePathSpecialChar(const QString &text);
};
