// Pictures from a device, through the thumbnail maker's entry point: whatever the bytes are,
// a thumbnail or nothing, in bounded memory.
#include "ThumbnailMaker.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ThumbnailLimits limits;
    limits.maxDecodeBytes = 64LL * 1024 * 1024;
    (void)ThumbnailMaker::squareThumbnail(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), limits);
    return 0;
}
