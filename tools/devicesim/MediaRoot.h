#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace devicesim {

// The host folder behind a device's AFC root, and the one place that turns AFC paths
// into host paths. Paths are walked as the device walks them: each symlink where it is
// met, ".." applied to the way as followed. Nothing outside the folder is reachable: ".."
// above the root and symlinks that lead out of it are refused with AFC_E_PERM_DENIED.
// Absolute AFC paths are relative to the media root, as on a device. A link keeps its
// target as it was given and hands it out so; an absolute target is one of the device's
// own paths, and only those of the media folder ("/private/var/mobile/Media/...",
// "/var/mobile/Media/...") lead back into it.
//
// The checks assume nobody but the simulator changes the folder concurrently in a hostile
// way (it is a test and demo peer, not a sandbox).
class MediaRoot
{
public:
    explicit MediaRoot(const QString &hostFolder);

    struct Resolved
    {
        quint64 error = 0;       // an afc_error_t; 0 when hostPath is usable
        std::string hostPath;    // canonical parent + final name (or its target when followed)
        QString devicePath;      // normalised AFC path ("/DCIM/100APPLE")
        bool isRoot = false;
    };

    // followFinal: when the final name is a symlink, resolve to its target (which has to
    // lie inside the root and exist). Without it the final name itself is meant (remove,
    // rename, file info, link).
    [[nodiscard]] Resolved resolve(const QString &afcPath, bool followFinal) const;

    // What a symlink made through AFC stores (hostPath: the target as given) and the device
    // path it leads to; a relative target may not climb out of the root. Error set when refused.
    [[nodiscard]] Resolved linkTarget(const QString &linkDevicePath, const QString &target) const;

    [[nodiscard]] const std::string &hostRoot() const { return root_; }
    // "/a/./b//c" -> {"a","b","c"}; false when ".." climbs above the root.
    [[nodiscard]] static bool splitPath(const QString &afcPath, QStringList &parts);

private:
    [[nodiscard]] std::string hostPathOf(const QStringList &parts) const;
    // The components a link leads on to; at (the way so far) is cleared for an absolute
    // target. None when it leads out of the media folder.
    [[nodiscard]] std::optional<QStringList> followedTarget(const std::string &hostLink, QStringList &at) const;
    [[nodiscard]] static std::optional<QStringList> belowMediaFolder(const QString &absolute);
    [[nodiscard]] static const QStringList &mediaFolders();

    std::string root_; // canonical
};

} // namespace devicesim
