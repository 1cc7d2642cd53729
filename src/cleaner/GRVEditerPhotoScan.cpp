/*
 * Finds edited photos in a fresh copy of the device's photo database and pairs each original with
 * its edited rendering on the device, so that one of the two can be cleaned. The scan first
 * collects the keys of adjusted assets, then walks the asset table and turns each matching row
 * into a record that carries paths, sizes and initial check states. The database must be open
 * before either query runs and is closed before completion is posted. Cleaning uses none of the
 * scan's state directly: it takes a request and hands it to a separate clean object.
 */
#include "GRVEditerPhotoScan.h"

#include "CleanerLog.h"
#include "GRVJunkPaths.h"
#include "GRVScanType.h"
#include "MyHelper.h"
#include "PictureDecoder.h"
#include "StringTable.h"

#include <QSet>

namespace {

const QString kSubstandard = QStringLiteral("SubstandardFullSizeRender.jpg");
const QString kMedium = QStringLiteral(".medium.JPG");

} // namespace

GRVEditerPhotoScan::GRVEditerPhotoScan(GRVJunkDevice device, int scanType, GRVScanControlPtr control,
                                       NotificationCenter *center)
    : GRVAbstractScanClean(std::move(device), std::move(control), center)
    , scanType_(scanType)
{
}

bool GRVEditerPhotoScan::isLesserRendering(const QString &path)
{
    // The slash makes the first test match a whole file name, so "FullSizeRender.jpg" is not
    // lesser, while the second is a plain suffix test that "IMG_0001.medium.JPG" passes. Both are
    // case-sensitive.
    return path.endsWith(u'/' + kSubstandard) || path.endsWith(kMedium);
}

QSize GRVEditerPhotoScan::orientedSize(const QSize &decoded, int orientation)
{
    // Orientations 5 to 8 include a quarter turn, so width and height swap: 4032x3024 with
    // orientation 6 becomes 3024x4032. Other values, including 0, leave the size as decoded.
    return orientation >= 5 && orientation <= 8 ? decoded.transposed() : decoded;
}

QList<int> GRVEditerPhotoScan::queryEditerPhoto()
{
    const bool eight = device().majorVersion() >= 8;
    SqliteStatement *s = database().prepare(eight ? QStringLiteral("select *from ZUNMANAGEDADJUSTMENT")
                                                  : QStringLiteral("select *from ZADJUSTMENT"));
    QList<int> keys;
    if (!s)
        return keys;
    // An asset can have several adjustment rows; each key is kept once, in first-seen order,
    // because the number of keys is the divisor of the progress rate. Rows 7, 7, 9 give 7, 9.
    QSet<int> seen;
    // This column must pair with the one the scan reads from its own query: ZASSETATTRIBUTES with
    // the attributes' Z_PK from version 8 on, ZASSET with ZASSET before it.
    const QString column = eight ? QStringLiteral("ZASSETATTRIBUTES") : QStringLiteral("ZASSET");
    while (s->step()) {
        const int key = s->int32(column);
        if (!seen.contains(key)) {
            seen.insert(key);
            keys << key;
        }
    }
    s->reset();
    return keys;
}

