// A device's photo database: copied, opened and read as the photo model loads a library.
// The first byte chooses the system version, the rest is the database file.
#include "GRVFolderFileAccess.h"
#include "GRVInformation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
const char *const kVersions[] = {"7.1.2", "8.1.2", "9.3.5", "10.2", "12.4"};
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("media"));
    QDir().mkpath(media + QStringLiteral("/PhotoData"));
    QFile db(media + QStringLiteral("/PhotoData/Photos.sqlite"));
    if (!db.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    db.write(reinterpret_cast<const char *>(data) + 1, qint64(size - 1));
    db.close();

    GRVPhotoSource source;
    source.uniqueKey = QStringLiteral("FUZZ");
    source.productVersion = QString::fromLatin1(kVersions[data[0] % std::size(kVersions)]);
    source.sessionFolderPath = dir.filePath(QStringLiteral("session"));
    source.files = std::make_shared<GRVFolderFileAccess>(media);
    // Tighter than a user's limits, so that a hostile input ends in milliseconds.
    source.statementTimeLimit = std::chrono::milliseconds(500);
    source.maxRecords = 100000;
    GRVInformation information(source, dir.filePath(QStringLiteral("config")));
    (void)information.loadphotoData();
    (void)information.calulatePhotoSize();
    return 0;
}
