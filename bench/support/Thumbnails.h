/*
 * Saves one small picture in the media folder, then has writeThumbnails hard-link it into the
 * folder that thumbnailFolder names for each record, so a large library costs directory entries
 * instead of image data.
 */
#pragma once
// Thumbnails for a generated library without pictures: one rendition per asset, hard links of a
// single picture, where a device keeps them.
#include "GRVPhotoEntity.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cerrno>
#include <unistd.h>

namespace bench {

inline const QString kRendition = QStringLiteral("5005.JPG");

inline QString thumbnailFolder(const GRVPhotoEntity &record, bool stem)
{
    QString name = record.photoName();
    // Only the last ending is replaced: IMG_0001.MOV gives IMG_0001.JPG, and a name without a dot
    // simply gains .JPG.
    if (stem) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        name = (dot < 0 ? name : name.left(dot)) + QStringLiteral(".JPG");
    }
    return QStringLiteral("PhotoData/Thumbnails/V2/") + record.photoPath() + QLatin1Char('/') + name;
}

inline bool writeThumbnails(const QString &media, const GRVPhotoList &records)
{
    QImage picture(256, 256, QImage::Format_RGB32);
    picture.fill(QColor(90, 140, 200));
    const QString source = media + QStringLiteral("/rendition-source.jpg");
    if (!QFileInfo::exists(source) && !picture.save(source, "JPG", 85))
        return false;
    for (const auto &r : records)
        for (const bool stem : {false, true}) {
            // A record of kind 1 gets two folders, one under its full name and one under the stem
            // name; other kinds get only the first.
            if (stem && r->photoKind() != 1)
                continue;
            const QString folder = media + QLatin1Char('/') + thumbnailFolder(*r, stem);
            QDir().mkpath(folder);
            const QByteArray target = (folder + QLatin1Char('/') + kRendition).toUtf8();
            // A link that already exists counts as done, so a second run over the same media
            // folder succeeds.
            if (::link(source.toUtf8().constData(), target.constData()) != 0 && errno != EEXIST)
                return false;
        }
    return true;
}

} // namespace bench
