// The log bundle: the facts written into the log, what is gathered and zipped, and what is
// never taken.
#include "GRVSendLogFile.h"
#include "LogBundleTree.h"
#include "ZipReader.h"

#include <QFileInfo>

using namespace shelltest;

namespace {

// Runs the log bundler over the tree LogBundleHome lays out, then reads the finished zip back to
// compare entry names, bytes and dates. Each test takes environment(), builds a bundler from it,
// calls sendLogFile() and inspects the zip path and the gathering folder. The services are
// pointers into the fixture's own objects, and the clock and device list are lambdas over its
// members, so a bundler must not outlive its test.
class SendLogFile : public LogBundleHome
{
protected:
    GRVSendLogFile::Environment environment()
    {
        GRVSendLogFile::Environment env;
        env.services.tempFolder = temp;
        env.appSupportFolder = home;
        env.services.log = log.get();
        env.services.software = software.get();
        env.services.defaults = defaults.get();
        // The list is read when the bundler calls this, so a test sets devices before
        // sendLogFile(), not before environment().
        env.connectedDevices = [this] { return devices; };
        env.clock = [this] { return now; };
        return env;
    }

    QList<GRVDeviceFacts> devices;
    const QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(10, 20, 30));
};

TEST_F(SendLogFile, TheBundleHoldsExactlyTheNamedFilesAndTheLogFolder)
{
    GRVSendLogFile bundle(environment());
    QString error;
    ASSERT_TRUE(bundle.sendLogFile(&error)) << error.toStdString();
    EXPECT_EQ(bundle.sendLogZipPath(), temp + "/LogFile.zip");
    EXPECT_FALSE(QFileInfo::exists(bundle.logFolderPath())) << "the gathering folder goes";

    const auto entries = readZip(bundle.sendLogZipPath());
    ASSERT_TRUE(entries);
    // Both lists are sorted, so equality catches a missing entry as well as an extra one, such as
    // a ".DS_Store", a linked file or the pairing record.
    EXPECT_EQ(entries->keys(), expectedEntries());
    EXPECT_EQ(entries->value("Session/SERIAL-A/Photos.sqlite-wal").bytes, "journal");
    EXPECT_EQ(entries->value("Session/SERIAL-B/Photos.sqlite").bytes, "database");
    EXPECT_EQ(entries->value("LogsFolder/old/deeper/c.log").bytes, "gamma");
    EXPECT_EQ(entries->value("GRVSoftware-Info.plist").bytes, readAll(settingsPath));
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Entries carry the clock minus one day, here 2026-05-03 10:20:30. Two seconds are allowed
        // because zip times in the classic format have two-second steps.
        EXPECT_LE(qAbs(it->date.secsTo(now.addSecs(-86400))), 2);
        // Both files reachable only through links hold these bytes, so a followed link is caught
        // under whatever entry name it got.
        EXPECT_NE(it->bytes, "outside");
        EXPECT_NE(it->bytes, "TOKEN");
        EXPECT_FALSE(it->bytes.contains("HostPrivateKey"));
    }
    // Deleting the gathering folder must not reach through a link and take the linked file with
    // it.
    EXPECT_EQ(readAll(dir.path() + "/outside/secret.txt"), "outside");
}

