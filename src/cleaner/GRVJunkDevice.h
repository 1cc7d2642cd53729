#pragma once

#include "AFCLanes.h"
#include "AMFileEntity.h"
#include "DeviceFileResult.h"
#include "DeviceReach.h"
#include "GRVPhotoLibraryRepair.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class GRVFileSystem;
class GRVIPod;

// What the junk cleaner learns of one device path without following a link.
using GRVJunkFileInfo = DeviceFileState;

// What a step that deletes, replaces or walks a device path learns of it, component by
// component, through the file service's own file information (which reports a link as a link).
struct GRVJunkPathCheck {
    enum class State {
        Present,   // every folder on the way is a folder and the path is of the expected type
        Missing,   // the path (or a folder on the way) is not there: nothing to delete
        Refused,   // a link or another type on the way or at the end: never touched
        Unanswered,   // the device did not answer about the path or a folder on the way: kept
    };
    State state = State::Missing;
    GRVJunkFileInfo info;   // the path's own information when Present
    QString reason;         // why when Refused or Unanswered

    bool present() const { return state == State::Present; }
    bool refused() const { return state == State::Refused; }
    // Neither there nor known to be missing: what is on the way cannot be told, so nothing on it
    // may change.
    bool kept() const { return state == State::Refused || state == State::Unanswered; }
};

// What the device answered about one path asked in a batch (GRVJunkQuestions).
struct GRVJunkAnswer {
    enum class State {
        There,      // the path is there: its information, or a folder's names
        NotThere,   // the device says it is not there (or, for a listing, not a folder)
        Refused,    // the device answered, and would not say (why: its words)
        NoAnswer,   // the answer did not come, or the device could not be asked
    };
    State state = State::NoAnswer;
    QString why;            // Refused: what the device said ("permission denied", "busy")
    GRVJunkFileInfo info;   // fileInfos, There: the path's own information (a link's own)
    QStringList names;      // folderNames, There: the folder's entries as the device spells them

    bool there() const { return state == State::There; }
    // Whether the path is there or not is known: the device said which.
    bool known() const { return state == State::There || state == State::NotThere; }
};

// What the removal of a folder with everything in it did.
struct GRVJunkFolderRemoval {
    DeviceFileResult result;   // a failure when anything stayed
    qint64 freed = 0;          // the bytes of the regular files that went (links free nothing)
};

// Pairs of device paths: from, to.
using GRVJunkPathPairs = QList<QPair<QString, QString>>;

// Many questions and changes to the device at once, done side by side where the device allows
// it; what makes that possible (more connections) is held until this object goes. Every call
// gives one outcome per path (or pair), in the order given.
class GRVJunkQuestions {
public:
    virtual ~GRVJunkQuestions() = default;
    // Each path's information without following a link.
    [[nodiscard]] virtual std::vector<GRVJunkAnswer> fileInfos(const QStringList &paths) = 0;
    // The names of each folder's entries (links listed as links).
    [[nodiscard]] virtual std::vector<GRVJunkAnswer> folderNames(const QStringList &folders) = 0;
    // Removes each path (a file, a link or an empty folder). A path found gone when it was asked
    // again (its first answer did not come) counts as removed.
    [[nodiscard]] virtual std::vector<DeviceFileResult> removals(const QStringList &paths) = 0;
    // The whole of each regular file of at most GRVJunkDeviceFiles::kMaxWholeRead bytes; none
    // where the path is no such file or could not be read. The caller keeps a batch small
    // enough to hold.
    [[nodiscard]] virtual std::vector<std::optional<QByteArray>> reads(const QStringList &paths) = 0;
    // Each copy on the device to a path that must not exist yet.
    [[nodiscard]] virtual std::vector<DeviceFileResult> copies(const GRVJunkPathPairs &fromTo) = 0;
    // Each file given a second name on the device (a hard link; to: a path that must not exist
    // yet). Made at most once each: a link whose answer did not come is not made again.
    [[nodiscard]] virtual std::vector<DeviceFileResult> links(const GRVJunkPathPairs &fromTo) = 0;
    [[nodiscard]] virtual std::vector<DeviceFileResult> renames(const GRVJunkPathPairs &fromTo) = 0;
    // Each folder with everything in it; links, inside it or the folder itself, go as links.
    [[nodiscard]] virtual std::vector<GRVJunkFolderRemoval> folderRemovals(const QStringList &folders) = 0;
};

