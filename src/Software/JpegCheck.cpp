#include "JpegCheck.h"

#include "PictureDecoder.h"
#include "SoftwareLogging.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// What one check holds while libjpeg reads. It lives in the caller's frame, never in the frame
// of the setjmp: what libjpeg's callbacks change before they jump back is read afterwards.
struct Reading
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool headerRead = false;
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    size_t leftAfterEnd = 0;   // bytes after the end-of-image marker libjpeg stopped at
};

Reading &readingOf(j_common_ptr info)
{
    return *static_cast<Reading *>(info->client_data);
}

[[noreturn]] void stop(j_common_ptr info)
{
    Reading &r = readingOf(info);
    (*info->err->format_message)(info, r.message);
    std::longjmp(r.jump, 1);
}

// libjpeg calls a damaged picture's faults warnings and goes on (a premature end is filled in,
// corrupt data skipped): here every warning ends the check. Trace messages (level > 0) pass.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0)
        stop(info);
}

void quiet(j_common_ptr) { }

// Decodes the whole picture at an eighth of its size; false with r.message on the first fault.
// No C++ object with a destructor lives in this frame: libjpeg's callbacks jump back into it.
bool decodeAll(const QByteArray &data, Reading &r)
{
    r.info.err = jpeg_std_error(&r.errors);
    r.errors.error_exit = stop;
    r.errors.emit_message = onMessage;
    r.errors.output_message = quiet;
    r.info.client_data = &r;
    if (setjmp(r.jump)) {
        jpeg_destroy_decompress(&r.info);
        return false;
    }
    jpeg_create_decompress(&r.info);
    // The largest one decode may take, as for every decode of a device's picture.
    r.info.mem->max_memory_to_use = long(PictureDecoder::kDefaultMaxBytes);
    jpeg_mem_src(&r.info, reinterpret_cast<const unsigned char *>(data.constData()), static_cast<unsigned long>(data.size()));
    (void)jpeg_read_header(&r.info, TRUE);
    r.headerRead = true;
    r.width = r.info.image_width;
    r.height = r.info.image_height;
    if (qint64(r.width) * qint64(r.height) > PictureDecoder::kMaxPixels) {
        std::snprintf(r.message, sizeof r.message, "it declares more than %lld pixels",
                      static_cast<long long>(PictureDecoder::kMaxPixels));
        jpeg_destroy_decompress(&r.info);
        return false;
    }
    r.info.scale_num = 1;
    r.info.scale_denom = 8;
    r.info.dct_method = JDCT_IFAST;
    r.info.do_fancy_upsampling = FALSE;
    (void)jpeg_start_decompress(&r.info);
    const JDIMENSION stride = r.info.output_width * JDIMENSION(r.info.output_components);
    JSAMPARRAY row = (*r.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&r.info), JPOOL_IMAGE, stride, 1);
    while (r.info.output_scanline < r.info.output_height)
        (void)jpeg_read_scanlines(&r.info, row, 1);
    (void)jpeg_finish_decompress(&r.info);
    r.leftAfterEnd = r.info.src ? r.info.src->bytes_in_buffer : 0;
    jpeg_destroy_decompress(&r.info);
    return true;
}

bool endsWithEndMarker(const QByteArray &data)
{
    return data.size() >= 4 && uchar(data.at(data.size() - 2)) == 0xFF && uchar(data.at(data.size() - 1)) == 0xD9;
}

} // namespace

JpegCheck::Result JpegCheck::check(const QByteArray &data)
{
    Result out;
    if (data.size() < 4 || uchar(data.at(0)) != 0xFF || uchar(data.at(1)) != 0xD8) {
        out.why = QStringLiteral("it is not a JPEG picture");
        return out;
    }
    Reading r;
    const bool decoded = decodeAll(data, r);
    if (r.headerRead)
        out.size = QSize(int(r.width), int(r.height));
    if (!decoded) {
        out.why = QStringLiteral("it does not decode whole (%1)").arg(QString::fromLatin1(r.message));
        qCInfo(lcSoftware).noquote() << "JPEG check:" << out.why;
        return out;
    }
    // The picture's own end is the file's end, or the file goes on with more pictures of its
    // own (a second picture of the same shot) that end it with their own marker: a file cut
    // anywhere ends elsewhere.
    if (!endsWithEndMarker(data)) {
        out.why = QStringLiteral("its end-of-image marker is not where the file ends");
        qCInfo(lcSoftware).noquote() << "JPEG check:" << out.why << "(" << r.leftAfterEnd << "bytes after the picture)";
        return out;
    }
    out.whole = true;
    return out;
}
