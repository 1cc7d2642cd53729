#pragma once
// A generated photo library in a simulated device's media area, as the device tests set it up:
// only what differs from one test to another is named.
#include <PhotoLibraryGenerator.h>
#include <SimulatedDevice.h>

#include <gtest/gtest.h>

#include <optional>

struct GeneratedLibrary
{
    QString iosVersion = QStringLiteral("9.3");
    int assets = 60;
    quint32 seed = 1;
    bool writeFiles = true;
    bool useFfmpeg = false;   // placeholder clips are enough for these tests, and fast
};

// Writes library onto device; its manifest, or nothing with the generator's error reported as
// a failure of the test.
inline std::optional<photolibgen::PhotoLibraryManifest> generateLibrary(const devicesim::SimulatedDevice &device,
                                                                        const GeneratedLibrary &library)
{
    photolibgen::PhotoLibraryOptions options;
    options.mediaDir = device.mediaPath();
    options.iosVersion = library.iosVersion;
    options.assets = library.assets;
    options.seed = library.seed;
    options.writeFiles = library.writeFiles;
    options.useFfmpeg = library.useFfmpeg;
    QString error;
    auto manifest = photolibgen::PhotoLibraryGenerator::generate(options, &error);
    EXPECT_TRUE(manifest) << error.toStdString();
    return manifest;
}
