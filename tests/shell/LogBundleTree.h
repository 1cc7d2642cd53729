#pragma once
// The files a log bundle is made of, laid out under a ShellHome: the settings file, the
// photo-sync list, a lone database journal, a nested log folder with ".DS_Store" files at two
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
        writeFile(temp + "/PhotoLibrary.plist", "<plist/>");
        writeFile(temp + "/Photos.sqlite-wal", "journal");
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
                            "PhotoLibrary.plist",
                            "Photos.sqlite-wal"};
        entries.sort();
        return entries;
    }

    QString logs;
};

} // namespace shelltest
