/*
 * Lists the recently deleted photos from a copy of the device's photo database and reports
 * progress while doing so. A scan posts its start, opens the copy, checks that the schema has the
 * trash column, counts the matching rows and then turns each acceptable row into a checked photo
 * entity. The count comes before the row walk because it decides whether the walk runs at all and
 * is the divisor for its progress. The end is posted whether or not the copy opened.
 */
#include "GRVPhotoTrashScan.h"

#include "CleanerLog.h"
#include "GRVJunkPaths.h"
#include "GRVScanType.h"

// The base takes the device by move, so the version is read through this->device(): the plain name
// would mean the moved-from parameter.
GRVPhotoTrashScan::GRVPhotoTrashScan(GRVJunkDevice device, GRVScanControlPtr control, NotificationCenter *center)
    : GRVAbstractScanClean(std::move(device), std::move(control), center)
    , iOSVersion_(this->device().majorVersion())
{
}

void GRVPhotoTrashScan::startScanWithPathArray(const QStringList &)
{
    postStartScan(GRVScanTypePhotoTrash);
    if (openFreshCopy()) {
        qCInfo(lcCleaner) << "scan photoTrash start";
        if (!checkSupportTrashedPhoto()) {
            qCInfo(lcCleaner) << "photoTrash is not supported";
        } else {
            setTrashCount();
            if (totalCount_ > 0)
                assignmentConfusedPhotoData(QStringLiteral(
                    "SELECT A.Z_PK AS ASSETkEY,B.Z_PK AS ADDKEY,ZKIND,ZDATECREATED,ZORIGINALFILESIZE,ZORIGINALORIENTATION,"
                    "ZORIGINALFILENAME,ZFILENAME,ZDIRECTORY,ZORIGINALPATH,ZORIGINALHEIGHT,ZORIGINALWIDTH FROM  ZGENERICASSET "
                    "AS A, ZADDITIONALASSETATTRIBUTES AS B where A.ZADDITIONALATTRIBUTES=B.Z_PK AND A.ZTRASHEDSTATE=1 AND "
                    "ZSAVEDASSETTYPE!=256"));
        }
        qCInfo(lcCleaner) << "scan photoTrash end";
        closeDataBase();
    }
    // Also without a copy: the page must learn that this category ended (with the error flag).
    postCompleteScan(GRVScanTypePhotoTrash);
}

bool GRVPhotoTrashScan::checkSupportTrashedPhoto()
{
    // The table's own CREATE text is searched for the column, since a query naming a column the
    // table lacks would not prepare.
    SqliteStatement *s = database().prepare(QStringLiteral(
        "select name from sqlite_master where name = 'ZGENERICASSET' and sql like '%ZTRASHEDSTATE%'"));
    if (!s)
        return false;
    const bool found = s->step() && !s->isNull(QStringLiteral("name"));
    s->reset();
    return found;
}

void GRVPhotoTrashScan::setTrashCount()
{
    // The join and filter match those of the row query, so an asset without an attributes row is
    // left out of both. If the statement cannot be prepared, the total keeps its former value, 0
    // at first.
    SqliteStatement *s = database().prepare(QStringLiteral(
        "SELECT Count(A.Z_PK) AS N FROM  ZGENERICASSET AS A, ZADDITIONALASSETATTRIBUTES AS B where "
        "A.ZADDITIONALATTRIBUTES=B.Z_PK AND A.ZTRASHEDSTATE=1 AND ZSAVEDASSETTYPE!=256"));
    if (!s)
        return;
    if (s->step())
        totalCount_ = s->int32(QStringLiteral("N"));
    s->reset();
}

void GRVPhotoTrashScan::assignmentConfusedPhotoData(const QString &query)
{
    SqliteStatement *s = database().prepare(query);
    if (!s)
        return;
    while (s->step()) {
        // Counted before the path check, so passed-over rows still move progress on: with four
        // rows and the second passed over, 1/4, 3/4 and 4/4 are posted.
        curIndex_ += 1;
        // Leaves by break, not return, so that the statement is still reset; photos already added
        // stay in the result.
        if (checkpoint())
            break;
        // Only what the clean can remove is offered: a photo file in a photo folder, by a path
        // the database text cannot steer elsewhere (never the database, never another program's file).
        const std::optional<QString> path =
            GRVJunkPaths::photoPath(s->text(QStringLiteral("ZDIRECTORY")), s->text(QStringLiteral("ZFILENAME")));
        if (!path || !GRVJunkPaths::isOriginalPhotoPath(*path)) {
            qCInfo(lcCleaner).noquote() << "recently deleted: passing over a row that names"
                                        << s->text(QStringLiteral("ZDIRECTORY")) + u'/' + s->text(QStringLiteral("ZFILENAME"));
            continue;
        }
        auto photo = std::make_shared<GRVPhotoEntity>();
        photo->setCheckState(1);
        // A NULL kind or date leaves the entity's own default in place.
        if (!s->isNull(QStringLiteral("ZKIND")))
            photo->setPhotoKind(s->int32(QStringLiteral("ZKIND")));
        if (!s->isNull(QStringLiteral("ZDATECREATED")))
            photo->setPhotoDateData(s->int64(QStringLiteral("ZDATECREATED")));
        const int asset = s->int32(QStringLiteral("ASSETkEY"));
        photo->setPhotoZpk(asset);
        photo->setAsset(asset);
        photo->setAddtionZPK(s->int32(QStringLiteral("ADDKEY")));
        const QString dir = s->text(QStringLiteral("ZDIRECTORY"));
        const QString name = s->text(QStringLiteral("ZFILENAME"));
        photo->setPhotoPath(dir);
        photo->setPhotoName(name);
        photo->setFileName(name);
        const qint64 size = s->int64(QStringLiteral("ZORIGINALFILESIZE"));
        photo->setPhotoSize(size);
        photo->setOriginalFileSize(size);
        photo->setPhotoWidth(s->int32(QStringLiteral("ZORIGINALWIDTH")));
        photo->setOriginalFileWidth(s->int32(QStringLiteral("ZORIGINALWIDTH")));
        photo->setPhotoHeight(s->int32(QStringLiteral("ZORIGINALHEIGHT")));
        photo->setOriginalFileHeight(s->int32(QStringLiteral("ZORIGINALHEIGHT")));
        photo->setOrientation(s->int32(QStringLiteral("ZORIGINALORIENTATION")));
        photo->setAllPath(dir + u'/' + name);
        // For kind 1, folder DCIM/100APPLE and stem IMG_0001 give
        // /PhotoData/Metadata/DCIM/100APPLE/IMG_0001.THM.
        if (photo->photoKind() == 1)
            photo->setVideoPath(QStringLiteral("/PhotoData/Metadata/%1/%2.THM").arg(dir, GRVJunkPaths::stem(name)));
        const QString thumb = firstThumbnail(dir, name);
        if (!thumb.isEmpty())
            photo->setThumbPath(thumb);
        addPhotoItem(photo, 1, size, 1, size);
        // The total comes from a separate query, so the index is capped to keep the fraction at or
        // below 1.
        curIndex_ = std::min(curIndex_, totalCount_);
        postProgressScan(GRVScanTypePhotoTrash, totalCount_ > 0 ? double(curIndex_) / totalCount_ : 1.0);
    }
    s->reset();
}
