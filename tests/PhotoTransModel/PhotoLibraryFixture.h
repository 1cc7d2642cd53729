/*
 * Generates a photo library on disk and hands out a photo source that reads it, so that a test
 * needs no phone. A test calls generate() first, which fills the media folder, and then source(),
 * whose result shares the one file-access object over that folder. The pathsOf helpers turn a
 * photo list into plain paths, in list order, for comparison.
 */
#pragma once
#include "GRVFolderFileAccess.h"
#include "GRVInformation.h"
#include "GRVPhotoEntity.h"
#include "GRVPhotoSource.h"

#include <PhotoLibraryGenerator.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A generated library in a temporary media folder, read through a local-folder device.
struct PhotoLibraryFixture
{
    // Declared first because the three paths below are built from it; it is also destroyed last,
    // and takes the files with it.
    QTemporaryDir dir;
    QString media = dir.filePath(QStringLiteral("media"));
    QString session = dir.filePath(QStringLiteral("session/SIMSERIAL01"));
    QString config = dir.filePath(QStringLiteral("config"));
    std::shared_ptr<GRVFolderFileAccess> files = std::make_shared<GRVFolderFileAccess>(media);

    std::optional<photolibgen::PhotoLibraryManifest> generate(const QString &version, quint32 seed = 7, int assets = 160,
                                                              bool wal = true, std::optional<bool> master = std::nullopt)
    {
        photolibgen::PhotoLibraryOptions o;
        o.mediaDir = media;
        o.iosVersion = version;
        o.assets = assets;
        o.seed = seed;
        o.walCompanions = wal;
        o.cloudMaster = master;
        o.useFfmpeg = false;   // placeholders are enough here, and fast
        QString error;
        auto manifest = photolibgen::PhotoLibraryGenerator::generate(o, &error);
        EXPECT_TRUE(manifest) << error.toStdString();
        return manifest;
    }

    GRVPhotoSource source(const QString &version) const
    {
        GRVPhotoSource s;
        s.uniqueKey = QStringLiteral("SIMSERIAL01");
        s.productVersion = version;
        s.sessionFolderPath = session;
        s.files = files;
        // The cast comes before the shift: 12 << 30 is 12,884,901,888 bytes (12 GiB), too large
        // for a 32-bit int.
        s.diskUsage = [] { return GRVDiskUsage{qint64(12) << 30, qint64(3) << 30, true}; };
        return s;
    }
};

inline QStringList pathsOf(const GRVPhotoListPtr &list)
{
    QStringList paths;
    // A null list gives an empty result, the same as a list without photos.
    if (list)
        for (const auto &p : *list)
            paths << p->allPath();
    return paths;
}

inline QStringList pathsOf(const GRVPhotoList &list)
{
    QStringList paths;
    for (const auto &p : list)
        paths << p->allPath();
    return paths;
}
