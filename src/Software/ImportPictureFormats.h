#pragma once

#include "PictureDecoder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The pictures an import brings to a device, one row per format: the file name extensions the
// chooser offers for it, the format its first bytes show, and what the device is given. A
// device's photo library shows JPEG, PNG, GIF and HEIF as they are; TIFF and BMP it does not
// show, so they go converted: to JPEG, or to PNG when they have see-through pixels. The device
// names the file it keeps after what it was given. Only the formats the decoder reads are
// offered, because the sync carries thumbnails made from the picture: HEIF (and TIFF) only
// where Qt has a plug-in for them.
class ImportPictureFormats
{
public:
    using Format = PictureDecoder::Format;
    enum class Storage { AsItIs, Converted };

    struct Row
    {
        Format format;
        QStringList extensions;   // lower case
        Storage storage;
    };

    static const std::vector<Row> &table();
    // The rows of the formats this program can bring to a device, in table order.
    static std::vector<Row> offered();
    // Their extensions, lower case.
    static QStringList offeredExtensions();
    // Their names as users know them ("JPEG", "PNG"), in table order.
    static QStringList offeredNames();
    // Whether the path's extension (any case) is one of them.
    static bool hasOfferedExtension(const QString &path);

    // How many first bytes recognise() needs.
    static constexpr qint64 kHeadBytes = 32;
    // The offered format the bytes hold, by their first bytes, whatever a file's name says.
    static std::optional<Format> recognise(const QByteArray &head);
    // The same for a file, of which only the first bytes are read; nothing when it can't be read.
    static std::optional<Format> recogniseFile(const QString &path);

    struct Stored
    {
        QByteArray bytes;
        Format format;
    };
    // What the device is given for a picture file's content: the bytes as they are, or the
    // picture converted, upright and at its full size. Nothing, with the reason, for content
    // of no offered format and for a picture to convert that does not decode (damaged, or past
    // the decoder's limits).
    static std::optional<Stored> storedForm(const QByteArray &data, QString *error = nullptr);
};
