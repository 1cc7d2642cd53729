// Writes a small seed corpus for each fuzz target into <folder>/<target>/.
#include "AthMessageCodec.h"
#include "GRVCreateSyncImage.h"
#include "PhotoLibraryGenerator.h"
#include "PropertyList.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>

namespace {

// Replaces an earlier seed of the same name. The result of mkpath is not looked at, because a
// folder that could not be made shows up as a failed open; a short write also gives false.
bool write(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// One message that mixes value types (text, integer, real, boolean, date, raw bytes, nested map
// and list), so a single seed reaches many branches of a decoder. The byte value needs its
// explicit length of 3, since it starts with a NUL.
QVariantMap sample()
{
    return {{QStringLiteral("Command"), QStringLiteral("SyncAllowed")},
            {QStringLiteral("Session"), 7},
            {QStringLiteral("Params"),
             QVariantMap{{QStringLiteral("DataclassAnchors"), QVariantMap{{QStringLiteral("Media"), 0}}},
                         {QStringLiteral("SyncTypes"), QVariantList{QStringLiteral("Photo"), 12.5, true}},
                         {QStringLiteral("When"), QDateTime(QDate(2016, 8, 9), QTime(10, 0), Qt::UTC)},
                         {QStringLiteral("Bytes"), QByteArray("\x00\x01\x02", 3)}}}};
}

// A device-link message as the backup engine reads it: a big-endian length, then the list.
QByteArray framed(const QVariant &message)
{
    const QByteArray payload = PropertyList::toData(message, PropertyList::Format::Binary);
    // The four bytes may start uninitialized because the length written next covers them all.
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(value, out.data());
    return out;
}

// A name as the raw file stream carries it, length first: "dev" becomes 00 00 00 03 followed by
// the three letters.
QByteArray rawName(const QByteArray &name)
{
    return bigEndian32(quint32(name.size())) + name;
}

} // namespace

// Goes through the targets one after another. The exit code is 2 for a wrong command line, 1 when
// a seed could not be written or a library not generated, else 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvo-fuzz-seeds <folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Results are gathered with &=, which does not short-circuit, so one failed seed does not keep
    // the later ones from being written.
    bool ok = true;

    const QString plists = out + QStringLiteral("/fuzz_property_list");
    ok &= write(plists, QStringLiteral("sample.xml"), PropertyList::toData(sample(), PropertyList::Format::Xml));
    ok &= write(plists, QStringLiteral("sample.bplist"), PropertyList::toData(sample(), PropertyList::Format::Binary));

    const QString messages = out + QStringLiteral("/fuzz_photo_sync_message");
    const QByteArray frame = AthMessageCodec::encode(sample());
    ok &= write(messages, QStringLiteral("whole"), QByteArray(1, '\0') + frame + frame);
    ok &= write(messages, QStringLiteral("pieces"), QByteArray(1, '\x05') + frame);

    const QString thumbnails = out + QStringLiteral("/fuzz_sync_thumbnail");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // These bytes are used twice: as the source of the thumbnails here and as photo.jpg among the
    // picture seeds further down.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    GRVSyncPhotoData record;
    record.photoUUID = QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    for (const auto &[version, family] : {std::pair{QStringLiteral("9.3.5"), 0}, std::pair{QStringLiteral("7.1.2"), 1003}}) {
        GRVCreateSyncImage maker(version, family);
        // A version and family for which no image comes back is left out without failing the run.
        if (const auto file = maker.writeImage(record, jpeg))
            ok &= write(thumbnails, QStringLiteral("thumb-%1-%2").arg(version).arg(family), *file);
    }

    const QString afc = out + QStringLiteral("/fuzz_afc_reply");
    // Four bytes of status code come first, then NUL-separated keys and values. The literal is
    // split before each number because "\0" directly followed by digits would be read as a longer
    // octal escape.
    ok &= write(afc, QStringLiteral("info"),
                QByteArray("\0\0\0\0st_size\0" "123456\0st_blocks\0" "8\0st_ifmt\0S_IFREG\0st_mtime\0" "1466000000000000000\0"
                           "st_birthtime\0" "1466000000000000000\0",
                           88));
    // Status code 8, low byte first, then the folder entries. The length counts the NULs: 4 + 2 +
    // 3 + 13 + 13 = 35.
    ok &= write(afc, QStringLiteral("listing"), QByteArray("\x08\0\0\0.\0..\0IMG_0001.JPG\0IMG_0002.MOV\0", 35));

