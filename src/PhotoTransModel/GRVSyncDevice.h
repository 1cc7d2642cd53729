#pragma once

#include "AthTransport.h"
#include "GRVPhotoSource.h"
#include "GRVTransferFiles.h"

#include <QByteArray>
#include <QString>

#include <memory>

// What the photo sync needs of the device it talks to. The production binding sits on the
// device object of the pool; tests and the demo bind the simulated device. Device paths are
// in the media area ("/Photos/Sync/PhotoLibrary.plist", "PhotoData/Photos.sqlite").
class GRVSyncDevice : public GRVTransferFiles {
public:

    virtual QString uniqueKey() const = 0;
    virtual QString productVersion() const = 0;
    virtual int familyCode() const = 0;
    virtual QString serialNumberForHashing() const = 0;
    virtual qint32 timeZoneOffsetFromUTC() const = 0;
    // The device's own working folder on the host (its session folder).
    virtual QString sessionFolder() const = 0;

    virtual bool makeDirectory(const QString &devicePath) = 0;
    virtual bool removeFile(const QString &devicePath) = 0;
    // Every byte or nothing: on failure nothing is left at the target and *error says why.
    [[nodiscard]] virtual bool copyFileToDevice(const QString &hostPath, const QString &devicePath, QString *error) = 0;
    [[nodiscard]] virtual bool writeDataToDevice(const QByteArray &data, const QString &devicePath, QString *error) = 0;
    // The last writeDataToDevice failed without the device's answer (cut by its limit, or its
    // connection went): the device may still carry it out. One that cannot tell says so.
    virtual bool lastWriteUnanswered() const { return true; }

    // Removes the temporary files of uploads to this device whose end the device did not answer
    // (a busy phone makes such a file after the call was given up); the number removed. Asked
    // under the sync lock, where no upload of ours is under way.
    virtual int removeCutUploads() { return 0; }

    // A fresh connection to the device's photo-sync service; nothing, with *error, when refused.
    virtual std::unique_ptr<AthTransport> openSyncService(QString *error) = 0;

    // Whether the device still answers a quick question (the sync asks when it heard nothing
    // for a while); false once it stopped answering.
    virtual bool answers() { return true; }

    // Takes the device's sync lock for the whole sync (endSync releases it); false when
    // another holder keeps it.
    [[nodiscard]] virtual bool startSync() = 0;
    // Ends a startSync waiting for another holder's lock (Stop); the next startSync waits again.
    virtual void cancelLockWait() {}
    // A new run may wait again (a Stop of an earlier run is forgotten).
    virtual void allowLockWait() {}
    // Why the last startSync did not take the lock, as the device's answer says it (another
    // holder only when the device said so); empty when it was taken.
    virtual QString syncLockError() const { return {}; }
    // The lock was taken on a connection that was cut since: the device no longer holds it for
    // this program. A run asks after any cut, and takes the lock again or stops.
    virtual bool syncLockLost() { return false; }

    // What the photo model needs to read this device's library, its database copy in
    // sessionFolderPath. By default the device's files serve it without folder listings or
    // file lengths (enough for the readers the sync runs use).
    virtual GRVPhotoSource photoSource(const QString &sessionFolderPath);
};
