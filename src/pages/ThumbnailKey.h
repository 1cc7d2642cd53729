#pragma once

#include <QHashFunctions>
#include <QString>

// What names one thumbnail: the picture's path and, for a device picture, what tells it from
// other pictures of that path (the photo sync gives a deleted photo's name to the next picture
// it stores): the record's key, its UUID and its date. A value, never a joined text, so a path
// may hold any character.
struct ThumbnailKey
{
    QString path;
    bool hostFile = false;   // a file on this computer (the import page), not a device picture
    int record = 0;
    QString uuid;
    qint64 date = 0;

    friend bool operator==(const ThumbnailKey &, const ThumbnailKey &) = default;
};

inline size_t qHash(const ThumbnailKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.path, int(key.hostFile), key.record, key.uuid, key.date);
}
