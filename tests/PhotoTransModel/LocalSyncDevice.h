/*
 * Answers the sync classes from a host folder in place of a connected device. Device paths go
 * through one mapping into that folder, and both ways of writing end in the same routine, so a
 * refused prefix or a missing parent folder fails them alike. The sync service is a socket pair
 * whose device end goes to the AtcService a test supplies. Tests steer failures through the public
 * fields and can read the lock counters.
 */
#pragma once

#include "AtcService.h"
#include "AthSocketTransport.h"
#include "GRVSyncDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <atomic>

// The simulated device's media area as a local folder, with its photo-sync service on a
// socket pair: the device side of the sync classes in tests.
class LocalSyncDevice final : public GRVSyncDevice {
public:
    LocalSyncDevice(const QString &mediaRoot, const QString &sessionFolder, const QString &version, int family = 1)
        : root_(mediaRoot), session_(sessionFolder), version_(version), family_(family)
    {
    }

    AtcService *service = nullptr;        // without it the sync service is refused
    QString refuseWritesUnder;            // device paths starting with this fail to write
    std::atomic_int lockTaken{0}, lockReleased{0};
    bool lockAvailable = true;

    QString uniqueKey() const override { return QStringLiteral("SIMSERIAL01"); }
    QString productVersion() const override { return version_; }
    int familyCode() const override { return family_; }
    QString serialNumberForHashing() const override { return QStringLiteral("SIMHASH01"); }
    qint32 timeZoneOffsetFromUTC() const override { return 0; }
    QString sessionFolder() const override { return session_; }

    // Leading slashes are dropped, so "/DCIM/a" and "DCIM/a" both become root_/DCIM/a. The removal
    // works on a copy of the argument.
    QString local(const QString &devicePath) const { return root_ + QLatin1Char('/') + QString(devicePath).remove(QRegularExpression("^/+")); }
    bool fileExists(const QString &p) override { return QFileInfo::exists(local(p)); }
    bool makeDirectory(const QString &p) override { return QDir().mkpath(local(p)); }
    bool removeFile(const QString &p) override { return QFile::remove(local(p)); }
    bool copyFileToHost(const QString &p, const QString &host, QString *error) override
    {
        // QFile::copy does not overwrite, so an older host file has to go first.
        QFile::remove(host);
        if (QFile::copy(local(p), host))
            return true;
        *error = QStringLiteral("copy of %1 failed").arg(p);
        return false;
    }
    bool copyFileToDevice(const QString &host, const QString &p, QString *error) override
    {
        QFile in(host);
        if (!in.open(QIODevice::ReadOnly)) {
            *error = in.errorString();
            return false;
        }
        return writeDataToDevice(in.readAll(), p, error);
    }
    bool writeDataToDevice(const QByteArray &data, const QString &p, QString *error) override
    {
        // The prefix is compared with the path as given, before leading slashes are dropped:
        // "/DCIM" does not stop "DCIM/a".
        if (!refuseWritesUnder.isEmpty() && p.startsWith(refuseWritesUnder)) {
            *error = QStringLiteral("write refused: %1").arg(p);
            return false;
        }
        // The parent is not created here, so a caller that skipped makeDirectory() gets a failure.
        if (!QFileInfo(local(p)).dir().exists()) {
            *error = QStringLiteral("no folder for %1").arg(p);
            return false;
        }
        // QSaveFile puts the new content in place at commit, so a failed write leaves an earlier
        // file as it was.
        QSaveFile out(local(p));
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
            *error = out.errorString();
            return false;
        }
        return true;
    }
    // A folder on the host answers every write.
    bool lastWriteUnanswered() const override { return false; }
    std::unique_ptr<AthTransport> openSyncService(QString *error) override
    {
        if (!service) {
            *error = QStringLiteral("no photo-sync service");
            return nullptr;
        }
        auto [host, device] = AthSocketTransport::createPair();
        service->serve(std::move(device));
        // Return does not move a structured binding by itself, hence the explicit move.
        return std::move(host);
    }
    bool startSync() override
    {
        if (!lockAvailable)
            return false;
        ++lockTaken;
        return true;
    }
    void endSync() override { ++lockReleased; }

private:
    QString root_, session_, version_;
    int family_;
};
