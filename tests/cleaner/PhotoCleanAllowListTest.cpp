// What the photo clean may delete, against the simulated device and a generated library the
// photo model reads: links on the device are never followed, only photo files in photo folders
// go, never a file another photo still names, never the last picture of a photo, and what the
// device refused to delete is reported, not counted. After every clean the device's database
// passes its integrity check and the model lists every photo that was not chosen, with its file.
#include "JunkDeviceFixture.h"

#include "GRVEditerPhotoScan.h"
#include "GRVInformation.h"
#include "GRVPhotoTrashScan.h"
#include "GRVScanType.h"

#include <QFile>
#include <QFileInfo>

using Outcome = GRVCleanItemResult::Outcome;

namespace {

class PhotoCleanAllowList : public JunkDeviceFixture {
public:
    void SetUp() override
    {
        JunkDeviceFixture::SetUp();
        manifest = generateLibrary(28);
        ASSERT_TRUE(manifest);
        onDevice = std::make_unique<junklib::Library>(media(), QStringLiteral("9.3"));
        ASSERT_GE(manifest->editedPhotos.size(), 2);
        ASSERT_GE(manifest->trashedPhotos.size(), 2);
        ipod = makeIPod(QStringLiteral("9.3"));
        device = junkDevice(QStringLiteral("9.3"));
    }
    void TearDown() override
    {
        ipod.reset();
        JunkDeviceFixture::TearDown();
    }

    // The device's database and files, as the device's photo service would change them.
    QString database() const { return onDevice->db(); }
    void exec(const QString &sql) const { onDevice->exec(sql); }
    qint64 scalar(const QString &sql) const { return onDevice->scalar(sql); }
    // The asset key of the photo whose file is path ("DCIM/100APPLE/IMG_0001.JPG").
    int assetOf(const QString &path) const
    {
        const int n = int(scalar(QStringLiteral("SELECT Z_PK FROM ZGENERICASSET WHERE ZDIRECTORY = '%1' AND ZFILENAME = '%2'")
                                     .arg(path.section(u'/', 0, -2), path.section(u'/', -1))));
        EXPECT_GT(n, 0) << path.toStdString();
        return n;
    }
    void rename(const QString &path, const QString &directory, const QString &name) const
    {
        exec(QStringLiteral("UPDATE ZGENERICASSET SET ZDIRECTORY = '%1', ZFILENAME = '%2' WHERE Z_PK = %3")
                 .arg(directory, name)
                 .arg(assetOf(path)));
    }
    void put(const QString &path, const QByteArray &bytes) const { onDevice->put(path, bytes); }
    // A symbolic link in the media folder, served by the device's file service as a link.
    void link(const QString &path, const QString &target) const
    {
        const QString p = QDir(media()).filePath(path);
        if (QFileInfo(p).isDir()) {
            ASSERT_TRUE(QDir(p).removeRecursively());
        }
        QFile::remove(p);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(p).absolutePath()));
        ASSERT_EQ(::symlink(target.toUtf8().constData(), p.toUtf8().constData()), 0);
    }

    void scan()
    {
        edited = std::make_unique<GRVEditerPhotoScan>(device, GRVScanTypeEditerPhoto, control, &center);
        edited->startScanWithPathArray();
        trash = std::make_unique<GRVPhotoTrashScan>(device, control, &center);
        trash->startScanWithPathArray();
    }
    GRVPhotoEntityPtr editedPhoto(const QString &original) const
    {
        for (const auto &p : edited->photoItems())
            if (p->originalFilePath() == original)
                return p;
        ADD_FAILURE() << "no edited photo " << original.toStdString();
        return std::make_shared<GRVPhotoEntity>();
    }
    GRVPhotoEntityPtr trashedPhoto(const QString &path) const
    {
        for (const auto &p : trash->photoItems())
            if (p->allPath() == path)
                return p;
        ADD_FAILURE() << "no trashed photo " << path.toStdString();
        return std::make_shared<GRVPhotoEntity>();
    }
    // The page's clean: the edited records with their check states, the checked trashed photos.
    GRVCleanResultPtr clean(const GRVPhotoList &confirmed = {})
    {
        GRVPhotoList checked;
        for (const auto &p : trash->photoItems())
            if (p->checkState() == 1)
                checked.push_back(p);
        const GRVCleanResultPtr result = edited->cleanPhoto(checked, edited->photoItems(), true, true, confirmed);
        EXPECT_TRUE(result->success) << result->error.toStdString();
        return result;
    }
    const GRVCleanItemResult &itemFor(const GRVCleanResultPtr &result, const GRVPhotoEntityPtr &photo) const
    {
        for (const auto &i : result->items)
            if (i.photo == photo)
                return i;
        ADD_FAILURE() << "no result for " << photo->allPath().toStdString();
        return result->items.front();
    }

    QStringList roll()
    {
        auto info = GRVInformation::initWith(ipod, host.filePath("config"));
        const auto loaded = info->loadphotoData();
        EXPECT_TRUE(loaded.ok()) << loaded.message.toStdString();
        return pathsOf(info->camerarollArray());
    }
    // The device's database is whole and the model lists exactly the expected photos, each of
    // them (unless named in withoutFile) with its file on the device.
    void expectLibrary(const QStringList &expected, const QStringList &withoutFile = {})
    {
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'")), 1);
        const QStringList listed = roll();
        EXPECT_EQ(listed, expected);
        const auto files = deviceFiles();
        for (const QString &path : listed) {
            if (!withoutFile.contains(path)) {
                EXPECT_FALSE(files.value(path).isEmpty()) << "no file for " << path.toStdString();
            }
        }
    }

    std::optional<photolibgen::PhotoLibraryManifest> manifest;
    std::unique_ptr<junklib::Library> onDevice;
    std::shared_ptr<GRVIPod> ipod;
    GRVJunkDevice device;
    GRVScanControlPtr control = GRVScanControl::create();
    std::unique_ptr<GRVEditerPhotoScan> edited;
    std::unique_ptr<GRVPhotoTrashScan> trash;
};

