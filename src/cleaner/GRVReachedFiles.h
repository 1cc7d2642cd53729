#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class GRVJunkDeviceFiles;

// Which device file a path that a photo row names reaches, walked as the device walks it: empty
// and "." components dropped, every link met on the way followed where it is met (the last
// component's too), and ".." taken back from the path as followed, so that
// "DCIM/199APPLE/../IMG_0001.JPG" reaches "DCIM/100APPLE/IMG_0001.JPG" when "DCIM/199APPLE" is a
// link to "100APPLE/x". A relative link target is read from the link's folder; an absolute one is
// one of the device's own paths, and only those of the media folder lead back into it.
//
// Where the way is not there before any link, the rest is spelt as written (the row reaches
// nothing, and protects that spelling). After a link, anything missing or unknown on the way, a
// target outside the media folder, or a loop means the way cannot be followed: the row could
// reach a file of its name in any folder. Names are matched as the device matches them (folded);
// each folder is listed once and each link asked about once.
class GRVReachedFiles {
public:
    explicit GRVReachedFiles(GRVJunkDeviceFiles &files) : files_(files) {}

    struct Reach {
        std::optional<QString> file;   // the device's spelling of the file; none when it cannot be followed
        QStringList names;             // when it cannot be followed: the names the way could end at
    };
    Reach fileOf(const QString &path);

    // A name (or path) as the device compares names: case-folded, and in one normal form, so
    // that an "é" composed and one decomposed are the same name.
    static QString folded(const QString &name);

private:
    struct Entry {
        uint32_t type = 0;   // AMFileEntity::Type
        QString name;        // as the device spells it
    };
    std::optional<Entry> entry(const QStringList &folder, const QString &name);
    // A link's target as the device stores it; none when the device cannot say.
    std::optional<QString> targetOf(const QStringList &link);

    GRVJunkDeviceFiles &files_;
    QHash<QString, std::optional<QMultiHash<QString, Entry>>> listings_;   // by folder
    QHash<QString, std::optional<QString>> targets_;                       // by link
};
