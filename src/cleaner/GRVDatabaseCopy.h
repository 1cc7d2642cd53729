#pragma once

#include "GRVJunkDevice.h"

#include <QString>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <optional>

// A private copy of a device's photo database ("PhotoData/Photos.sqlite" with its "-wal" and
// "-shm") in a folder of its own inside the device's session folder, so a model refresh that
// replaces the session copy never touches it, and no stale companion from an earlier copy is
// ever read beside it. The folder goes with the object.
class GRVDatabaseCopy {
public:
    static inline const QString kDevicePath = QStringLiteral("PhotoData/Photos.sqlite");
    static constexpr std::array<const char *, 3> kSuffixes{"", "-wal", "-shm"};

    // Copies the files the device has; every copy must be whole (its size the device's). None,
    // with error set, when the device has no database or a copy failed.
    static std::unique_ptr<GRVDatabaseCopy> make(GRVJunkDeviceFiles &files, const QString &sessionFolder,
                                                 const QString &purpose, QString *error);

    QString folder() const { return dir_.path(); }
    QString databasePath() const { return dir_.filePath(QStringLiteral("Photos.sqlite")); }
    // The device's file information of each file at copy time ("" / "-wal" / "-shm"); none when absent.
    const std::array<std::optional<GRVJunkFileInfo>, 3> &deviceState() const { return state_; }

    // Whether the device's database files are as they were at copy time (same presence, size
    // and modification time).
    [[nodiscard]] bool deviceUnchanged(GRVJunkDeviceFiles &files) const;

    // Copies the pristine files to "<backupRoot>/<serial>/<yyyyMMdd-HHmmss-zzz>/"; the folder,
    // or none with error set. Call before the working copy is opened.
    std::optional<QString> keepBackup(const QString &backupRoot, const QString &serialNumber, QString *error) const;

private:
    explicit GRVDatabaseCopy(const QString &templatePath);

    QTemporaryDir dir_;
    std::array<std::optional<GRVJunkFileInfo>, 3> state_;
};