QString adjustments(const QString &original)
{
    return QStringLiteral("PhotoData/Mutations/%1/Adjustments").arg(original.left(original.lastIndexOf(u'.')));
}

QString thumbnails(const QString &original)
{
    return QStringLiteral("PhotoData/Thumbnails/V2/") + original;
}

QStringList without(QStringList list, const QStringList &gone)
{
    for (const QString &g : gone)
        list.removeAll(g);
    return list;
}

} // namespace

TEST_F(PhotoCleanAllowList, ALinkInsideAnAdjustmentFolderIsRemovedAsALink)
{
    // A link inside the folder the keep-edited clean removes, pointing at the camera folder.
    const QString photo = manifest->editedPhotos.first();
    const QString cache = adjustments(photo) + QStringLiteral("/cache");
    link(cache, QStringLiteral("../../../../../../DCIM/100APPLE"));
    const QStringList before = roll();
    const auto filesBefore = deviceFiles();
    scan();

    const GRVCleanResultPtr result = clean();
    EXPECT_EQ(itemFor(result, editedPhoto(photo)).outcome, Outcome::Cleaned);
    EXPECT_FALSE(QFileInfo::exists(QDir(media()).filePath(adjustments(photo))));
    expectLibrary(before);
    const auto after = deviceFiles();
    for (const QString &path : before) {
        if (!manifest->editedPhotos.contains(path)) {
            EXPECT_EQ(after.value(path), filesBefore.value(path)) << path.toStdString();
        }
    }
}

struct LinkCase {
    const char *name;
    bool afterScan;   // the link appears on the device between the scan and the clean
    // Makes the link; the photo whose item is refused.
    std::function<QString(PhotoCleanAllowList &)> arrange;
    bool keepOriginal = false;
};

