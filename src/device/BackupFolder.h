#pragma once

#include <QString>

#include <optional>

// The one folder a backup or restore may touch on the Mac. Every file name, hash and
// relative path the device gives goes through here before it becomes a host path; what
// does not resolve inside the folder is refused.
class BackupFolder
{
public:
    // Longest device-given name or relative path, in UTF-8 bytes.
    static constexpr qsizetype kMaxNameBytes = 4096;

    explicit BackupFolder(QString root);

    const QString &root() const { return root_; }

    // A file hash: exactly 40 hexadecimal digits.
    static bool isBackupHash(const QString &hash);

    // root/hash + extension (".mddata", ".mdinfo" or none) for a valid hash.
    std::optional<QString> fileForHash(const QString &hash, const QString &extension = {}) const;
    // root/name for a single safe path component.
    std::optional<QString> fileForName(const QString &name) const;
    // root/relative for a relative path without "..", an absolute start, NUL or control
    // characters, that still lies inside the folder once the existing part of it is
    // canonicalised (a link inside the folder cannot lead out of it). "" and "." name the
    // folder itself.
    std::optional<QString> resolve(const QString &relative) const;

private:
    bool staysInside(const QString &path) const;

    QString root_;
};