TEST_F(SendLogFile, TheFactsNameTheProgramTheSystemAndEachDevice)
{
    struct Case
    {
        const char *name;
        QList<GRVDeviceFacts> devices;
    };
    const Case cases[] = {
        {"NoDevice", {}},
        {"TwoDevices",
         {{"Ann's iPhone", "F2LSERIAL1", "abcdef0123", "iPhone_6S", "9.3.5", true, false},
          {"My iPad", "DMPSERIAL2", "9876fedcba", "iPad_Air", "8.1.2", false, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        devices = c.devices;
        // The log grows from case to case. Without this offset the lines of the first run would
        // satisfy the checks of the second.
        const qsizetype before = logText().size();
        GRVSendLogFile bundle(environment());
        ASSERT_TRUE(bundle.sendLogFile());
        const QString facts = QString::fromUtf8(logText().mid(before));

        // Lines ending in "is " are checked by label only, since their values depend on the
        // machine running the test.
        for (const char *line : {"--------- SoftWare Info ---------", "Software Identifier is org.corvophoto.CorvoPhoto",
                                 "Software Name is CorvoPhoto", "Software Version is 1.2.3.20160324",
                                 "--------- GRVSofeWare Info ---------", "Software build Date is 20160324",
                                 "--------- System Info ---------", "OS SystemName is ", "OS PhysicalMemory is ",
                                 "Disk TotalSize is ", "Disk FreeSize is ", "Current User is "})
            EXPECT_TRUE(facts.contains(QLatin1String(line))) << line;
        EXPECT_FALSE(facts.contains("MinimumSystemVersion"));
        EXPECT_EQ(facts.count("--------- iPod Device Info ---------"), c.devices.size());
        for (const GRVDeviceFacts &d : c.devices) {
            EXPECT_TRUE(facts.contains("Device Name is " + d.deviceName));
            EXPECT_TRUE(facts.contains("SerialNumber is " + d.serialNumber));
            EXPECT_TRUE(facts.contains("SerialNumberForHashing is " + d.serialNumberForHashing));
            EXPECT_TRUE(facts.contains("Family is " + d.family));
            EXPECT_TRUE(facts.contains("IOS Version is " + d.productVersion));
        }
        if (!c.devices.isEmpty()) {
            EXPECT_TRUE(facts.contains("AirSync is YES\n") || facts.contains("AirSync is YES\r"));
            // The two devices carry opposite flags, so both answers have to appear.
            EXPECT_TRUE(facts.contains("Jailbreaked is YES"));
            EXPECT_TRUE(facts.contains("Jailbreaked is NO"));
        }
        EXPECT_FALSE(facts.contains("TOKEN"));
    }
}

TEST_F(SendLogFile, TwiceGivesTheSameEntriesAndLeftoversOfACrashAreNotZipped)
{
    GRVSendLogFile first(environment());
    ASSERT_TRUE(first.sendLogFile());
    // An unreadable zip becomes an empty list here, which the last check against expectedEntries()
    // then fails.
    const QStringList firstEntries = readZip(first.sendLogZipPath()).value_or(QMap<QString, ZipEntry>()).keys();

    // A crashed run left its gathering folder behind.
    writeFile(temp + "/LogFile/stale.txt", "stale");
    // This leftover sits where the real logs are gathered, so merging into the old folder would
    // zip it.
    writeFile(temp + "/LogFile/LogsFolder/stale.log", "stale");
    GRVSendLogFile second(environment());
    ASSERT_TRUE(second.sendLogFile());
    EXPECT_EQ(readZip(second.sendLogZipPath()).value_or(QMap<QString, ZipEntry>()).keys(), firstEntries);
    EXPECT_EQ(firstEntries, expectedEntries());
}

TEST_F(SendLogFile, AFailingArchiveLeavesNoZip)
{
    GRVSendLogFile::Environment env = environment();
    // Writes a partial file before failing, so the test shows that the bundler itself removes what
    // a failed zipper left.
    env.zipper = [](const QString &zipPath, const QString &, QString *error) {
        writeFile(zipPath, "PK half an archive");
        *error = "disk full";
        return false;
    };
    GRVSendLogFile bundle(env);
    QString error;
    EXPECT_FALSE(bundle.sendLogFile(&error));
    EXPECT_EQ(error, "disk full");
    EXPECT_FALSE(QFileInfo::exists(bundle.sendLogZipPath()));
    EXPECT_FALSE(QFileInfo::exists(bundle.logFolderPath()));
}

TEST_F(SendLogFile, MissingSourcesAreSkipped)
{
    QFile::remove(settingsPath);
    QFile::remove(home + "/Session/SERIAL-A/PhotoLibrary.plist");
    GRVSendLogFile::Environment env = environment();
    env.logsFolder = home + "/no-logs-here";
    GRVSendLogFile bundle(env);
    ASSERT_TRUE(bundle.sendLogFile());
    const auto entries = readZip(bundle.sendLogZipPath());
    ASSERT_TRUE(entries);
    // Of the eight expected entries the settings file, one sync list and the four under LogsFolder
    // are gone, which leaves two.
    EXPECT_EQ(entries->keys(), (QStringList{"Session/SERIAL-A/Photos.sqlite-wal", "Session/SERIAL-B/Photos.sqlite"}));
}

} // namespace