// Questions passed on to others: what changes some of them derives from this.
class GRVJunkQuestionsThrough : public GRVJunkQuestions {
public:
    explicit GRVJunkQuestionsThrough(GRVJunkQuestions &inner) : inner_(inner) {}
    explicit GRVJunkQuestionsThrough(std::unique_ptr<GRVJunkQuestions> owned) : owned_(std::move(owned)), inner_(*owned_) {}

    std::vector<GRVJunkAnswer> fileInfos(const QStringList &paths) override { return inner_.fileInfos(paths); }
    std::vector<GRVJunkAnswer> folderNames(const QStringList &folders) override { return inner_.folderNames(folders); }
    std::vector<DeviceFileResult> removals(const QStringList &paths) override { return inner_.removals(paths); }
    std::vector<std::optional<QByteArray>> reads(const QStringList &paths) override { return inner_.reads(paths); }
    std::vector<DeviceFileResult> copies(const GRVJunkPathPairs &fromTo) override { return inner_.copies(fromTo); }
    std::vector<DeviceFileResult> links(const GRVJunkPathPairs &fromTo) override { return inner_.links(fromTo); }
    std::vector<DeviceFileResult> renames(const GRVJunkPathPairs &fromTo) override { return inner_.renames(fromTo); }
    std::vector<GRVJunkFolderRemoval> folderRemovals(const QStringList &folders) override
    {
        return inner_.folderRemovals(folders);
    }

protected:
    GRVJunkQuestions &inner() { return inner_; }

private:
    std::unique_ptr<GRVJunkQuestions> owned_;
    GRVJunkQuestions &inner_;
};

// The device file operations of the junk cleaner, on paths relative to the media area. Every
// change reports its outcome; copies succeed only when every byte went through. The cleaner's
// one seam: GRVJunkDeviceOnFileSystem carries it out on a connected device, tests wrap it to
// inject faults.
class GRVJunkDeviceFiles {
public:
    virtual ~GRVJunkDeviceFiles() = default;

    // None when the path does not exist (or the device cannot be asked).
    [[nodiscard]] virtual std::optional<GRVJunkFileInfo> fileInfo(const QString &path) = 0;
    // The entries directly inside a folder (links listed as links, never followed); none when
    // the folder cannot be listed.
    [[nodiscard]] virtual std::optional<QList<AMFileEntity>> items(const QString &folder) = 0;
    // Up to length bytes from offset (fewer only at the end of the file); none on a failure.
    [[nodiscard]] virtual std::optional<QByteArray> read(const QString &path, qint64 offset, qint64 length) = 0;
    // Questions and changes in batches. By default one after another through the single calls;
    // where an information does not come, the path's folder is listed: NotThere only when that
    // listing came without the name, NoAnswer otherwise (a listing that did not come is NoAnswer).
    [[nodiscard]] virtual std::unique_ptr<GRVJunkQuestions> questions();

    // The path checked from the media root down: each folder on the way must be a folder (not
    // a link, which the device would follow) and the path itself of expectedType
    // (AMFileEntity::File or Folder). An unsafe path text is refused. knownFolders, when given,
    // holds the folders one piece of work found to be folders already (and learns new ones): a
    // clean asks the device about "DCIM" once, not once per photo.
    // asking, when given, asks about the components all at once (one round trip, not one each).
    [[nodiscard]] GRVJunkPathCheck checkPath(const QString &path, uint32_t expectedType,
                                             QSet<QString> *knownFolders = nullptr, GRVJunkQuestions *asking = nullptr);

    // The whole file when it is a regular file of at most maxBytes; none otherwise.
    [[nodiscard]] std::optional<QByteArray> readWhole(const QString &path, qint64 maxBytes = kMaxWholeRead);
    static constexpr qint64 kMaxWholeRead = qint64(256) << 20;

