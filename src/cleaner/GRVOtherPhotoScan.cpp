/*
 * Lists two groups of rows from the device's photo database: saved pictures whose file head names
 * no Apple device, and screenshots. The scan first counts both groups to get the progress total,
 * then walks them one after the other with the same conditions, so counting and listing must keep
 * sharing them. Saved rows also have to pass a look at the file on the device, while screenshots
 * are taken on the database's word alone. Both walks share curIndex_ and totalCount_, so progress
 * runs on from the first group into the second.
 */
#include "GRVOtherPhotoScan.h"

#include "CleanerLog.h"
#include "GRVJunkPaths.h"
#include "GRVScanType.h"

namespace {

// Both tables have a Z_PK, hence the aliases; list() reads the columns back by these names.
const QString kColumns = QStringLiteral(
    "A.Z_PK AS ASSETkEY,B.Z_PK AS ADDKEY,ZORIGINALFILESIZE,ZORIGINALORIENTATION,ZORIGINALFILENAME,ZFILENAME,ZDIRECTORY,"
    "ZORIGINALPATH,ZORIGINALHEIGHT,ZORIGINALWIDTH");
// Ends in "AND ", so a condition must follow: an empty one would leave broken SQL.
const QString kFrom = QStringLiteral(
    " FROM ZGENERICASSET AS A, ZADDITIONALASSETATTRIBUTES AS B where A.ZADDITIONALATTRIBUTES=B.Z_PK AND ");

// The conditions of the two listings by major version; none where a version has no listing.
QString savedCondition(int v)
{
    if (v >= 9)
        return QStringLiteral("ZSAVEDASSETTYPE =3 AND ZKIND=0 AND A.ZKINDSUBTYPE!=10 AND A.ZTRASHEDSTATE!=1 AND ZSAVEDASSETTYPE!=256");
    if (v == 8)
        return QStringLiteral("ZSAVEDASSETTYPE =3 AND A.ZUNIFORMTYPEIDENTIFIER!='public.png' AND B.ZEMBEDDEDTHUMBNAILOFFSET "
                              "NOT NULL AND ZKIND=0 AND A.ZTRASHEDSTATE!=1 AND ZSAVEDASSETTYPE!=256");
    // Reached by 6 and 7 only, as 8 and up have returned above; this form does not test
    // ZTRASHEDSTATE.
    if (v >= 6)
        return QStringLiteral("ZSAVEDASSETTYPE =3 AND A.ZUNIFORMTYPEIDENTIFIER!='public.png' AND B.ZEMBEDDEDTHUMBNAILOFFSET "
                              "NOT NULL AND ZKIND=0 AND ZSAVEDASSETTYPE!=256");
    return {};
}

QString screenshotCondition(int v)
{
    if (v >= 9)
        return QStringLiteral("A.ZKINDSUBTYPE=10 AND A.ZTRASHEDSTATE!=1 AND ZSAVEDASSETTYPE!=256");
    if (v == 8)
        return QStringLiteral("A.ZUNIFORMTYPEIDENTIFIER='public.png' AND B.ZEMBEDDEDTHUMBNAILOFFSET IS NULL AND "
                              "A.ZTRASHEDSTATE!=1 AND ZSAVEDASSETTYPE!=256");
    // Takes every version below 8, so unlike the saved listing this one is never empty.
    return QStringLiteral("A.ZUNIFORMTYPEIDENTIFIER='public.png' AND B.ZEMBEDDEDTHUMBNAILOFFSET IS NULL AND "
                          "ZSAVEDASSETTYPE!=256");
}

} // namespace

// The version is read through this->device() because the parameter of the same name has already
// been moved into the base class.
GRVOtherPhotoScan::GRVOtherPhotoScan(GRVJunkDevice device, GRVScanControlPtr control, NotificationCenter *center)
    : GRVAbstractScanClean(std::move(device), std::move(control), center)
    , iOSVersion_(this->device().majorVersion())
{
}

void GRVOtherPhotoScan::startScanWithPathArray(const QStringList &)
{
    postStartScan(GRVScanTypeOtherPhoto);
    if (openFreshCopy()) {
        qCInfo(lcCleaner) << "scan otherphoto start";
        const QString saved = savedCondition(iOSVersion_);
        const QString shots = screenshotCondition(iOSVersion_);
        totalCount_ = (saved.isEmpty() ? 0 : count(saved)) + count(shots);
        if (totalCount_ > 0) {
            if (!saved.isEmpty())
                list(saved, true);
            list(shots, false);
        }
        qCInfo(lcCleaner) << "scan otherphoto end";
        closeDataBase();
    }
    // Posted outside the block, so a start is followed by a complete even when the database copy
    // could not be opened.
    postCompleteScan(GRVScanTypeOtherPhoto);
}

