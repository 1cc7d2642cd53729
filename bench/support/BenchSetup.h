#pragma once
// What the benchmarks over a generated library share: their command line and the library.

#include "PhotoLibraryGenerator.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace benchsupport {

// "--assets N" and "--rounds R", each with the benchmark's own default.
struct BenchArguments {
    int assets = 50000;
    int rounds = 3;

    static BenchArguments from(const QStringList &args, int defaultRounds)
    {
        BenchArguments a;
        a.rounds = defaultRounds;
        for (int i = 1; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--assets") && i + 1 < args.size())
                a.assets = std::max(1, args[++i].toInt());
            else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
                a.rounds = std::max(1, args[++i].toInt());
        }
        return a;
    }
};

// The iOS version the generated library is written for.
inline QString junkLibraryVersion()
{
    return QStringLiteral("9.3.5");
}

// A library of `assets` written into mediaDir as an iOS 9.3.5 device keeps it, with its photo
// junk, without videos (no ffmpeg); the same every time. With phonePictures, its photos and their
// edited renderings are pictures like a phone camera's, a few MB each (drawn once, kept in the
// demo's picture cache). Says why on stderr when it cannot.
inline std::optional<photolibgen::PhotoLibraryManifest> generateJunkLibrary(const QString &mediaDir, int assets,
                                                                            bool phonePictures = false)
{
    photolibgen::PhotoLibraryOptions options;
    options.mediaDir = mediaDir;
    options.iosVersion = junkLibraryVersion();
    options.assets = assets;
    options.seed = 50000;
    options.useFfmpeg = false;
    options.junk = true;
    options.phonePictures = phonePictures;
    options.phoneRenderings = phonePictures;
    if (phonePictures)
        options.pictureCache = photolibgen::demoPictureCache();
    QString error;
    auto manifest = photolibgen::PhotoLibraryGenerator::generate(options, &error);
    if (!manifest)
        std::fprintf(stderr, "library: %s\n", qPrintable(error));
    return manifest;
}

} // namespace benchsupport
