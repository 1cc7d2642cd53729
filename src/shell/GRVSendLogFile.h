#pragma once

#include "ShellServices.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// What the log bundle tells about one connected device.
struct GRVDeviceFacts
{
    QString deviceName;
    QString serialNumber;
    QString serialNumberForHashing;
    QString family;
    QString productVersion;
    bool airSync = false;
    bool isJailbreak = false;
};

struct GRVSendLogFileEnvironment
{
    ShellServices services;                  // empty fields: the process-wide ones
    QString appSupportFolder;                // empty: MyHelper::getAppSupportPath()
    QString logsFolder;                      // empty: the log's own folder
    // CFBundle... keys of the facts block; empty: this program's.
    QVariantMap bundleInfo;
    // The connected devices, in the pool's order; empty: the device pool's.
    std::function<QList<GRVDeviceFacts>()> connectedDevices;
    // The moment of zipping; empty: now.
    std::function<QDateTime()> clock;
    // Makes the archive (tests break it); empty: GRVZipHelper::zipByPath.
    std::function<bool(const QString &zipPath, const QString &folder, QString *error)> zipper;
};

// The log bundle for support: writes a block of facts (program, system, connected devices)
// into the log, gathers the settings file, each device's photo-sync list and database copy
// (from its session folder) and the log folder into "LogFile" in the temporary folder, zips that into "LogFile.zip" and removes
// it. Only regular files are taken, never through a link, and never the photo-sync host token
// or a pairing record. Blocks on the disk: run it on a worker.
class GRVSendLogFile
{
public:
    using Environment = GRVSendLogFileEnvironment;

    explicit GRVSendLogFile(Environment environment = {});

    // True when the bundle is complete at sendLogZipPath(); otherwise nothing is left there
    // and error says why.
    [[nodiscard]] bool sendLogFile(QString *error = nullptr);
    // Copies the log folder's files and folders into the gathering folder.
    void copyLogFileToFolder();

    const QString &sendLogZipPath() const { return m_sendLogZipPath; }
    const QString &logFolderPath() const { return m_logFolderPath; }

    // The facts of the devices in the process-wide device pool.
    static QList<GRVDeviceFacts> connectedDeviceFacts();

private:
    void writeFacts();
    // folder/name into the gathering folder (or its targetFolder below it).
    void copyNamedFile(const QString &folder, const QString &name, const QString &targetFolder = {});
    void copySessionFiles();
    bool isExcluded(const QString &path) const;

    Environment m_env;
    QString m_logFolderPath;
    QString m_sendLogZipPath;
};
