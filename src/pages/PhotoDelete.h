#pragma once
#include <GRVPhotoEntity.h>

#include <QSet>
#include <QString>

#include <functional>

#include <optional>
#include <vector>

class QObject;

// The delete from the photo page, apart from its dialogs: which path each record takes, the
// two device back-ends behind one interface, and the check afterwards that tells, per record,
// whether it is really gone.
namespace PhotoDelete {

// Files in the camera's folders ("DCIM/": camera roll, user albums, bursts, panoramas, virtual
// albums) go through the camera interface; synced photos through the photo sync.
enum class Path { Camera, PhotoSync };
Path pathOf(const GRVPhotoEntity &record);

struct Plan
{
    GRVPhotoList camera;
    GRVPhotoList photoSync;
};
Plan plan(const GRVPhotoList &records);

// What a back-end says of one record it was asked to delete.
struct Attempt
{
    GRVPhotoEntityPtr record;
    bool reportedDeleted = false;
    QString reason;   // why not, when not
    // The run stopped before it touched the device: the user declined the damaged-photo
    // question, or the damaged photos could not be saved to the computer first.
    bool heldBack = false;
};

enum class Outcome { Deleted, StillOnDevice, NotChecked };
struct ItemReport
{
    GRVPhotoEntityPtr record;
    Outcome outcome = Outcome::NotChecked;
    QString reason;
};
struct Report
{
    std::vector<ItemReport> items;
    // What the photo sync copied to the computer first, and where; empty when nothing.
    QString rescueNote;
    // What the photo sync changed that nobody chose (synced photos it removed besides the
    // chosen ones), by name; empty when nothing.
    QString unchosenNote;
    int count(Outcome outcome) const;
};

// The device as the delete needs it. Every call blocks, is bounded, and runs on a worker.
class Device
{
public:
    virtual ~Device() = default;
    // Where the back-ends report how far they got, in percent (called on the worker).
    void setProgress(std::function<void(int)> progress) { m_progress = std::move(progress); }
    // The camera path: one attempt per record, in order.
    virtual std::vector<Attempt> deleteCameraPhotos(const GRVPhotoList &records) = 0;
    // The photo-sync path. The run asks the damaged-photo question itself in a dialog over
    // dialogHost and deletes nothing when the user declines or the backup fails.
    virtual std::vector<Attempt> deleteSyncedPhotos(const GRVPhotoList &records, QObject *dialogHost) = 0;
    // Reaches a running photo-sync delete (any thread).
    virtual void stop() = 0;
    // Whether the device still holds the file; nullopt when the device does not answer.
    virtual std::optional<bool> fileExists(const QString &devicePath) = 0;
    // The synced photos' keys in a fresh read of the device's database; nullopt when unread.
    virtual std::optional<QSet<int>> syncedPhotoKeys() = 0;
    // Whether the device was unplugged (asked once a check found no answer).
    virtual bool hasLeft() { return false; }
    // The synced photos the photo-sync path put back as they were synced (changed on the
    // device since), once it ran.
    virtual GRVPhotoList replacedPhotos() const { return {}; }
    // What the last photo-sync delete copied to the computer before it changed the device,
    // and where, as the user is told it; empty when nothing.
    virtual QString rescueNote() const { return {}; }
    // What the last photo-sync delete changed of the synced photos nobody chose, by name, as
    // the user is told it; empty when nothing.
    virtual QString unchosenNote() const { return {}; }

protected:
    void progressTo(int percent) const
    {
        if (m_progress)
            m_progress(percent);
    }
    const std::function<void(int)> &progress() const { return m_progress; }

private:
    std::function<void(int)> m_progress;
};

// What the back-ends said of every record of a plan.
struct Attempts
{
    std::vector<Attempt> camera;
    std::vector<Attempt> photoSync;
};
// The deleting part on the calling thread: the photo sync first (its damaged-photo question
// comes before anything is deleted), then the camera; when the photo sync was held back
// nothing at all is deleted.
Attempts attempt(const Plan &plan, Device &device, QObject *dialogHost);
// A whole delete as the page runs it.
struct Run
{
    // What the back-ends said: checked again on the device's next page when the device went
    // before every record was checked.
    Attempts attempts;
    // The check of it, with the rescue note.
    Report report;
    // The device went before every record was checked.
    bool deviceLeft = false;
    // The synced photos the photo sync put back as they were synced.
    GRVPhotoList replaced;
};
// attempt(), then every attempted record checked on the device (verify), on the calling thread.
Run run(const Plan &plan, Device &device, QObject *dialogHost);

// Checks every attempted record on the device. A record is called deleted only when the run
// deleted it and the check confirms it: its file is gone and, for the photo-sync path, it is
// absent from a fresh database read.
Report verify(const std::vector<Attempt> &camera, const std::vector<Attempt> &photoSync, Device &device);
inline Report verify(const Attempts &attempts, Device &device)
{
    return verify(attempts.camera, attempts.photoSync, device);
}

// The notice after a delete; the full list goes to the log.
QString summary(const Report &report);

} // namespace PhotoDelete
