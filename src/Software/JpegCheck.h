#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Whether a file is a whole JPEG, read by libjpeg itself: every scan of the picture decoded to
// its end with no warning taken lightly (a premature end, corrupt data, extraneous bytes before
// a marker all fail it, where a lenient reader fills the rest grey and goes on), and the file's
// last bytes the end-of-image marker. The pixels are decoded at an eighth of their size: every
// coefficient of the file is still read and checked, at a fraction of a full decode's cost.
class JpegCheck
{
public:
    struct Result
    {
        bool whole = false;
        QSize size;     // as the file declares it (before any EXIF turn); valid once the header read
        QString why;    // why it is not whole, in words for a log and a user's reason
        explicit operator bool() const { return whole; }
    };

    // The check of these bytes: a file of exactly them (the whole file as the device holds it).
    [[nodiscard]] static Result check(const QByteArray &data);
};