    // Device to computer; refuses nothing on the computer side (the caller picks a fresh path).
    virtual DeviceFileResult download(const QString &devicePath, const QString &localPath) = 0;
    // Computer (or bytes) to a device path that must not exist yet.
    virtual DeviceFileResult upload(const QString &localPath, const QString &devicePath) = 0;
    virtual DeviceFileResult writeData(const QByteArray &data, const QString &devicePath) = 0;
    // A copy on the device to a path that must not exist yet.
    virtual DeviceFileResult copyOnDevice(const QString &sourcePath, const QString &targetPath) = 0;
    // A second name of the file (a hard link) at a path that must not exist yet; no byte of the
    // file moves. Refused (an answer: NotSupported) where these operations make no links.
    virtual DeviceFileResult linkOnDevice(const QString &sourcePath, const QString &linkPath);
    virtual DeviceFileResult rename(const QString &oldPath, const QString &newPath) = 0;
    // A file, a link or an empty folder.
    virtual DeviceFileResult unlink(const QString &path) = 0;
    // A folder with everything in it.
    virtual DeviceFileResult unlinkFolder(const QString &path) = 0;
    // unlinkFolder, with the bytes of the regular files that went.
    [[nodiscard]] GRVJunkFolderRemoval removeFolder(const QString &path);

    // The device's sync lock, with a bounded wait that a set stop flag ends early.
    virtual DeviceFileResult lockSync(const std::atomic<bool> *stop) = 0;
    virtual void unlockSync() = 0;
    // The lock taken went with its connection: the device no longer holds it for us.
    virtual bool syncLockLost() { return false; }

    // The photo-library repair's view of these operations (it holds a reference to this object).
    GRVPhotoLibraryRepair::Files repairFiles();

    // Whether the device is still there and answering, asked where something on it failed or
    // was not as expected, so that neither an unplug nor a frozen device is told as another
    // cause. A device decides it by its attachment and its own state (DeviceReach); without
    // one, a device that does not describe its photo folder counts as gone.
    virtual DeviceReach reach();
};

// Questions asked side by side on lanes (none: every answer NoAnswer).
std::unique_ptr<GRVJunkQuestions> junkQuestionsOnLanes(std::unique_ptr<AFCLanes> lanes);

// A connected device as the junk cleaner sees it.
struct GRVJunkDevice {
    std::shared_ptr<GRVJunkDeviceFiles> files;
    QString serialNumber;        // names the host backup folder (only when a safe path component)
    QString productVersion;      // "9.3.2"
    QString sessionFolder;       // host folder for private working copies of the photo database
    QString backupRoot;          // host folder of the pristine database backups ("<app support>/CleanBackup")

    // The major version number ("10.2" is 10); 8 when the version is missing, as the device layer reads it.
    int majorVersion() const;

    // The junk cleaner's view of a loaded device: its shared file system, its session folder,
    // backups under the application-support folder.
    static GRVJunkDevice fromIPod(const std::shared_ptr<GRVIPod> &ipod);
};

// GRVJunkDeviceFiles on a device's file system object (its shared media connection and sync lock).
class GRVJunkDeviceOnFileSystem : public GRVJunkDeviceFiles {
public:
    // owner keeps the file system alive (the device object), and may be null when the caller does.
    // moreConnections opens more connections to the media area for questions in batches (none:
    // they are asked on the file system's own connection).
    GRVJunkDeviceOnFileSystem(GRVFileSystem &fileSystem, std::shared_ptr<void> owner = nullptr,
                              AFCLanes::Opener moreConnections = {});

    std::optional<GRVJunkFileInfo> fileInfo(const QString &path) override;
    std::optional<QList<AMFileEntity>> items(const QString &folder) override;
    std::optional<QByteArray> read(const QString &path, qint64 offset, qint64 length) override;
    std::unique_ptr<GRVJunkQuestions> questions() override;
    DeviceFileResult download(const QString &devicePath, const QString &localPath) override;
    DeviceFileResult upload(const QString &localPath, const QString &devicePath) override;
    DeviceFileResult writeData(const QByteArray &data, const QString &devicePath) override;
    DeviceFileResult copyOnDevice(const QString &sourcePath, const QString &targetPath) override;
    DeviceFileResult linkOnDevice(const QString &sourcePath, const QString &linkPath) override;
    DeviceFileResult rename(const QString &oldPath, const QString &newPath) override;
    DeviceFileResult unlink(const QString &path) override;
    DeviceFileResult unlinkFolder(const QString &path) override;
    DeviceFileResult lockSync(const std::atomic<bool> *stop) override;
    void unlockSync() override;
    bool syncLockLost() override;
    DeviceReach reach() override;

private:
    GRVFileSystem &fs_;
    std::shared_ptr<void> owner_;
    AFCLanes::Opener moreConnections_;
};
