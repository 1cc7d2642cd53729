#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

// The one place pictures from a device or an import are decoded. Only photo formats are
// decoded (JPEG, PNG, GIF, BMP, and TIFF and HEIF where Qt has a plug-in for them), recognised by
// their first bytes: never a vector or document format, whatever a file's name or Qt's own
// content guess says. The size a picture declares is checked against a pixel limit and a
// memory limit before anything is decoded, Qt's allocation limit is set, JPEGs decode scaled where a smaller
// picture is wanted, and the decodes running at once share one memory budget: a decode waits
// until the memory it needs is free.
class PictureDecoder
{
public:
    enum class Format { Jpeg, Png, Gif, Tiff, Bmp, Heif };

    // Most one decode may use; a picture that would need more is not decoded.
    static constexpr qint64 kDefaultMaxBytes = 256LL * 1024 * 1024;
    // Most all decodes running at once may use.
    static constexpr qint64 kDefaultBudgetBytes = 512LL * 1024 * 1024;
    // Most pixels a picture may declare, whatever the output size. Device cameras make at most
    // about 63 megapixels (a panorama of some 16,000 x 4,000; stills reach 48); four times that
    // leaves room for any picture a device or a camera makes, while a picture declaring more
    // is crafted or broken, and even decoded at an eighth of its size it would hold a worker
    // for seconds (60,000 x 60,000: about 3 s).
    static constexpr qint64 kMaxPixels = 250LL * 1000 * 1000;

    struct Request
    {
        // The decoded picture only needs to cover this many pixels on its shorter side (it may
        // come out smaller than the original, never below this); 0: full size.
        int coverSide = 0;
        qint64 maxBytes = kDefaultMaxBytes;
        // Apply the EXIF orientation.
        bool autoTransform = true;
    };

    // Whether this installation decodes the format: TIFF and HEIF need Qt plug-ins.
    static bool reads(Format format);
    // The format the data holds, by its first bytes; nothing for anything else (or for a
    // format without its plug-in).
    static std::optional<Format> formatOf(const QByteArray &data);
    // The size the picture declares (before any EXIF turn); invalid when it is no photo format.
    static QSize declaredSize(const QByteArray &data);
    // Memory a decode of the data for the request needs, by what the picture declares;
    // nothing when it is no photo format or declares no size.
    static std::optional<qint64> decodeCost(const QByteArray &data, const Request &request);
    // The picture, or a null image when it is no photo format, is damaged, declares more than
    // kMaxPixels, or would need more than request.maxBytes. May wait for memory other decodes hold: call it off the GUI thread.
    static QImage decode(const QByteArray &data, const Request &request);
    // At full size, within kDefaultMaxBytes.
    static QImage decode(const QByteArray &data);
    // The picture without see-through pixels, for what cannot hold them (a JPEG, an opaque
    // tile): what shows through is white. Always Format_RGB32; null for a null picture.
    static QImage onWhite(const QImage &picture);

    // The memory budget of the decodes running at once (tests lower it).
    static void setBudgetBytes(qint64 bytes);
    static qint64 budgetBytes();
};