// The path list is ignored: the photo database alone decides what is examined.
void GRVEditerPhotoScan::startScanWithPathArray(const QStringList &)
{
    postStartScan(scanType_);
    if (!openFreshCopy()) {
        postCompleteScan(scanType_);
        return;
    }
    const bool eight = device().majorVersion() >= 8;
    const QList<int> keyList = queryEditerPhoto();
    const QSet<int> keys(keyList.begin(), keyList.end());
    if (!keyList.isEmpty()) {
        // The left join keeps assets without an attributes row, with nulls in the b columns. In
        // SQL a null fails "!=" too, so a row with a null ZSAVEDASSETTYPE or ZTRASHEDSTATE is
        // dropped by these conditions.
        SqliteStatement *s = database().prepare(
            eight ? QStringLiteral(
                        "select b.Z_PK,b.ZASSET,ZAVALANCHEUUID,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,"
                        "ZMODIFICATIONDATE,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,ZORIENTATION,"
                        "ZORIGINALORIENTATION,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,"
                        "b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON "
                        "a.ZADDITIONALATTRIBUTES=b.Z_PK where ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL AND "
                        "ZTRASHEDSTATE != 1 AND ZSAVEDASSETTYPE!=256")
                  : QStringLiteral(
                        "select b.Z_PK,b.ZASSET,ZKIND,ZDATECREATED,ZMODIFICATIONDATE,ZFILENAME,ZUUID,ZDIRECTORY,"
                        "ZSAVEDASSETTYPE,ZORIENTATION,ZORIGINALORIENTATION,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,"
                        "b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join "
                        "ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where ZDIRECTORY IS NOT NULL "
                        "AND ZFILENAME IS NOT NULL AND ZSAVEDASSETTYPE!=256"));
        if (!s) {
            setScanError(QStringLiteral("the photo database has no edited-photo tables: %1").arg(database().lastError()));
        } else {
            int matched = 0;
            while (s->step()) {
                // A stop only leaves the loop: records added so far stay, and the reset, close and
                // completion below still run.
                if (checkpoint())
                    break;
                const int key = s->int32(eight ? QStringLiteral("Z_PK") : QStringLiteral("ZASSET"));
                if (!keys.contains(key))
                    continue;
                ++matched;
                const GRVPhotoEntityPtr photo = recordFor(*s, eight);
                if (!photo)
                    continue;   // no rendering: the row still counts toward the rate
                // Taken before the record is added, so the first record gets mark 0.
                photo->setMark(int(photoItems().size()));
                const bool ori = photo->oriCheckState() == 1;
                const bool edit = photo->editCheckState() == 1;
                // Each record stands for two files. With an original of 3,000,000 bytes checked
                // and a rendering of 2,000,000 unchecked, this passes 2 files, 5,000,000 bytes, 1
                // checked and 3,000,000 checked bytes.
                addPhotoItem(photo, 2, photo->originalFileSize() + photo->editerFileSize(), (ori ? 1 : 0) + (edit ? 1 : 0),
                             (ori ? photo->originalFileSize() : 0) + (edit ? photo->editerFileSize() : 0));
                // Several asset rows may share a key, so the count is capped to keep the rate at
                // or below 1.0; the third match of four keys gives 0.75.
                postProgressScan(scanType_, double(std::min<qsizetype>(matched, keys.size())) / double(keys.size()));
            }
            // Ends a read that an early break left open, before the database is closed.
            s->reset();
        }
    }
    closeDataBase();
    postCompleteScan(scanType_);
}

