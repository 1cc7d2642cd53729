#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

namespace photolibgen {

// A picture like a phone camera's, drawn here: a sky and a ground in two gradients, a sun,
// hills and a few shapes, all following from seed, light grain, and the moment it was taken
// stamped in the corner in seven-segment digits (no font is needed, so it draws without a
// GUI application).
QImage phonePicture(int width, int height, quint32 seed, const QDateTime &taken);

// The original (JPEG, the picture as drawn) and its thumbnail (JPEG, scaled to fit
// thumbnailSide x thumbnailSide).
struct PhonePictureFiles
{
    QByteArray original;
    QByteArray thumbnail;
};

inline constexpr int kPhoneThumbnailSide = 320;

// The files of a picture: drawn and encoded, or read back from cacheFolder when an earlier run
// kept them there (the name says everything that decides them). A new drawing is kept there
// for the next run; an empty cacheFolder keeps nothing. None when the picture cannot be made.
std::optional<PhonePictureFiles> phonePictureFiles(int width, int height, quint32 seed, const QDateTime &taken,
                                                   const QString &cacheFolder);

} // namespace photolibgen
