/*
 * Turns a finished manifest into one JSON object, so that a program other than the generator can
 * compare a library with it. toJson() copies plain numbers and flags directly and passes each list
 * through a helper: strings() for path lists, albumArray() for album lists, which in turn calls
 * album() for each entry. The order of list entries survives, since JSON arrays are ordered. An
 * empty list still gets its key, with an empty array as the value.
 */
#include "PhotoLibraryManifest.h"

#include <QJsonArray>

namespace photolibgen {
namespace {
QJsonArray strings(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// photoCount is copied from the album and not worked out from paths, so a reader can check the two
// separately.
QJsonObject album(const ExpectedAlbum &a)
{
    return QJsonObject{{QStringLiteral("key"), a.key},
                       {QStringLiteral("kind"), a.kind},
                       {QStringLiteral("type"), a.type},
                       {QStringLiteral("subType"), a.subType},
                       {QStringLiteral("title"), a.title},
                       {QStringLiteral("photoCount"), a.photoCount},
                       {QStringLiteral("paths"), strings(a.paths)}};
}

QJsonArray albumArray(const QList<ExpectedAlbum> &list)
{
    QJsonArray out;
    for (const auto &a : list)
        out.append(album(a));
    return out;
}
} // namespace

// QJsonObject keeps its keys sorted, so the order of the entries below does not show in the
// output. The seed is widened to qint64 because QJsonValue has no unsigned constructor; a cast to
// int would turn 4294967295 into -1.
QJsonObject PhotoLibraryManifest::toJson() const
{
    QJsonArray burstArray;
    for (const auto &b : bursts)
        burstArray.append(QJsonObject{{QStringLiteral("key"), b.key},
                                      {QStringLiteral("burstId"), b.burstId},
                                      {QStringLiteral("paths"), strings(b.paths)}});
    return QJsonObject{
        {QStringLiteral("iosVersion"), iosVersion},
        {QStringLiteral("branch"), branch},
        {QStringLiteral("assets"), assets},
        {QStringLiteral("seed"), qint64(seed)},
        {QStringLiteral("cloudMaster"), cloudMaster},
        {QStringLiteral("walCompanions"), walCompanions},
        {QStringLiteral("filesWritten"), filesWritten},
        {QStringLiteral("videosArePlaceholders"), videosArePlaceholders},
        {QStringLiteral("albums"), albumArray(albums)},
        {QStringLiteral("myAlbums"), albumArray(myAlbums)},
        {QStringLiteral("shareAlbums"), albumArray(shareAlbums)},
        {QStringLiteral("bursts"), burstArray},
        {QStringLiteral("cameraRoll"), strings(cameraRoll)},
        {QStringLiteral("photoStream"), strings(photoStream)},
        {QStringLiteral("photoLibrary"), strings(photoLibrary)},
        {QStringLiteral("photoVideo"), strings(photoVideo)},
        {QStringLiteral("timeLapse"), strings(timeLapse)},
        {QStringLiteral("slowMotion"), strings(slowMotion)},
        {QStringLiteral("panoramas"), strings(panoramas)},
        {QStringLiteral("livePhotos"), strings(livePhotos)},
        {QStringLiteral("damaged"), strings(damaged)},
        {QStringLiteral("editedPhotos"), strings(editedPhotos)},
        {QStringLiteral("lesserEditedPhotos"), strings(lesserEditedPhotos)},
        {QStringLiteral("trashedPhotos"), strings(trashedPhotos)},
        {QStringLiteral("cacheFiles"), strings(cacheFiles)},
        {QStringLiteral("files"), strings(files)},
        {QStringLiteral("notes"), strings(notes)},
    };
}

} // namespace photolibgen
