/*
 * Reads a thumbnail file from its end backwards: the fixed words behind the entry table are
 * checked first, and they say where that table starts and how many entries it has. parse() stops
 * at the first broken rule, reports it through fail() and returns nothing, so a caller gets either
 * a filled struct or a reason.
 */
#include "AtcThumbnailFile.h"

#include <QtEndian>

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

std::optional<AtcThumbnailFile> AtcThumbnailFile::parse(const QByteArray &file, QString *error)
{
    // Trailer words from the end: "imth", 2, length, 4 UUID words, trailer offset, 12, count, 0, 32, 0.
    if (file.size() < 4 * 13 || !file.endsWith("imth")) {
        fail(error, QStringLiteral("no \"imth\" tag at the end"));
        return std::nullopt;
    }
    // word(0) is the tag in the last four bytes and word(1) the four bytes before it. The highest
    // index used below is 12, which the size check above covers with its 13 words.
    const auto word = [&](qsizetype fromEnd) { // fromEnd counts words back from the tag (tag = 0)
        return qFromBigEndian<quint32>(file.constData() + file.size() - 4 * (fromEnd + 1));
    };
    AtcThumbnailFile f;
    if (word(1) != 2) {
        fail(error, QStringLiteral("version word is %1, not 2").arg(word(1)));
        return std::nullopt;
    }
    f.declaredLength = word(2);
    if (f.declaredLength != quint32(file.size())) {
        fail(error, QStringLiteral("declared length %1 but the file has %2 bytes").arg(f.declaredLength).arg(file.size()));
        return std::nullopt;
    }
    // The UUID fills words 3 to 6, so its 16 bytes start 28 bytes before the end.
    const QByteArray uuidBytes = file.mid(file.size() - 4 * 7, 16).toHex().toUpper();
    f.uuid = QString::fromLatin1(uuidBytes.left(8) + '-' + uuidBytes.mid(8, 4) + '-' + uuidBytes.mid(12, 4) + '-'
                                 + uuidBytes.mid(16, 4) + '-' + uuidBytes.mid(20, 12));
    f.trailerOffset = word(7);
    const quint32 entrySize = word(8);
    const quint32 count = word(9);
    if (entrySize != 12 || word(10) != 0 || word(11) != 32 || word(12) != 0 || count < 1 || count > 16) {
        fail(error, QStringLiteral("unexpected trailer header words"));
        return std::nullopt;
    }
    // Three entries, for example, give 3 * 12 + 52 = 88 bytes.
    const quint32 trailerSize = count * 12 + 4 * 13;
    if (f.trailerOffset + trailerSize != quint32(file.size())) {
        fail(error, QStringLiteral("trailer offset %1 doesn't match a %2-byte trailer").arg(f.trailerOffset).arg(trailerSize));
        return std::nullopt;
    }
    const char *t = file.constData() + f.trailerOffset;
    for (quint32 i = 0; i < count; ++i) {
        Entry e{qFromBigEndian<quint32>(t + 12 * i), qFromBigEndian<quint32>(t + 12 * i + 4),
                qFromBigEndian<quint32>(t + 12 * i + 8)};
        // The first entry describes the picture, which has to start at offset 0 because its bytes
        // are taken below with file.left().
        if (i == 0) {
            f.formKind = e.kind;
            f.pictureSize = e.length;
            if (e.offset != 0 || e.length > f.trailerOffset) {
                fail(error, QStringLiteral("picture entry out of range"));
                return std::nullopt;
            }
        } else {
            f.thumbnails.append(e);
        }
    }
    f.picture = file.left(f.pictureSize);
    return f;
}
