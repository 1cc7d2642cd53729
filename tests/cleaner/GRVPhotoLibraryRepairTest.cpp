// The repair's decisions over the names a cut clean can leave, on a device made of names (the
// simulated device's table of cuts covers the real device layer).
#include "GRVPhotoLibraryRepair.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using Outcome = GRVPhotoLibraryRepair::Outcome;

// A device of paths and their types; refused paths fail to be renamed or removed.
struct NamedDevice {
    QMap<QString, uint32_t> entries;
    QSet<QString> refused;
    bool listable = true;

    GRVPhotoLibraryRepair::Files files()
    {
        GRVPhotoLibraryRepair::Files f;
        f.items = [this](const QString &folder) -> std::optional<QList<AMFileEntity>> {
            if (!listable)
                return std::nullopt;
            QList<AMFileEntity> out;
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (it.key().section(u'/', 0, -2) != folder)
                    continue;
                AMFileEntity e;
                e.FileType = it.value();
                e.FilePath = it.key();
                e.Name = it.key().section(u'/', -1);
                out << e;
            }
            return out;
        };
        f.rename = [this](const QString &from, const QString &to) {
            if (refused.contains(from) || !entries.contains(from))
                return DeviceFileResult::failure(AFCStatus::ConnectionLost, QStringLiteral("refused"));
            entries[to] = entries.take(from);
            return DeviceFileResult::success();
        };
        f.unlink = [this](const QString &path) {
            if (refused.contains(path) || !entries.remove(path))
                return DeviceFileResult::failure(AFCStatus::ConnectionLost, QStringLiteral("refused"));
            return DeviceFileResult::success();
        };
        return f;
    }
    QStringList names() const { return entries.keys(); }
};

constexpr uint32_t kFile = AMFileEntity::File;
const QString kMain = QStringLiteral("PhotoData/Photos.sqlite");
const QString kPhoto = QStringLiteral("DCIM/100APPLE/IMG_0012.JPG");

NamedDevice deviceWith(const QStringList &paths, uint32_t type = kFile)
{
    NamedDevice d;
    d.entries.insert(QStringLiteral("PhotoData"), AMFileEntity::Folder);
    d.entries.insert(QStringLiteral("DCIM"), AMFileEntity::Folder);
    d.entries.insert(QStringLiteral("DCIM/100APPLE"), AMFileEntity::Folder);
    d.entries.insert(kMain, kFile);
    d.entries.insert(kPhoto, kFile);
    for (const QString &p : paths)
        d.entries.insert(p, type);
    return d;
}

QString wal() { return kMain + QStringLiteral("-wal"); }
QString shm() { return kMain + QStringLiteral("-shm"); }
QString aside(const QString &p) { return GRVPhotoLibraryRepair::asideName(p); }
QString fresh() { return GRVPhotoLibraryRepair::newName(kMain); }
QString staged() { return GRVPhotoLibraryRepair::stagedName(kPhoto); }

} // namespace

TEST(GRVPhotoLibraryRepair, BringsEveryCutToOneWholeState)
{
    struct Case {
        const char *name;
        QStringList left;       // the names the cut left beside the main file and the photo
        Outcome outcome;
        QStringList after;      // those names afterwards
    } cases[] = {
        {"nothing left", {wal(), shm()}, Outcome::Nothing, {wal(), shm()}},
        {"staged only", {wal(), shm(), staged()}, Outcome::Undone, {wal(), shm()}},
        {"upload left", {wal(), shm(), fresh(), staged()}, Outcome::Undone, {wal(), shm()}},
        {"both aside, not renamed", {aside(wal()), aside(shm()), fresh(), staged()}, Outcome::Undone, {wal(), shm()}},
        {"renamed", {aside(wal()), aside(shm()), staged()}, Outcome::Finished, {}},
        {"renamed, one aside removed", {aside(shm())}, Outcome::Finished, {}},
        {"the device wrote its own index", {aside(wal()), aside(shm()), shm(), fresh()}, Outcome::Kept,
         {aside(wal()), aside(shm()), shm(), fresh()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NamedDevice d = deviceWith(c.left);
        const GRVPhotoLibraryRepair::Result r = GRVPhotoLibraryRepair::repair(d.files());
        EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
        QStringList expected = deviceWith(c.after).names();
        EXPECT_EQ(d.names(), expected);
        EXPECT_EQ(r.whole(), c.outcome != Outcome::Kept);
    }
}

TEST(GRVPhotoLibraryRepair, NeverTouchesWhatItCannotBeSureOf)
{
    // A link or folder under one of the change's names is left alone, with everything else.
    NamedDevice linked = deviceWith({aside(wal())});
    linked.entries.insert(fresh(), AMFileEntity::SymbolicLink);
    const QStringList before = linked.names();
    EXPECT_EQ(GRVPhotoLibraryRepair::repair(linked.files()).outcome, Outcome::Kept);
    EXPECT_EQ(linked.names(), before);

    // The photo folder cannot be listed: nothing is decided.
    NamedDevice silent = deviceWith({fresh(), aside(wal())});
    silent.listable = false;
    EXPECT_EQ(GRVPhotoLibraryRepair::repair(silent.files()).outcome, Outcome::Unknown);

    // A step that fails stops the repair where the names still say what to do next time.
    NamedDevice refusing = deviceWith({fresh(), aside(wal()), aside(shm())});
    refusing.refused.insert(aside(shm()));
    const GRVPhotoLibraryRepair::Result r = GRVPhotoLibraryRepair::repair(refusing.files());
    EXPECT_EQ(r.outcome, Outcome::Unfinished);
    EXPECT_TRUE(refusing.entries.contains(fresh()));
    EXPECT_TRUE(GRVPhotoLibraryRepair::isPending(QStringList{fresh().section(u'/', -1)}));
    refusing.refused.clear();
    EXPECT_EQ(GRVPhotoLibraryRepair::repair(refusing.files()).outcome, Outcome::Undone);
    EXPECT_EQ(refusing.names(), deviceWith({wal(), shm()}).names());
}