// Gives 0 when the statement cannot be prepared or yields no row, which adds nothing to the total.
int GRVOtherPhotoScan::count(const QString &condition)
{
    SqliteStatement *s = database().prepare(QStringLiteral("SELECT count(A.Z_PK) AS N") + kFrom + condition);
    if (!s)
        return 0;
    const int n = s->step() ? s->int32(QStringLiteral("N")) : 0;
    s->reset();
    return n;
}

void GRVOtherPhotoScan::list(const QString &condition, bool savedPhotos)
{
    SqliteStatement *s = database().prepare(QStringLiteral("SELECT ") + kColumns + kFrom + condition);
    if (!s)
        return;
    while (s->step()) {
        // Counted before the filter, so rows skipped below still move the progress on.
        curIndex_ += 1;
        if (checkpoint())
            break;
        const QString dir = s->text(QStringLiteral("ZDIRECTORY"));
        const QString name = s->text(QStringLiteral("ZFILENAME"));
        const std::optional<QString> path = GRVJunkPaths::photoPath(dir, name);
        // Only result 2 passes: a saved row with no usable path, a missing file (-1) or an Apple
        // name (1) is left out.
        if (savedPhotos && (!path || checkisApplePhoto(*path) != 2))
            continue;
        auto photo = std::make_shared<GRVPhotoEntity>();
        photo->setFileName(name);
        photo->setOriginalFileSize(s->int64(QStringLiteral("ZORIGINALFILESIZE")));
        photo->setOrientation(s->int32(QStringLiteral("ZORIGINALORIENTATION")));
        photo->setOriginalFileHeight(s->int32(QStringLiteral("ZORIGINALHEIGHT")));
        photo->setOriginalFileWidth(s->int32(QStringLiteral("ZORIGINALWIDTH")));
        photo->setAsset(s->int32(QStringLiteral("ASSETkEY")));
        photo->setAddtionZPK(s->int32(QStringLiteral("ADDKEY")));
        photo->setCheckState(0);
        const QString thumb = firstThumbnail(dir, name);
        if (!thumb.isEmpty())
            photo->setThumbPath(thumb);
        // A screenshot whose file is not found is still added, but without a full path.
        if (path && device().files->fileInfo(*path))
            photo->setAllPath(*path);
        addPhotoItem(photo, 1, photo->originalFileSize(), 0, 0);
        // The cap keeps the rate at 1.0 or below. Starting from 0 with 3 saved rows and 5
        // screenshots, the first screenshot posts 4/8 = 0.5.
        curIndex_ = std::min(curIndex_, totalCount_);
        postProgressScan(GRVScanTypeOtherPhoto, totalCount_ > 0 ? double(curIndex_) / totalCount_ : 1.0);
    }
    // The loop may break with rows unread, so the reset covers both ways out.
    s->reset();
}

// Returns -1 for no file, 1 when either place holds a name, else 2; the second read is made only
// if the first finds nothing.
int GRVOtherPhotoScan::checkisApplePhoto(const QString &devicePath)
{
    if (!device().files->fileInfo(devicePath))
        return -1;
    if (isContainsApple(readPhotoHead(devicePath, 144)) == 1)
        return 1;
    return isContainsApple(readPhotoHead(devicePath, 156)) == 1 ? 1 : 2;
}

QString GRVOtherPhotoScan::readPhotoHead(const QString &devicePath, qint64 offset)
{
    // Seek, then exactly 8 bytes: a short read never shifts the place that is looked at.
    const std::optional<QByteArray> bytes = device().files->read(devicePath, offset, 8);
    if (!bytes || bytes->size() != 8)
        return {};
    return QString::fromLatin1(*bytes);
}

// Empty text gives 2, so a head that could not be read counts as having no Apple name. Case is
// ignored: "iPhone 6" gives 1.
int GRVOtherPhotoScan::isContainsApple(const QString &text)
{
    if (text.isEmpty())
        return 2;
    const QString lower = text.toLower();
    for (const char *name : {"apple", "iphone", "ipad", "ipod"})
        if (lower.contains(QLatin1String(name)))
            return 1;
    return 2;
}
