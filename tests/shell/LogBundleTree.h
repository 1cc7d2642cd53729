#pragma once
// The files a log bundle is made of, laid out under a ShellHome: the settings file, two
// devices' session folders (a sync list, a database, a lone database journal), a nested log folder with ".DS_Store" files at two
// depths, links out of it, the photo-sync host token and a pairing record.

#include "ShellTestSupport.h"

#include <QFileInfo>

namespace shelltest {

class LogBundleHome : public ShellHome
{
protected:
    void SetUp() override
    {
        ShellHome::SetUp();
        logs = home + "/LogsFolder";
        // Two devices' session folders; leftovers at the top of the temporary folder are not taken.
        writeFile(home + "/Session/SERIAL-A/PhotoLibrary.plist", "<plist/>");
        writeFile(home + "/Session/SERIAL-A/Photos.sqlite-wal", "journal");
        writeFile(home + "/Session/SERIAL-A/CurrentLibraryUUID.plist", "uuid");
        writeFile(home + "/Session/SERIAL-B/Photos.sqlite", "database");
        writeFile(home + "/Session/SERIAL-B/pair.plist",
                  PropertyList::toData(QVariantMap{{"HostPrivateKey", QByteArray("key")}, {"HostID", "Y"}}));
        writeFile(temp + "/Photos.sqlite", "a stale copy");
        writeFile(dir.path() + "/outside-session/Photos.sqlite", "outside");
        ASSERT_TRUE(QFile::link(dir.path() + "/outside-session", home + "/Session/SERIAL-LINK"));
        writeFile(logs + "/a.txt", "alpha");
        writeFile(logs + "/.DS_Store", "finder");
        writeFile(logs + "/old/b.txt", "beta");
        writeFile(logs + "/old/.DS_Store", "finder");
        writeFile(logs + "/old/deeper/c.log", "gamma");
        writeFile(dir.path() + "/outside/secret.txt", "outside");
        ASSERT_TRUE(QFile::link(dir.path() + "/outside", logs + "/linked-folder"));
        ASSERT_TRUE(QFile::link(dir.path() + "/outside/secret.txt", logs + "/linked-file.txt"));
        writeFile(logs + "/host-token.bin", "TOKEN");
        defaults->setObject(QString(logs + "/host-token.bin"), "HostGrappaPath");
        writeFile(logs + "/old/pair.plist",
                  PropertyList::toData(QVariantMap{{"HostPrivateKey", QByteArray("key")}, {"HostID", "X"}}));
        log->writeInfoLog("a line before the bundle");
    }

    // Every entry a bundle of this tree holds.
    QStringList expectedEntries() const
    {
        QStringList entries{"GRVSoftware-Info.plist",
                            "LogsFolder/" + QFileInfo(log->logFilePath()).fileName(),
                            "LogsFolder/a.txt",
                            "LogsFolder/old/b.txt",
                            "LogsFolder/old/deeper/c.log",
                            "Session/SERIAL-A/PhotoLibrary.plist",
                            "Session/SERIAL-A/Photos.sqlite-wal",
                            "Session/SERIAL-B/Photos.sqlite"};
        entries.sort();
        return entries;
    }

    QString logs;
};

} // namespace shelltest
