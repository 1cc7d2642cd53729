/*
 * Turns a picture file's bytes into the form a device is given, and answers which formats,
 * extensions and names an import offers. One constant table drives both jobs: the offered lists
 * are its rows filtered by what the decoder reads, and recognition accepts only a format that has
 * a row. storedForm() recognises the bytes, finds their row, then hands them on or decodes and
 * re-encodes them. hasOfferedExtension() looks at the name alone and recognise() at the content
 * alone, so the two can disagree about one file.
 */
#include "ImportPictureFormats.h"

#include "SoftwareLogging.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <algorithm>

namespace {

// Quality of a converted JPEG: close to the original, a fraction of a TIFF's or BMP's size.
constexpr int kJpegQuality = 92;

// Called on failure paths only, so after a success the caller's text is whatever it was before.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString nameOf(PictureDecoder::Format format)
{
    // With no default label, a compiler that warns about switches can point out a format added
    // without a name here.
    switch (format) {
    case PictureDecoder::Format::Jpeg: return QStringLiteral("JPEG");
    case PictureDecoder::Format::Png: return QStringLiteral("PNG");
    case PictureDecoder::Format::Gif: return QStringLiteral("GIF");
    case PictureDecoder::Format::Tiff: return QStringLiteral("TIFF");
    case PictureDecoder::Format::Bmp: return QStringLiteral("BMP");
    case PictureDecoder::Format::Heif: return QStringLiteral("HEIF");
    }
    return {};
}

// An alpha channel alone does not count: a picture whose alpha is 255 everywhere is opaque, while
// a single pixel at 254 makes the answer true.
bool hasSeeThroughPixels(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return false;
    // A decoded picture with alpha mostly comes in one of these two already: then no copy.
    const bool direct = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
    // Both direct formats keep alpha in the same byte of a 32-bit pixel, so premultiplied colours
    // do not matter here. Other layouts must be converted first, or the QRgb cast below would
    // misread them.
    const QImage argb = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        if (std::any_of(line, line + argb.width(), [](QRgb p) { return qAlpha(p) != 255; }))
            return true;
    }
    return false;
}

std::optional<QByteArray> encoded(const QImage &image, PictureDecoder::Format format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format == PictureDecoder::Format::Png ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    // PNG loses nothing, and Qt takes its quality value as a compression level, so the setting is
    // left alone there.
    if (format == PictureDecoder::Format::Jpeg)
        writer.setQuality(kJpegQuality);
    if (!writer.write(image)) {
        qCWarning(lcSoftware) << "converting a picture of" << image.size() << "failed:" << writer.errorString();
        return std::nullopt;
    }
    return bytes;
}

} // namespace

const std::vector<ImportPictureFormats::Row> &ImportPictureFormats::table()
{
    // Row order is the order in which extensions and names are offered. Extensions must be lower
    // case, because hasOfferedExtension() lowers the path's suffix before it compares.
    static const std::vector<Row> rows = {
        {Format::Jpeg, {QStringLiteral("jpg"), QStringLiteral("jpeg")}, Storage::AsItIs},
        {Format::Png, {QStringLiteral("png")}, Storage::AsItIs},
        {Format::Gif, {QStringLiteral("gif")}, Storage::AsItIs},
        {Format::Heif, {QStringLiteral("heic"), QStringLiteral("heif")}, Storage::AsItIs},
        {Format::Tiff, {QStringLiteral("tif"), QStringLiteral("tiff")}, Storage::Converted},
        {Format::Bmp, {QStringLiteral("bmp")}, Storage::Converted},
    };
    return rows;
}

std::vector<ImportPictureFormats::Row> ImportPictureFormats::offered()
{
    std::vector<Row> rows;
    for (const Row &row : table())
        if (PictureDecoder::reads(row.format))
            rows.push_back(row);
    return rows;
}

QStringList ImportPictureFormats::offeredExtensions()
{
    QStringList extensions;
    for (const Row &row : offered())
        extensions += row.extensions;
    return extensions;
}

QStringList ImportPictureFormats::offeredNames()
{
    QStringList names;
    for (const Row &row : offered())
        names << nameOf(row.format);
    return names;
}

bool ImportPictureFormats::hasOfferedExtension(const QString &path)
{
    // Built at the first call and kept for the life of the process. Only the part after the last
    // dot counts: "a.b.JPG" gives "jpg", and a name without a dot matches nothing.
    static const QStringList extensions = offeredExtensions();
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

std::optional<ImportPictureFormats::Format> ImportPictureFormats::recognise(const QByteArray &head)
{
    // The decoder's recognition answers only for the formats it reads, all of them offered.
    const std::optional<Format> format = PictureDecoder::formatOf(head);
    if (!format)
        return std::nullopt;
    const std::vector<Row> &rows = table();
    const bool inTable = std::any_of(rows.begin(), rows.end(), [&](const Row &row) { return row.format == *format; });
    return inTable ? format : std::nullopt;
}

std::optional<ImportPictureFormats::Format> ImportPictureFormats::recogniseFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCInfo(lcSoftware) << "cannot read" << path << file.errorString();
        return std::nullopt;
    }
    // A file shorter than kHeadBytes gives just the bytes it has.
    return recognise(file.read(kHeadBytes));
}

std::optional<ImportPictureFormats::Stored> ImportPictureFormats::storedForm(const QByteArray &data, QString *error)
{
    const std::optional<Format> format = recognise(data);
    if (!format) {
        setError(error, QStringLiteral("it is not a picture of a format the program imports"));
        return std::nullopt;
    }
    // The result is used without a check against end(), which holds because recognise() returns
    // only formats that have a row.
    const auto row = std::find_if(table().begin(), table().end(), [&](const Row &r) { return r.format == *format; });
    // Nothing is decoded on this path, so success means the format was recognised, not that the
    // picture decodes.
    if (row->storage == Storage::AsItIs)
        return Stored{data, *format};
    // Upright (orientation applied) and at full size, within the decoder's limits.
    const QImage image = PictureDecoder::decode(data);
    if (image.isNull()) {
        setError(error, QStringLiteral("the %1 picture could not be read to convert it (damaged, or too large)")
                            .arg(nameOf(*format)));
        return std::nullopt;
    }
    const bool seeThrough = hasSeeThroughPixels(image);
    // JPEG cannot hold transparency, so only opaque pictures go there.
    const Format target = seeThrough ? Format::Png : Format::Jpeg;
    const std::optional<QByteArray> bytes = encoded(image, target);
    if (!bytes) {
        setError(error, QStringLiteral("the %1 picture could not be converted to %2").arg(nameOf(*format), nameOf(target)));
        return std::nullopt;
    }
    // The format reported is the new one: a converted TIFF comes back as Jpeg or Png.
    return Stored{*bytes, target};
}
