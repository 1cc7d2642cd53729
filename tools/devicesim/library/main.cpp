// corvo-photolibgen: writes a synthetic photo library into a simulated device's media folder.
#include "PhotoLibraryGenerator.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

// Exits with 2 for a command line it cannot use, 1 when the library or the manifest file cannot be
// written, and 0 otherwise. Errors go to stderr, the closing summary to stdout.
int main(int argc, char **argv)
{
    // QImage's JPEG writer needs no display; a core application is enough.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvo-photolibgen"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Write a synthetic device photo library (Photos.sqlite and DCIM files)."));
    parser.addHelpOption();
    const QCommandLineOption media(QStringLiteral("media"), QStringLiteral("Media folder of the simulated device."), QStringLiteral("DIR"));
    const QCommandLineOption ios(QStringLiteral("ios"), QStringLiteral("System version whose schema to write."), QStringLiteral("VERSION"), QStringLiteral("9.3"));
    // parser.value() returns this default when the option is absent, so a plain run makes 300
    // assets, not the 200 set in PhotoLibraryOptions.
    const QCommandLineOption count(QStringLiteral("assets"), QStringLiteral("Number of assets."), QStringLiteral("N"), QStringLiteral("300"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the generator."), QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption noFiles(QStringLiteral("no-files"), QStringLiteral("Database rows only, no DCIM files."));
    const QCommandLineOption noWal(QStringLiteral("no-wal"), QStringLiteral("No -wal/-shm companions."));
    const QCommandLineOption junk(QStringLiteral("junk"), QStringLiteral("Photo junk: edited photos and cache files."));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("The demo library (ignores the other options but --media)."));
    const QCommandLineOption manifestFile(QStringLiteral("manifest"), QStringLiteral("Write the manifest as JSON to FILE."), QStringLiteral("FILE"));
    parser.addOptions({media, ios, count, seed, noFiles, noWal, junk, demo, manifestFile});
    // process() ends the program itself for --help, an unknown option or a missing value. The
    // check for --media has to come after it, or --help alone would be answered with an error.
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(media)) {
        err << "corvo-photolibgen: --media DIR is required\n";
        return 2;
    }
    photolibgen::PhotoLibraryOptions options;
    options.mediaDir = parser.value(media);
    QString error;
    std::optional<photolibgen::PhotoLibraryManifest> manifest;
    // Only the folder is passed on, so the demo gets the default system version "9.3" of
    // writeDemoLibrary() even when --ios is given.
    if (parser.isSet(demo)) {
        manifest = photolibgen::writeDemoLibrary(options.mediaDir, &error);
    } else {
        bool okAssets = false, okSeed = false;
        options.iosVersion = parser.value(ios);
        options.assets = parser.value(count).toInt(&okAssets);
        options.seed = parser.value(seed).toUInt(&okSeed);
        options.junk = parser.isSet(junk);
        // The ok flags catch text and numbers out of range. "-5" is a valid int, so assets needs
        // the extra test, while toUInt() already refuses a negative seed. Zero passes for both.
        if (!okAssets || options.assets < 0 || !okSeed) {
            err << "corvo-photolibgen: --assets and --seed take non-negative numbers\n";
            return 2;
        }
        options.writeFiles = !parser.isSet(noFiles);
        options.walCompanions = !parser.isSet(noWal);
        manifest = photolibgen::PhotoLibraryGenerator::generate(options, &error);
    }
    if (!manifest) {
        err << "corvo-photolibgen: " << error << "\n";
        return 1;
    }
    // The library is already on disk here: a failure below returns 1 but leaves it in place.
    // Opening with WriteOnly empties an existing manifest file first.
    if (parser.isSet(manifestFile)) {
        QFile f(parser.value(manifestFile));
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(manifest->toJson()).toJson()) < 0) {
            err << "corvo-photolibgen: cannot write " << parser.value(manifestFile) << "\n";
            return 1;
        }
    }
    // Version, branch and counts come from the manifest, not from options, whose iosVersion and
    // assets stay at their defaults in a demo run.
    QTextStream(stdout) << "wrote " << manifest->assets << " assets (system version " << manifest->iosVersion
                        << ", branch " << manifest->branch << ") to " << options.mediaDir << "; camera roll "
                        << manifest->cameraRoll.size() << ", albums " << manifest->albums.size() << ", bursts "
                        << manifest->bursts.size() << (manifest->videosArePlaceholders ? ", placeholder videos" : "")
                        << "\n";
    return 0;
}