    // One generated library per system version; the first byte picks the version.
    const QStringList versions = {QStringLiteral("7.1.2"), QStringLiteral("8.1.2"), QStringLiteral("9.3.5"),
                                  QStringLiteral("10.2"), QStringLiteral("12.4")};
    const QString databases = out + QStringLiteral("/fuzz_photo_database");
    for (int i = 0; i < versions.size(); ++i) {
        // A skipped version does not shift the others: the first byte is the position in the list,
        // so 9.3.5 is always 2.
        if (!photolibgen::PhotoLibraryGenerator::supportsVersion(versions[i]))
            continue;
        QTemporaryDir media;
        photolibgen::PhotoLibraryOptions options;
        options.mediaDir = media.path();
        options.iosVersion = versions[i];
        options.assets = 12;
        options.writeFiles = false;
        // The seed holds Photos.sqlite alone, so rows kept in a write-ahead log beside it would be
        // missing.
        options.walCompanions = false;
        QString error;
        if (!photolibgen::PhotoLibraryGenerator::generate(options, &error)) {
            std::fprintf(stderr, "no library for %s: %s\n", qPrintable(versions[i]), qPrintable(error));
            ok = false;
            continue;
        }
        // Declared after the temporary folder, so the file is closed before the folder is removed
        // at the end of each pass.
        QFile db(media.filePath(QStringLiteral("PhotoData/Photos.sqlite")));
        ok &= db.open(QIODevice::ReadOnly);
        ok &= write(databases, QStringLiteral("library-%1").arg(versions[i]), QByteArray(1, char(i)) + db.readAll());
    }
    const QString backup = out + QStringLiteral("/fuzz_backup_message");
    const QString type = QStringLiteral("BackupMessageTypeKey");
    const QString hash = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F9012345678");
    // FileSize is 5, the length of the "hello" sent with this information below.
    const QVariantMap fileInfo{{QStringLiteral("DLFileDest"), hash},
                               {QStringLiteral("DLFileStatusKey"), 2LL},
                               {QStringLiteral("DLFileAttributesKey"), QVariantMap{{QStringLiteral("FileSize"), 5LL}}},
                               {QStringLiteral("BackupFileInfo"), QVariantMap{{QStringLiteral("AuthVersion"), QStringLiteral("1.0")}}}};
    // The first byte modulo 3 selects the target's mode, here 0. The version exchange is absent
    // because the target puts it in front of the input itself.
    ok &= write(backup, QStringLiteral("first-generation"),
                QByteArray(1, '\0')
                    + framed(QVariantList{QStringLiteral("DLMessageProcessMessage"),
                                          QVariantMap{{type, QStringLiteral("BackupMessageBackupReplyOK")}}})
                    + framed(QVariantList{QStringLiteral("DLSendFile"), QByteArray("hello"), fileInfo})
                    + framed(QVariantList{QStringLiteral("DLMessageProcessMessage"),
                                          QVariantMap{{type, QStringLiteral("BackupMessageBackupFinished")}}}));
    // Each length counts the code byte after it: 6 is the code plus the five letters of "hello",
    // and 1 is a code with no data.
    const QByteArray block = bigEndian32(6) + '\x0c' + QByteArray("hello") + bigEndian32(1) + '\0';
    // Mode 1: two names, the blocks of one file, then a zero length where another name could
    // start.
    ok &= write(backup, QStringLiteral("second-generation"),
                QByteArray(1, '\1') + rawName("dev") + rawName("0123456789abcdef0123456789abcdef01234567/f") + block
                    + bigEndian32(0));
    // Serialized on its own first, so that it sits in the outer list as raw bytes and has to be
    // parsed a second time.
    const QByteArray metadata = PropertyList::toData(QVariantMap{{QStringLiteral("Path"), QStringLiteral("a/b")},
                                                                 {QStringLiteral("Domain"), QStringLiteral("HomeDomain")},
                                                                 {QStringLiteral("Version"), QStringLiteral("3.0")}},
                                                     PropertyList::Format::Binary);
    // Mode 2 reads the rest as one property list, so there is no length in front as framed would
    // add.
    ok &= write(backup, QStringLiteral("file-information"),
                QByteArray(1, '\2')
                    + PropertyList::toData(QVariantMap{{QStringLiteral("DataHash"), QByteArray(20, 'h')},
                                                       {QStringLiteral("Metadata"), metadata}},
                                           PropertyList::Format::Binary));

    const QString pictures = out + QStringLiteral("/fuzz_picture_decode");
    ok &= write(pictures, QStringLiteral("photo.jpg"), jpeg);
    for (const char *format : {"PNG", "GIF", "BMP"}) {
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        // A format Qt cannot write makes save return false and is passed over without failing the
        // run, as GIF is with Qt's own plugins.
        if (picture.save(&b, format))
            ok &= write(pictures, QStringLiteral("photo.%1").arg(QString::fromLatin1(format).toLower()), bytes);
    }
    ok &= write(pictures, QStringLiteral("vector.svg"),
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>");
    return ok ? 0 : 1;
}