class PhotoCleanLinks : public PhotoCleanAllowList, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(PhotoCleanLinks, ALinkOnTheWayRefusesItsPhoto)
{
    const LinkCase &c = GetParam();
    QString photo;
    if (!c.afterScan)
        photo = c.arrange(*this);
    const QStringList before = roll();
    const auto filesBefore = deviceFiles();
    scan();
    if (c.afterScan)
        photo = c.arrange(*this);
    const bool trashed = manifest->trashedPhotos.contains(photo);
    const GRVPhotoEntityPtr record = trashed ? trashedPhoto(photo) : editedPhoto(photo);
    if (c.keepOriginal) {
        record->setOriCheckState(0);
        record->setEditCheckState(1);
    }

    const GRVCleanResultPtr result = clean();
    const GRVCleanItemResult &item = itemFor(result, record);
    EXPECT_EQ(item.outcome, Outcome::Refused);
    EXPECT_TRUE(item.reason.startsWith("not cleaned: ") && item.reason.endsWith("is a link on the device"))
        << item.reason.toStdString();
    EXPECT_EQ(item.bytesFreed, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK = %1").arg(record->asset())), 1);
    if (!trashed) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES = %1").arg(record->zpk())),
                  1);
    }
    expectLibrary(before);
    // Every photo but the edited ones the clean replaced by their renderings is as it was.
    const auto after = deviceFiles();
    for (const QString &path : before) {
        if (!manifest->editedPhotos.contains(path) || path == photo) {
            EXPECT_EQ(after.value(path), filesBefore.value(path)) << path.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, PhotoCleanLinks,
    ::testing::Values(
        LinkCase{"TrashedPhotoWhoseThumbnailFolderIsALink", false,
                 [](PhotoCleanAllowList &t) {
                     const QString photo = t.manifest->trashedPhotos.first();
                     t.link(thumbnails(photo), QStringLiteral("../../../../../DCIM/100APPLE"));
                     return photo;
                 }},
        LinkCase{"KeepOriginalWhoseAdjustmentFolderIsALink", true,
                 [](PhotoCleanAllowList &t) {
                     const QString photo = t.manifest->editedPhotos.first();
                     t.link(adjustments(photo).section(u'/', 0, -2), QStringLiteral("../../../../DCIM/100APPLE"));
                     return photo;
                 },
                 true},
        LinkCase{"KeepEditedWhoseRenderingIsALink", true,
                 [](PhotoCleanAllowList &t) {
                     const QString photo = t.manifest->editedPhotos.first();
                     t.link(adjustments(photo) + QStringLiteral("/FullSizeRender.jpg"),
                            QStringLiteral("../../../../../../") + t.manifest->editedPhotos.last());
                     return photo;
                 }}),
    [](const ::testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

struct NotAPhotoCase {
    const char *name;
    const char *directory;
    const char *file;
};

class PhotoCleanNotAPhoto : public PhotoCleanAllowList, public ::testing::WithParamInterface<NotAPhotoCase> {};

TEST_P(PhotoCleanNotAPhoto, OnlyPhotoFilesInPhotoFoldersAreDeleted)
{
    // A trashed row that names another file than a photo under "DCIM/".
    const QString target = QStringLiteral("%1/%2").arg(GetParam().directory, GetParam().file);
    const bool isDatabase = target.startsWith("PhotoData/Photos.sqlite");
    if (!isDatabase)
        put(target, QByteArray(700, 'k'));
    const QString photo = manifest->trashedPhotos.first();
    rename(photo, GetParam().directory, GetParam().file);
    const QStringList before = roll();
    const QByteArray kept = deviceFiles().value(target);
    scan();
    // The recently-deleted list offers only what the clean may remove.
    for (const auto &p : trash->photoItems())
        EXPECT_NE(p->allPath(), target);
    // A record that names it all the same is refused by the clean.
    auto record = std::make_shared<GRVPhotoEntity>();
    record->setCheckState(1);
    record->setAllPath(target);
    record->setPhotoPath(GetParam().directory);
    record->setFileName(GetParam().file);
    record->setAsset(assetOf(target));
    record->setAddtionZPK(int(scalar(QStringLiteral("SELECT ZADDITIONALATTRIBUTES FROM ZGENERICASSET WHERE Z_PK = %1")
                                         .arg(record->asset()))));
    GRVPhotoList checked{record};
    for (const auto &p : trash->photoItems())
        if (p->checkState() == 1)
            checked.push_back(p);

    const GRVCleanResultPtr result = edited->cleanPhoto(checked, edited->photoItems(), true, true, {});
    ASSERT_TRUE(result->success) << result->error.toStdString();
    const GRVCleanItemResult &item = itemFor(result, record);
    EXPECT_EQ(item.outcome, Outcome::Refused);
    EXPECT_EQ(item.reason, QStringLiteral("not cleaned: %1 is not a photo file").arg(target));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ZGENERICASSET WHERE Z_PK = %1").arg(record->asset())), 1);
    EXPECT_TRUE(QFile::exists(database()));
    if (!isDatabase) {
        EXPECT_EQ(deviceFiles().value(target), kept);
    }
    expectLibrary(before);
}

INSTANTIATE_TEST_SUITE_P(Targets, PhotoCleanNotAPhoto,
                         ::testing::Values(NotAPhotoCase{"TheDatabase", "PhotoData", "Photos.sqlite"},
                                           NotAPhotoCase{"TheDatabaseLog", "PhotoData", "Photos.sqlite-wal"},
                                           NotAPhotoCase{"TheMusicDatabase", "iTunes_Control/iTunes", "iTunesDB"},
                                           NotAPhotoCase{"ABook", "Books/Purchases", "book.epub"},
                                           NotAPhotoCase{"APictureOutsideDCIM", "PhotoData/Sync/100SYNCD", "IMG_9999.JPG"}),
                         [](const ::testing::TestParamInfo<NotAPhotoCase> &info) { return std::string(info.param.name); });

TEST_F(PhotoCleanAllowList, AnEditedRowNamingTheDatabaseNeverReplacesIt)
{
    // The device's database named by an edited photo, with a rendering where its edit would lie.
    const QString photo = manifest->editedPhotos.first();
    rename(photo, "PhotoData", "Photos.sqlite");
    put("PhotoData/Mutations/PhotoData/Photos/Adjustments/FullSizeRender.jpg", deviceFiles().value(photo));
    const QStringList before = roll();
    scan();
    for (const auto &p : edited->photoItems())
        EXPECT_NE(p->originalFilePath(), QStringLiteral("PhotoData/Photos.sqlite"));

    // A record that names it all the same is refused by the clean.
    auto forged = std::make_shared<GRVPhotoEntity>();
    forged->setOriCheckState(1);
    forged->setEditCheckState(0);
    forged->setOriginalFilePath("PhotoData/Photos.sqlite");
    forged->setAllPath("PhotoData/Photos.sqlite");
    forged->setEditerFilePath("PhotoData/Mutations/PhotoData/Photos/Adjustments/FullSizeRender.jpg");
    forged->setAsset(assetOf("PhotoData/Photos.sqlite"));
    forged->setZpk(int(scalar(QStringLiteral("SELECT ZADDITIONALATTRIBUTES FROM ZGENERICASSET WHERE Z_PK = %1").arg(forged->asset()))));
    forged->setAddtionZPK(forged->zpk());
    const GRVCleanResultPtr result = edited->cleanPhoto({}, {forged}, true, false);
    ASSERT_TRUE(result->success) << result->error.toStdString();
    ASSERT_EQ(result->items.size(), 1u);
    EXPECT_EQ(result->items[0].outcome, Outcome::Refused);
    EXPECT_EQ(result->items[0].reason, QStringLiteral("not cleaned: PhotoData/Photos.sqlite is not a photo file"));
    expectLibrary(before, {"PhotoData/Photos.sqlite"});
}

class PhotoCleanSharedFile : public PhotoCleanAllowList, public ::testing::WithParamInterface<bool> {};

TEST_P(PhotoCleanSharedFile, AFileAnotherPhotoStillNamesIsNeverDeleted)
{
    const bool whole = GetParam();   // an edited photo removed whole, else a trashed photo
    const QStringList camera = without(roll(), manifest->editedPhotos + manifest->lesserEditedPhotos);
    ASSERT_FALSE(camera.isEmpty());
    const QString kept = camera.first();
    // A trashed row names the file of a photo that stays; or a photo that stays names the file
    // of the edited photo the user removes whole.
    const QString photo = whole ? manifest->editedPhotos.first() : manifest->trashedPhotos.first();
    if (whole)
        rename(kept, photo.section(u'/', 0, -2), photo.section(u'/', -1));
    else
        rename(photo, kept.section(u'/', 0, -2), kept.section(u'/', -1));
    const QString shared = whole ? photo : kept;
    const QStringList before = roll();
    const auto filesBefore = deviceFiles();
    scan();
    GRVPhotoEntityPtr record = whole ? editedPhoto(photo) : trashedPhoto(kept);
    GRVPhotoList confirmed;
    if (whole) {
        record->setEditCheckState(1);
        confirmed.push_back(record);
    }

    const GRVCleanResultPtr result = clean(confirmed);
    const GRVCleanItemResult &item = itemFor(result, record);
    EXPECT_EQ(item.outcome, Outcome::Refused);
    EXPECT_EQ(item.reason, QStringLiteral("not cleaned: %1 is also the file of another photo").arg(shared));
    EXPECT_EQ(deviceFiles().value(shared), filesBefore.value(shared));
    expectLibrary(before);
}

INSTANTIATE_TEST_SUITE_P(Rows, PhotoCleanSharedFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "WholeEditedPhoto" : "TrashedPhoto");
                         });

// A photo that stays names its file in another spelling than the trashed row naming the same
// file, or reaches that file through links: the file is the same device file all the same.
struct Spelling {
    const char *name;
    const char *directory;   // "{dir}" is the staying photo's folder, "{top}" and "{sub}" its two parts
    const char *link = nullptr;   // a link made first at linkAt, to this target ("{name}": the file's name)
    const char *linkAt = "{top}/199APPLE";
    const char *made = nullptr;   // a folder made first
    bool accented = false;   // the photo's file has an accented name, which the staying row spells decomposed
    bool throughLink = false;   // the link cannot be followed: the file's name is kept in every folder
    const char *refused = nullptr;   // a path the device refuses to describe (permission denied)
    bool unanswered = false;   // the way meets the refused path: it could lead to any file
    // A chain of this many file links in the folder of directory, the first named by the staying
    // row, each to the next, the last to the photo's file (or to chainEnd).
    int chain = 0;
    const char *chainEnd = nullptr;
};

void PrintTo(const Spelling &spelling, std::ostream *os)
{
    *os << spelling.name;
}

class PhotoCleanSpelling : public PhotoCleanAllowList, public ::testing::WithParamInterface<Spelling> {};

TEST_P(PhotoCleanSpelling, AFileAStayingPhotoReachesIsNeverDeleted)
{
    const Spelling &spelling = GetParam();
    const QStringList camera = without(roll(), manifest->editedPhotos + manifest->lesserEditedPhotos);
    ASSERT_FALSE(camera.isEmpty());
    QString kept = camera.first();
    const QString folder = kept.section(u'/', 0, -2), top = folder.section(u'/', 0, 0), sub = folder.section(u'/', 1);
    QString name = kept.section(u'/', -1);
    if (spelling.accented) {
        const QString accented = QStringLiteral("Caf\u00e9-") + name;
        ASSERT_TRUE(QFile::rename(QDir(media()).filePath(kept), QDir(media()).filePath(folder + u'/' + accented)));
        rename(kept, folder, accented);
        kept = folder + u'/' + accented;
        name = accented;
    }
    const QString trashed = manifest->trashedPhotos.first();
    rename(trashed, folder, name);
    const auto spelt = [&](const char *text) {
        return QString::fromLatin1(text).replace("{dir}", folder).replace("{top}", top).replace("{sub}", sub).replace("{name}", name);
    };
    if (spelling.made) {
        ASSERT_TRUE(QDir(media()).mkpath(spelt(spelling.made)));
    }
    if (spelling.link)
        link(spelt(spelling.linkAt), spelt(spelling.link));
    const auto chained = [](int n) { return QStringLiteral("LINK_%1.JPG").arg(n); };
    for (int n = 1; n <= spelling.chain; ++n)
        link(spelt(spelling.directory) + u'/' + chained(n),
             n < spelling.chain      ? chained(n + 1)
             : spelling.chainEnd     ? spelt(spelling.chainEnd)
                                     : QStringLiteral("../%1/%2").arg(sub, name));
    if (spelling.refused)
        dev->controls().refusePath(spelt(spelling.refused));
    // The row of the photo that stays is the one with the other spelling.
    const QString stayingName = spelling.chain ? chained(1)
                                : spelling.accented ? name.normalized(QString::NormalizationForm_D)
                                                    : name;
    ASSERT_NE(stayingName == name, spelling.accented || spelling.chain > 0);
    exec(QStringLiteral("UPDATE ZGENERICASSET SET ZDIRECTORY = '%1', ZFILENAME = '%4' WHERE Z_PK = (SELECT Z_PK FROM "
                        "ZGENERICASSET WHERE ZDIRECTORY = '%2' AND ZFILENAME = '%3' AND IFNULL(ZTRASHEDSTATE, 0) = 0)")
             .arg(spelt(spelling.directory), folder, name, stayingName));
    const QStringList before = roll();
    const auto filesBefore = deviceFiles();
    scan();

    const GRVCleanResultPtr result = clean();
    dev->controls().clearFaults();
    const GRVCleanItemResult &item = itemFor(result, trashedPhoto(kept));
    EXPECT_EQ(item.outcome, Outcome::Refused) << item.reason.toStdString();
    EXPECT_EQ(item.reason.toStdString(),
              (spelling.unanswered
                   ? QStringLiteral("not cleaned: the device refused to describe %1, which a photo that stays names: "
                                    "it may lead to %2")
                         .arg(spelt(spelling.refused).mid(1), kept)
               : spelling.throughLink ? QStringLiteral("not cleaned: another photo may reach %1 through a link").arg(kept)
                                      : QStringLiteral("not cleaned: %1 is also the file of another photo").arg(kept))
                  .toStdString());
    EXPECT_EQ(deviceFiles().value(kept), filesBefore.value(kept));
    EXPECT_FALSE(deviceFiles().value(kept).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'")), 1);
    EXPECT_EQ(roll(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, PhotoCleanSpelling,
    ::testing::Values(Spelling{"Dot", "{top}/./{sub}"}, Spelling{"DoubleSlash", "{top}//{sub}"},
                      Spelling{"TrailingSlash", "{dir}/"}, Spelling{"UpAndBack", "{dir}/../{sub}"},
                      Spelling{"LinkedFolder", "{top}/199APPLE", "{sub}"},
                      // ".." after a link is the parent of where the link led.
                      Spelling{.name = "UpAfterALinkedFolder", .directory = "{top}/199APPLE/..", .link = "{sub}/x",
                               .made = "{dir}/x"},
                      // A device stores a link's target as it was given: its own paths of the media folder.
                      Spelling{"LinkedByTheDevicePath", "{top}/199APPLE", "/var/mobile/Media/{dir}"},
                      Spelling{"LinkedByThePrivateDevicePath", "{top}/199APPLE", "/private/var/mobile/Media/{dir}"},
                      // Any other absolute target leads out of the media folder.
                      Spelling{.name = "LinkedFromTheRoot", .directory = "{top}/199APPLE", .link = "/{dir}",
                               .throughLink = true},
                      // After a link, what is not there or not described cannot be followed.
                      Spelling{.name = "LinkedToAMissingFolder", .directory = "{top}/199APPLE/x/..", .link = "{sub}",
                               .throughLink = true},
                      Spelling{.name = "LinkedToAFolderTheDeviceWillNotDescribe", .directory = "{top}/199APPLE",
                               .link = "198APPLE", .made = "{top}/198APPLE", .refused = "/{top}/198APPLE",
                               .unanswered = true},
                      // The photo's own file is a link into the folder of the trashed row.
                      Spelling{.name = "FileLinkInAnotherFolder", .directory = "{top}/198APPLE", .link = "../{sub}/{name}",
                               .linkAt = "{top}/198APPLE/{name}"},
                      Spelling{.name = "DecomposedName", .directory = "{dir}", .accented = true},
                      // A device follows up to 32 links on one way; where it stops, the way could
                      // end at any name it met, the target of the link it stopped at included.
                      Spelling{.name = "AChainOf17Links", .directory = "{top}/198APPLE", .made = "{top}/198APPLE",
                               .chain = 17},
                      Spelling{.name = "AChainOf32Links", .directory = "{top}/198APPLE", .made = "{top}/198APPLE",
                               .chain = 32},
                      Spelling{.name = "AChainOf33Links", .directory = "{top}/198APPLE", .made = "{top}/198APPLE",
                               .throughLink = true, .chain = 33},
                      // A loop through a link named like the photo's file.
                      Spelling{.name = "ALoopOfLinks", .directory = "{top}/198APPLE", .link = "LINK_1.JPG",
                               .linkAt = "{top}/198APPLE/{name}", .made = "{top}/198APPLE", .throughLink = true,
                               .chain = 1, .chainEnd = "{name}"},
                      // Before any link, a way the device will not answer about cannot be followed
                      // either: it may be a link, to a file of any name.
                      Spelling{.name = "ALinkTheDeviceWillNotDescribe", .directory = "{top}/199APPLE", .link = "{sub}",
                               .refused = "/{top}/199APPLE", .unanswered = true},
                      Spelling{.name = "AFolderTheDeviceWillNotList", .directory = "{top}/196APPLE/199APPLE",
                               .link = "../{sub}", .linkAt = "{top}/196APPLE/199APPLE", .made = "{top}/196APPLE",
                               .refused = "/{top}/196APPLE", .unanswered = true},
                      // A file link the device will not describe, named otherwise than the file it
                      // leads to.
                      Spelling{.name = "AFileLinkTheDeviceWillNotDescribe", .directory = "{top}/198APPLE",
                               .made = "{top}/198APPLE", .refused = "/{top}/198APPLE/LINK_1.JPG", .unanswered = true,
                               .chain = 1}),
    [](const ::testing::TestParamInfo<Spelling> &info) { return std::string(info.param.name); });

// A trashed photo whose thumbnail folder is a link (to another photo's) shows no thumbnail
// rather than the other photo's.
TEST_F(PhotoCleanAllowList, AThumbnailIsNeverReadThroughALink)
{
    const QString photo = manifest->trashedPhotos.first();
    const QString other = without(roll(), manifest->editedPhotos).first();
    ASSERT_TRUE(QFileInfo(QDir(media()).filePath(thumbnails(other))).isDir());
    link(thumbnails(photo), QStringLiteral("/private/var/mobile/Media/") + thumbnails(other));
    scan();
    EXPECT_EQ(trashedPhoto(photo)->thumbPath(), QString());
}

TEST_F(PhotoCleanAllowList, TheLastPictureOfAPhotoIsNeverDeleted)
{
    // Keep-original for every edited photo (as "select filtered photos" asks), with the original
    // of one missing on the device and that of another empty.
    const QString missing = manifest->editedPhotos.first();
    const QString empty = manifest->editedPhotos.last();
    QFile::remove(QDir(media()).filePath(missing));
    put(empty, QByteArray());
    const QStringList before = roll();
    const auto filesBefore = deviceFiles();
    scan();
    for (const auto &p : edited->photoItems()) {
        p->setOriCheckState(0);
        p->setEditCheckState(1);
    }

    const GRVCleanResultPtr result = clean();
    for (const QString &photo : {missing, empty}) {
        SCOPED_TRACE(photo.toStdString());
        const GRVCleanItemResult &item = itemFor(result, editedPhoto(photo));
        EXPECT_EQ(item.outcome, Outcome::Refused);
        EXPECT_TRUE(item.reason.contains(photo)) << item.reason.toStdString();
        const QString rendering = adjustments(photo) + QStringLiteral("/FullSizeRender.jpg");
        EXPECT_EQ(deviceFiles().value(rendering), filesBefore.value(rendering));
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT WHERE ZASSETATTRIBUTES = %1")
                             .arg(editedPhoto(photo)->zpk())),
                  1);
    }
    EXPECT_EQ(result->count(Outcome::Cleaned), int(manifest->editedPhotos.size() + manifest->lesserEditedPhotos.size()) - 2
                                                   + int(manifest->trashedPhotos.size()));
    expectLibrary(before, {missing, empty});
}

class PhotoCleanRefusedDelete : public PhotoCleanAllowList, public ::testing::WithParamInterface<bool> {};

TEST_P(PhotoCleanRefusedDelete, WhatTheDeviceKeptIsReportedAndNotCounted)
{
    const bool trashed = GetParam();   // the file of a trashed photo, else a file in an adjustment folder
    const QString photo = trashed ? manifest->trashedPhotos.first() : manifest->editedPhotos.first();
    const QString refused = trashed ? photo : adjustments(photo) + QStringLiteral("/Adjustments.plist");
    const QStringList before = roll();
    const auto filesBefore = deviceFiles();
    scan();
    const GRVPhotoEntityPtr record = trashed ? trashedPhoto(photo) : editedPhoto(photo);
    dev->controls().refuseRemoval(refused);

    const GRVCleanResultPtr result = clean();
    const GRVCleanItemResult &item = itemFor(result, record);
    EXPECT_EQ(item.outcome, Outcome::Failed);
    const QString keptPath = trashed ? photo : adjustments(photo).section(u'/', 0, -2);
    EXPECT_TRUE(item.reason.startsWith(QStringLiteral("the device kept %1 (").arg(keptPath))) << item.reason.toStdString();
    EXPECT_EQ(deviceFiles().value(refused), filesBefore.value(refused));
    // Only what went counts: the trashed photo's thumbnail; for the edited photo its original,
    // less the rendering put in its place, plus the rendering that went from the folder.
    QString thumb = record->thumbPath();
    if (thumb.startsWith(u'/'))
        thumb.remove(0, 1);
    EXPECT_EQ(item.bytesFreed, trashed ? filesBefore.value(thumb).size() : filesBefore.value(photo).size());
    qint64 total = 0;
    for (const auto &i : result->items)
        total += i.bytesFreed;
    EXPECT_EQ(result->bytesFreed, total);
    dev->controls().clearFaults();
    expectLibrary(before);
}

INSTANTIATE_TEST_SUITE_P(Files, PhotoCleanRefusedDelete, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "TrashedPhotoFile" : "FileInAnAdjustmentFolder");
                         });

TEST_F(PhotoCleanAllowList, AnEditedPhotoNamedDotDotJpgIsPassedOver)
{
    // "..JPG" has no name before its extension: its adjustment folder would be its photo folder.
    const QString photo = manifest->editedPhotos.first();
    rename(photo, photo.section(u'/', 0, -2), "..JPG");
    put("Adjustments/FullSizeRender.jpg", deviceFiles().value(photo));
    scan();
    EXPECT_EQ(edited->photoItems().size(), size_t(manifest->editedPhotos.size() + manifest->lesserEditedPhotos.size() - 1));
    for (const auto &p : edited->photoItems())
        EXPECT_FALSE(p->originalFilePath().endsWith("/..JPG"));
}
