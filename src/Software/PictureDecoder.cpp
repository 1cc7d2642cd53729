#include "PictureDecoder.h"

#include "SoftwareLogging.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

bool startsWith(const QByteArray &data, qsizetype offset, const char *bytes, qsizetype length)
{
    return data.size() >= offset + length && std::memcmp(data.constData() + offset, bytes, size_t(length)) == 0;
}

QByteArray qtFormatName(PictureDecoder::Format format)
{
    switch (format) {
    case PictureDecoder::Format::Jpeg: return QByteArrayLiteral("jpeg");
    case PictureDecoder::Format::Png: return QByteArrayLiteral("png");
    case PictureDecoder::Format::Gif: return QByteArrayLiteral("gif");
    case PictureDecoder::Format::Tiff: return QByteArrayLiteral("tiff");
    case PictureDecoder::Format::Bmp: return QByteArrayLiteral("bmp");
    case PictureDecoder::Format::Heif: return QByteArrayLiteral("heif");
    }
    return {};
}

bool qtCanRead(PictureDecoder::Format format)
{
    static const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    return supported.contains(qtFormatName(format));
}

// What a JPEG's headers say: the size of the coefficient buffers of the whole picture and
// whether libjpeg keeps them. It does for a progressive picture, and for one whose channels
// do not all come in its first scan (a baseline picture in several scans): then every scan is
// read into those buffers before any output, whatever the output size.
struct JpegFrame
{
    bool buffered = false;
    qint64 coefficientBytes = 0;
};

std::optional<JpegFrame> jpegFrame(const QByteArray &data)
{
    const auto byte = [&data](qsizetype i) { return uchar(data.at(i)); };
    std::optional<JpegFrame> out;
    int components = 0;
    int scans = 0;
    qsizetype at = 2;
    while (at + 4 <= data.size()) {
        if (byte(at) != 0xFF) {
            if (!out)
                return std::nullopt;
            ++at;   // libjpeg skips stray bytes to the next marker
            continue;
        }
        const uchar marker = byte(at + 1);
        if (marker == 0xFF) {   // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9)   // end of the picture
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        if (length < 2)
            return out;   // libjpeg stops here too
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !out) {
            const qsizetype f = at + 4;
            if (f + 6 > data.size())
                return std::nullopt;
            const qint64 height = (byte(f + 1) << 8) | byte(f + 2);
            const qint64 width = (byte(f + 3) << 8) | byte(f + 4);
            components = byte(f + 5);
            if (f + 6 + 3 * components > data.size() || components == 0)
                return std::nullopt;
            int hMax = 1;
            int vMax = 1;
            for (int c = 0; c < components; ++c) {
                hMax = std::max(hMax, byte(f + 7 + 3 * c) >> 4);
                vMax = std::max(vMax, byte(f + 7 + 3 * c) & 0x0F);
            }
            out.emplace();
            out->buffered = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            for (int c = 0; c < components; ++c) {
                const int h = std::max(1, byte(f + 7 + 3 * c) >> 4);
                const int v = std::max(1, byte(f + 7 + 3 * c) & 0x0F);
                // Each component in whole 8x8 blocks of 16-bit coefficients.
                const qint64 w = (width * h / hMax + 7) / 8 * 8;
                const qint64 hh = (height * v / vMax + 7) / 8 * 8;
                out->coefficientBytes += w * hh * 2;
            }
        }
        if (marker == 0xDA) {
            if (!out)   // picture data before any frame header
                return std::nullopt;
            // A first scan without every channel, or a second scan: libjpeg buffers the picture.
            if (++scans > 1 || (at + 4 < data.size() && byte(at + 4) < components)) {
                out->buffered = true;
                break;
            }
            // The scan's coded data runs to the next marker (0xFF 0x00 is a coded 0xFF,
            // 0xFF 0xD0-0xD7 a restart inside the data).
            at += 2 + length;
            while (at + 1 < data.size() &&
                   !(byte(at) == 0xFF && byte(at + 1) != 0x00 && (byte(at + 1) < 0xD0 || byte(at + 1) > 0xD7)))
                ++at;
            continue;
        }
        at += 2 + length;
    }
    return out;
}

// The process's decode memory: a decode takes its share before it starts and gives it back
// when it ends; one that does not fit waits for others to end.
class DecodeBudget
{
public:
    qint64 total() const
    {
        std::lock_guard lock(mutex_);
        return total_;
    }
    void setTotal(qint64 bytes)
    {
        {
            std::lock_guard lock(mutex_);
            total_ = bytes;
        }
        changed_.notify_all();
    }
    void take(qint64 bytes)
    {
        std::unique_lock lock(mutex_);
        // A decode larger than the whole budget runs alone.
        changed_.wait(lock, [&] { return inUse_ == 0 || inUse_ + bytes <= total_; });
        inUse_ += bytes;
    }
    void give(qint64 bytes)
    {
        {
            std::lock_guard lock(mutex_);
            inUse_ -= bytes;
        }
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    qint64 total_ = PictureDecoder::kDefaultBudgetBytes;
    qint64 inUse_ = 0;
};

DecodeBudget &budget()
{
    static DecodeBudget instance;
    return instance;
}

struct BudgetShare
{
    explicit BudgetShare(qint64 bytes) : bytes_(bytes) { budget().take(bytes_); }
    ~BudgetShare() { budget().give(bytes_); }
    BudgetShare(const BudgetShare &) = delete;
    BudgetShare &operator=(const BudgetShare &) = delete;

private:
    qint64 bytes_;
};

// A reader bound to the format the bytes hold: Qt neither guesses another from the content
// nor falls back to one.
struct PictureReader
{
    QBuffer buffer;
    QImageReader reader;

