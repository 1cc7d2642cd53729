// The photo-sync service's frames: a length, then a binary property list, in any pieces.
#include "AthMessageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AthMessageCodec codec;
    // The first byte chooses how the bytes arrive: all at once or in pieces of that size.
    const size_t piece = size > 0 && data[0] > 0 ? data[0] : size;
    for (size_t at = 0; at < size; at += piece) {
        codec.append(reinterpret_cast<const char *>(data) + at, qint64(std::min(piece, size - at)));
        for (;;) {
            QVariantMap message;
            QString error;
            const AthMessageCodec::Next next = codec.takeMessage(&message, &error);
            if (next == AthMessageCodec::Next::Malformed)
                return 0;
            if (next == AthMessageCodec::Next::NeedMore)
                break;
        }
    }
    return 0;
}