GRVPhotoEntityPtr GRVEditerPhotoScan::recordFor(SqliteStatement &row, bool eight)
{
    auto photo = std::make_shared<GRVPhotoEntity>();
    // Null columns are skipped throughout, which leaves the record's own defaults in place.
    if (!row.isNull(QStringLiteral("Z_PK"))) {
        photo->setZpk(row.int32(QStringLiteral("Z_PK")));
        photo->setAddtionZPK(row.int32(QStringLiteral("Z_PK")));
    }
    if (!row.isNull(QStringLiteral("ZASSET")))
        photo->setAsset(row.int32(QStringLiteral("ZASSET")));
    if (!row.isNull(QStringLiteral("ZORIENTATION")))
        photo->setOrientationEdit(row.int32(QStringLiteral("ZORIENTATION")));
    // This orientation, not the edited one above, later decides whether the rendering's dimensions
    // are swapped.
    if (!row.isNull(QStringLiteral("ZORIGINALORIENTATION")))
        photo->setOrientation(row.int32(QStringLiteral("ZORIGINALORIENTATION")));
    if (!row.isNull(QStringLiteral("ZORIGINALHEIGHT")))
        photo->setOriginalFileHeight(row.int32(QStringLiteral("ZORIGINALHEIGHT")));
    if (!row.isNull(QStringLiteral("ZORIGINALWIDTH")))
        photo->setOriginalFileWidth(row.int32(QStringLiteral("ZORIGINALWIDTH")));
    const QString name = row.text(QStringLiteral("ZFILENAME"));
    const QString dir = row.text(QStringLiteral("ZDIRECTORY"));
    photo->setFileName(name);
    photo->setPhotoName(name);
    photo->setPhotoPath(dir);
    // Paths from database text lead to deletes later: a directory with ".." or a name with a
    // folder part never becomes a record.
    const std::optional<QString> original = GRVJunkPaths::photoPath(dir, name);
    if (!original) {
        qCWarning(lcCleaner) << "passing over an edited photo with an unsafe path:" << dir << name;
        return nullptr;
    }
    photo->setOriginalFilePath(*original);
    photo->setAllPath(*original);

    // Only a picture or video under "DCIM/" is offered for cleaning: a row naming the photo
    // database or a file elsewhere, or a name without a stem ("..JPG", whose adjustment folder
    // would be its photo folder), is passed over.
    const QStringList renderings = GRVJunkPaths::renderingPaths(*original, eight);
    if (renderings.isEmpty()) {
        qCWarning(lcCleaner) << "passing over an edited photo that is not a photo file:" << *original;
        return nullptr;
    }
    // Each question is a round trip to the device: the full rendering's information serves both
    // to choose the rendering and to size it, and the read needs no second look.
    GRVJunkDeviceFiles &files = *device().files;
    // The list is known not to be empty here. The first candidate is preferred, and the last is
    // asked about only when the device gives no information on the first.
    QString rendering = renderings.first();
    std::optional<GRVJunkFileInfo> info = files.fileInfo(rendering);
    if (!info) {
        rendering = renderings.last();
        info = files.fileInfo(rendering);
    }
    photo->setEditerFilePath(rendering);
    if (!row.isNull(QStringLiteral("ZORIGINALFILESIZE")))
        photo->setOriginalFileSize(row.int64(QStringLiteral("ZORIGINALFILESIZE")));
    // Without a rendering there is no pair to choose from, so the caller adds no item.
    if (!info || !info->isFile())
        return nullptr;

    QSize size;
    std::optional<QByteArray> bytes;
    // A rendering above the whole-read limit is not fetched; it still becomes a record, just
    // without edited dimensions.
    if (info->size <= GRVJunkDeviceFiles::kMaxWholeRead)
        bytes = files.read(rendering, 0, info->size);
    // A short read is discarded, leaving the size invalid so that no dimensions are set from
    // partial data.
    if (bytes && bytes->size() == info->size)
        size = PictureDecoder::declaredSize(*bytes);
    if (size.isValid()) {
        const QSize stored = orientedSize(size, photo->orientation());
        photo->setEditerFileWidth(stored.width());
        photo->setEditerFileHeight(stored.height());
    }
    photo->setEditerFileSize(info->size);
    const bool lesser = isLesserRendering(rendering);
    // The original starts checked only beside a full rendering; beside a lesser one neither file
    // is checked, and the record adds nothing to the checked totals.
    photo->setOriCheckState(lesser ? 0 : 1);
    photo->setEditCheckState(0);
    // The texts are built from the record's sizes, so both sizes must be set before this point.
    photo->setOriSizeStr(MyHelper::getFileSizeString(photo->originalFileSize(), 1));
    photo->setEditedSizeStr(MyHelper::getFileSizeString(photo->editerFileSize(), 1));
    photo->setOriPromptStr(StringTable::localizedString(QStringLiteral("Clean_View_Txt10")));
    photo->setEditedPromptStr(StringTable::localizedString(QStringLiteral("Clean_View_Txt11")));
    return photo;
}

GRVCleanResultPtr GRVEditerPhotoScan::cleanPhoto(const GRVPhotoCleanRequest &request)
{
    // The clean's stop is its own: a stop or pause the scan's answers left never reaches it.
    GRVPhotoClean clean(device(), request.control, notificationCenter(), cleanOptions_);
    return clean.run(request);
}

GRVCleanResultPtr GRVEditerPhotoScan::cleanPhoto(const GRVPhotoList &trashed, const GRVPhotoList &edited,
                                                 bool cleanFilter, bool cleanPhotoTrash,
                                                 const GRVPhotoList &confirmedWholeRemovals)
{
    // No control is set here; a caller that wants to pass its own fills in a request and uses the
    // other overload.
    GRVPhotoCleanRequest request;
    request.trashed = trashed;
    request.edited = edited;
    request.cleanEdited = cleanFilter;
    request.cleanTrash = cleanPhotoTrash;
    request.confirmedWholeRemovals = confirmedWholeRemovals;
    return cleanPhoto(request);
}
