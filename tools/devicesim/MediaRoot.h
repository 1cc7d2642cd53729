#pragma once

#include <QString>

#include <string>

namespace devicesim {

// The host folder behind a device's AFC root, and the one place that turns AFC paths
// into host paths. Nothing outside the folder is reachable: ".." above the root,
// symlinks (in the path or as the final name) that lead out of it, and links made to
// point out of it are refused with AFC_E_PERM_DENIED. Absolute AFC paths are relative
// to the media root, as on a device.
//
// The checks are realpath-based and assume nobody but the simulator changes the folder
// concurrently in a hostile way (it is a test and demo peer, not a sandbox).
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
    // lie inside the root). Without it the final name itself is meant (remove, rename,
    // file info, link).
    [[nodiscard]] Resolved resolve(const QString &afcPath, bool followFinal) const;

    // What a symlink made through AFC stores: targets are checked to stay inside the
    // root; absolute ones are anchored at the root. Empty with error set when refused.
    [[nodiscard]] Resolved linkTarget(const QString &linkDevicePath, const QString &target) const;
    // A link target read from disk as the device shows it (host root prefix removed).
    [[nodiscard]] QString deviceLinkTarget(const std::string &storedTarget) const;

    [[nodiscard]] const std::string &hostRoot() const { return root_; }
    // "/a/./b//c" -> {"a","b","c"}; false when ".." climbs above the root.
    [[nodiscard]] static bool splitPath(const QString &afcPath, QStringList &parts);

private:
    [[nodiscard]] bool inside(const std::string &canonical) const;

    std::string root_; // canonical
};

} // namespace devicesim