    PictureReader(const QByteArray &data, PictureDecoder::Format format)
    {
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(qtFormatName(format));
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
    }
};

// The size the decoder hands out for a picture of `full` that must cover `coverSide`.
QSize outputSize(QSize full, int coverSide)
{
    const int shorter = std::min(full.width(), full.height());
    if (coverSide <= 0 || shorter <= 2 * coverSide)
        return full;
    const double f = double(coverSide) / shorter;
    return QSize(std::max(coverSide, int(std::ceil(full.width() * f))),
                 std::max(coverSide, int(std::ceil(full.height() * f))));
}

qint64 pixelsOf(QSize size)
{
    return qint64(size.width()) * size.height();
}

} // namespace

bool PictureDecoder::reads(Format format)
{
    return qtCanRead(format);
}

std::optional<PictureDecoder::Format> PictureDecoder::formatOf(const QByteArray &data)
{
    std::optional<Format> format;
    if (startsWith(data, 0, "\xFF\xD8\xFF", 3))
        format = Format::Jpeg;
    else if (startsWith(data, 0, "\x89PNG\r\n\x1A\n", 8))
        format = Format::Png;
    else if (startsWith(data, 0, "GIF87a", 6) || startsWith(data, 0, "GIF89a", 6))
        format = Format::Gif;
    else if (startsWith(data, 0, "II*\0", 4) || startsWith(data, 0, "MM\0*", 4))
        format = Format::Tiff;
    else if (startsWith(data, 0, "BM", 2) && data.size() >= 26)
        format = Format::Bmp;
    else if (startsWith(data, 4, "ftyp", 4)) {
        const QByteArray brand = data.mid(8, 4);
        for (const char *heif : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"})
            if (brand == heif)
                format = Format::Heif;
    }
    if (format && !qtCanRead(*format))
        return std::nullopt;
    return format;
}

QSize PictureDecoder::declaredSize(const QByteArray &data)
{
    const std::optional<Format> format = formatOf(data);
    if (!format)
        return {};
    PictureReader r(data, *format);
    const QSize size = r.reader.size();
    return size.isValid() && !size.isEmpty() ? size : QSize();
}

std::optional<qint64> PictureDecoder::decodeCost(const QByteArray &data, const Request &request)
{
    const std::optional<Format> format = formatOf(data);
    const QSize full = declaredSize(data);
    if (!format || !full.isValid())
        return std::nullopt;
    const QSize out = outputSize(full, request.coverSide);
    const qint64 outBytes = pixelsOf(out) * 4;
    switch (*format) {
    case Format::Jpeg: {
        const std::optional<JpegFrame> frame = jpegFrame(data);
        if (!frame)
            return std::nullopt;
        // The decoder scales by 1/2, 1/4 or 1/8 while decoding, then to the exact size.
        const int ratio = std::min(full.width() / out.width(), full.height() / out.height());
        const int denominator = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
        const qint64 decoded = qint64((full.width() + denominator - 1) / denominator)
            * ((full.height() + denominator - 1) / denominator) * 4;
        return decoded + outBytes + (frame->buffered ? frame->coefficientBytes : 0);
    }
    case Format::Gif:
        // The picture and the canvas it is drawn on.
        return 2 * pixelsOf(full) * 4 + outBytes;
    case Format::Png:
    case Format::Tiff:
    case Format::Bmp:
    case Format::Heif:
        return pixelsOf(full) * 4 + outBytes;
    }
    return std::nullopt;
}

QImage PictureDecoder::decode(const QByteArray &data, const Request &request)
{
    const std::optional<Format> format = formatOf(data);
    if (!format) {
        qCInfo(lcSoftware) << "not decoded: no photo format (" << data.size() << "bytes)";
        return {};
    }
    if (const QSize declared = declaredSize(data); pixelsOf(declared) > kMaxPixels) {
        qCInfo(lcSoftware) << "not decoded: a picture of" << declared << "declares more than" << kMaxPixels / 1000000
                           << "megapixels";
        return {};
    }
    const std::optional<qint64> cost = decodeCost(data, request);
    if (!cost) {
        qCInfo(lcSoftware) << "not decoded: the picture declares no size";
        return {};
    }
    if (*cost > request.maxBytes) {
        qCInfo(lcSoftware) << "not decoded: a picture of" << declaredSize(data) << "would need" << *cost << "bytes";
        return {};
    }
    PictureReader r(data, *format);
    r.reader.setAutoTransform(request.autoTransform);
    r.reader.setAllocationLimit(int(std::min<qint64>(request.maxBytes / (1024 * 1024) + 1, 1 << 20)));
    const QSize full = r.reader.size();
    const QSize out = outputSize(full, request.coverSide);
    if (out != full)
        r.reader.setScaledSize(out);
    QImage image;
    {
        const BudgetShare share(*cost);
        image = r.reader.read();
    }
    if (image.isNull())
        qCInfo(lcSoftware) << "not decoded:" << r.reader.errorString();
    return image;
}

QImage PictureDecoder::decode(const QByteArray &data)
{
    return decode(data, Request());
}

QImage PictureDecoder::onWhite(const QImage &picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB32);
    QImage canvas(picture.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return canvas;
    canvas.setDevicePixelRatio(picture.devicePixelRatio());
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, picture);
    painter.end();
    return canvas;
}

void PictureDecoder::setBudgetBytes(qint64 bytes)
{
    budget().setTotal(bytes);
}

qint64 PictureDecoder::budgetBytes()
{
    return budget().total();
}
