#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class GRVJunkDeviceFiles;

// Which device file a path that a photo row names reaches, however the row spells it
// ("DCIM/./100APPLE", "DCIM//100APPLE/", "DCIM/100APPLE/../100APPLE") and through whatever links
// its folders are on the device: the one spelling of that file, or none when the way goes through
// a link that cannot be followed (then the row could reach a file of its name in any folder).
// Folders are asked about once each.
class GRVReachedFiles {
public:
    explicit GRVReachedFiles(GRVJunkDeviceFiles &files) : files_(files) {}

    std::optional<QString> fileOf(const QString &path);
    // Where the link at path leads (its target resolved the same way); none when it is not a link
    // or cannot be followed.
    std::optional<QString> linkTargetOf(const QString &path);

private:
    // The folder's own spelling on the device; none through a link that cannot be followed.
    std::optional<QStringList> resolve(QStringList components);
    std::optional<QStringList> followed(const QStringList &linkAt, int &hops);

    GRVJunkDeviceFiles &files_;
    QHash<QString, std::optional<QStringList>> folders_;
};
