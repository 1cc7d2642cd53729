// The thumbnail files of the photo sync, as the simulated device checks them.
#include "AtcThumbnailFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    (void)AtcThumbnailFile::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    return 0;
}
