#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reads the trailer of a photo-sync thumbnail file (picture bytes, 16-bit thumbnails, then a
// trailer of big-endian 32-bit words ending in 2 and "imth"), as the device checks it.
struct AtcThumbnailFile {
    struct Entry {
        quint32 kind = 0;
        quint32 offset = 0;
        quint32 length = 0;
    };
    quint32 formKind = 0;          // 4035 standard, 4036 small-device form
    quint32 pictureSize = 0;
    QList<Entry> thumbnails;       // in file order
    quint32 trailerOffset = 0;
    quint32 declaredLength = 0;
    QString uuid;                  // upper case 8-4-4-4-12
    QByteArray picture;            // the first pictureSize bytes

    // Nothing, with the reason, when the bytes are not a well-formed thumbnail file.
    static std::optional<AtcThumbnailFile> parse(const QByteArray &file, QString *error = nullptr);
};
