/*
 * Checks the per-device settings, space figures and registry of GRVInformation without a device:
 * deviceWithKey() supplies a source with fixed answers. Settings live in a property list at
 * <config folder>/<device key>/, are read by parseConfigurationFile() and written by
 * saveConfigurationFile(). The tests write or inspect that file directly, so its location and key
 * names are part of what they pin down.
 */
#include "GRVInformation.h"
#include "GRVInformationManager.h"
#include "GRVPhotoEntity.h"

#include <PropertyList.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

GRVPhotoSource deviceWithKey(const QString &key)
{
    GRVPhotoSource s;
    s.uniqueKey = key;
    s.productVersion = QStringLiteral("9.3");
    // The figures are capacity and free space: 12 GiB and 3 GiB. The capacity is deliberately not
    // a size that the model reports unchanged.
    s.diskUsage = [] { return GRVDiskUsage{qint64(12) << 30, qint64(3) << 30, true}; };
    return s;
}

// Worked out at run time, because the default export folder depends on the home of the user
// running the tests.
QString homePictures()
{
    return QDir::homePath() + QStringLiteral("/Pictures");
}

TEST(GRVInformationSettings, ReadsWhatIsThereAndDefaultsTheRest)
{
    const struct {
        const char *name;
        QByteArray content;   // empty: no file
        bool quickList;
        QString exportPath, importPath, saveExport;
    } cases[] = {
        {"no file", {}, false, homePictures(), QStringLiteral("Show_PhotoLibrary_Btn"), QStringLiteral("")},
        {"only QuickList", PropertyList::toData(QVariantMap{{QStringLiteral("QuickList"), true}}), true, homePictures(),
         QStringLiteral("Show_PhotoLibrary_Btn"), QStringLiteral("")},
        {"corrupt", QByteArrayLiteral("<plist><dict><key>Quick"), false, homePictures(),
         QStringLiteral("Show_PhotoLibrary_Btn"), QStringLiteral("")},
        {"wrong types", PropertyList::toData(QVariantMap{{QStringLiteral("QuickList"), QStringLiteral("yes")},
                                                         {QStringLiteral("SaveExportPath"), QStringLiteral("/tmp/x")}}),
         false, homePictures(), QStringLiteral("Show_PhotoLibrary_Btn"), QStringLiteral("/tmp/x")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir config;
        GRVInformation info(deviceWithKey(QStringLiteral("SERIAL1")), config.path());
        if (!c.content.isEmpty()) {
            // The model does not create the device's folder by being constructed, so the test
            // makes it before writing the file.
            QDir().mkpath(config.filePath(QStringLiteral("SERIAL1")));
            QFile f(info.configurationFilePath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        info.parseConfigurationFile();
        EXPECT_EQ(info.isQuickList(), c.quickList);
        EXPECT_EQ(info.defautExportPath(), c.exportPath);
        EXPECT_EQ(info.defautImportPath(), c.importPath);
        EXPECT_EQ(info.saveExportPath(), c.saveExport);
        // The current paths start from the defaults, not from the saved export path: in the last
        // case saveExportPath is /tmp/x but currentExportPath is still the pictures folder.
        EXPECT_EQ(info.currentExportPath(), c.exportPath);
        EXPECT_EQ(info.currentImportPath(), c.importPath);
    }
}

TEST(GRVInformationSettings, RoundTripsThroughTheFile)
{
    QTemporaryDir config;
    {
        GRVInformation info(deviceWithKey(QStringLiteral("SERIAL1")), config.path());
        info.parseConfigurationFile();
        info.setIsQuickList(true);
        info.setDefautExportPath(QStringLiteral("/data/Export Here"));
        info.setDefautImportPath(QStringLiteral("Holidays \u00e9t\u00e9"));
        info.setSaveExportPath(QStringLiteral("/data/last"));
        // Current paths last only for the session. This one must be absent from the file, and
        // after reloading the current path is the default again.
        info.setCurrentExportPath(QStringLiteral("/not/saved"));
        ASSERT_TRUE(info.saveConfigurationFile());
        ASSERT_TRUE(info.saveConfigurationFile());   // replaces the file
    }
    const QString path = config.filePath(QStringLiteral("SERIAL1/ziridezivevaduvo.plist"));
    const auto root = PropertyList::readFile(path);
    ASSERT_TRUE(root);
    // The keys are the stored format, spelling included: changing DefautImporrtPath would lose
    // that setting in files already written. A QMap returns its keys sorted, which fixes the order
    // of this list.
    EXPECT_EQ(root->toMap().keys(), (QStringList{QStringLiteral("DefautExportPath"), QStringLiteral("DefautImporrtPath"),
                                                 QStringLiteral("QuickList"), QStringLiteral("SaveExportPath")}));
    // Exactly one file after two saves means that replacing it left no temporary file behind.
    EXPECT_EQ(QDir(config.filePath(QStringLiteral("SERIAL1"))).entryList(QDir::Files), QStringList{QStringLiteral("ziridezivevaduvo.plist")});

    GRVInformation again(deviceWithKey(QStringLiteral("SERIAL1")), config.path());
    again.parseConfigurationFile();
    EXPECT_TRUE(again.isQuickList());
    EXPECT_EQ(again.defautExportPath(), QStringLiteral("/data/Export Here"));
    EXPECT_EQ(again.defautImportPath(), QStringLiteral("Holidays \u00e9t\u00e9"));
    EXPECT_EQ(again.saveExportPath(), QStringLiteral("/data/last"));
    EXPECT_EQ(again.currentExportPath(), QStringLiteral("/data/Export Here"));
}

TEST(GRVInformationSettings, ADeviceKeyThatIsNoFolderNameWritesNothing)
{
    // Joined to the config folder, these keys would lead to its parent, to a sibling, to a nested
    // folder and to the config folder itself. None of them names one folder directly inside it.
    for (const char *key : {"..", "../escape", "a/b", ""}) {
        SCOPED_TRACE(key);
        QTemporaryDir root;
        // The config folder sits one level below root, so that "../escape" would land in
        // root/escape, where the check below sees it. The config folder itself is not created
        // either.
        const QString config = root.filePath(QStringLiteral("config"));
        GRVInformation info(deviceWithKey(QString::fromLatin1(key)), config);
        info.parseConfigurationFile();
        EXPECT_FALSE(info.saveConfigurationFile());
        EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
}

TEST(GRVInformation, SpaceFiguresUseTheNominalCapacity)
{
    GRVInformation info(deviceWithKey(QStringLiteral("SERIAL1")), QStringLiteral("/nonexistent"));
    // The figures are filled in by this call, so it must come before the getters.
    info.loadFreeSize();
    // 17179869184 is 16 GiB: the reported 12 GiB is raised to the nominal capacity. The space in
    // use is counted from that, 16 - 3 = 13 GiB, not 12 - 3 = 9.
    EXPECT_EQ(info.totalSize(), qint64(17179869184));
    EXPECT_EQ(info.freeSize(), qint64(3) << 30);
    EXPECT_EQ(info.occupySize(), qint64(17179869184) - (qint64(3) << 30));
}

TEST(GRVInformationManager, MapsDeviceKeysToModels)
{
    GRVInformationManager manager;
    auto info = std::make_shared<GRVInformation>(deviceWithKey(QStringLiteral("K1")), QStringLiteral("/nonexistent"));
    manager.setInformation(QStringLiteral("K1"), info);
    // Comparing the shared pointers shows that the manager hands back the same model, not a copy.
    // An unknown key gives a null pointer, as the check after the removal shows.
    EXPECT_EQ(manager.information(QStringLiteral("K1")), info);
    EXPECT_EQ(manager.informationDic().size(), 1);
    manager.removeInformation(QStringLiteral("K1"));
    EXPECT_FALSE(manager.information(QStringLiteral("K1")));
    EXPECT_EQ(&GRVInformationManager::shareInstance(), &GRVInformationManager::shareInstance());
}

} // namespace
