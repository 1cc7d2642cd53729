#pragma once

#include <QString>

#include <optional>

// A device's working folder on the computer: "Session/<serial number>" inside
// the application-support folder. Made anew (empty) when the device is loaded,
// removed when it leaves. A serial number that is not one safe path component
// (empty, ".", "..", a slash, control characters) names no folder at all.
class GRVSession {
public:
    // appSupportPath: the application-support folder (tests hand in their own).
    explicit GRVSession(const QString &serialNumber, const QString &appSupportPath = QString());

    // Nothing when the serial number cannot name a folder.
    std::optional<QString> sessionFolderPath() const { return folder_; }
    // Whether the folder was made (empty) when the session was created.
    bool isReady() const { return ready_; }

    // The folder for a serial number, or nothing when it would not be a safe child
    // of "<appSupportPath>/Session".
    static std::optional<QString> sessionFolderPathFor(const QString &appSupportPath, const QString &serialNumber);
    // Removes the folder of a serial number with everything in it; true when
    // nothing is left there.
    static bool removeSessionFolder(const QString &appSupportPath, const QString &serialNumber);

private:
    std::optional<QString> folder_;
    bool ready_ = false;
};
