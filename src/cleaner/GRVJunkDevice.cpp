/*
 * Reads, checks, copies, links, renames and removes files in a device's media area, one at a time
 * or in batches whose outcomes keep the order of the request. Single calls go from
 * GRVJunkDeviceFiles through its virtual methods to the file system object; batches go through a
 * GRVJunkQuestions object, which either loops over those single calls or spreads the work over
 * several connections. Both batch forms keep "not there" apart from "no answer", and checkPath
 * relies on that to decide whether a path may be touched. A batch object made from the single
 * calls refers back to the file object, so the file object must outlive it. The sync lock is
 * separate from all this: callers take it before their changes and give it back afterwards.
 */
#include "GRVJunkDevice.h"

#include "AFCDirectoryAccess.h"
#include "AFCFileReference.h"
#include "AFCMediaDirectory.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVFileSystem.h"
#include "GRVIPod.h"
#include "GRVJunkPaths.h"
#include "GRVSession.h"
#include "MyHelper.h"

#include <QDateTime>
#include <QHash>
#include <QDir>

#include <algorithm>

int GRVJunkDevice::majorVersion() const
{
    return GRVDeviceBaseInfo::iOSVersionNumber(productVersion);
}

// Asks for the size first and then reads exactly that many bytes from offset 0. A read that comes
// back shorter, for instance because the file shrank between the two calls, gives none, so a
// caller never takes a partial file for a whole one. An empty file is a valid result with zero
// bytes, different from none.
std::optional<QByteArray> GRVJunkDeviceFiles::readWhole(const QString &path, qint64 maxBytes)
{
    const std::optional<GRVJunkFileInfo> info = fileInfo(path);
    if (!info || !info->isFile() || info->size > maxBytes)
        return std::nullopt;
    std::optional<QByteArray> bytes = read(path, 0, info->size);
    if (!bytes || bytes->size() != info->size)
        return std::nullopt;
    return bytes;
}

DeviceFileResult GRVJunkDeviceFiles::linkOnDevice(const QString &, const QString &linkPath)
{
    return DeviceFileResult::failure(AFCStatus::NotSupported, QStringLiteral("no link made for %1").arg(linkPath));
}

namespace {

// The bytes of the regular files below a folder, listed through `list` (links are listed as
// links and never followed).
template <typename List>
qint64 regularBytesBelow(const List &list, const QString &folder, int depth = 0)
{
    // The starting folder is depth 0, so files down to depth 32 are counted and deeper ones add
    // nothing. This bounds the recursion; the total is then a lower bound.
    if (depth > 32)
        return 0;
    qint64 total = 0;
    // A folder that cannot be listed counts as empty here, so a failed listing lowers the total
    // and does not fail the count.
    for (const AMFileEntity &e : list(folder).value_or(QList<AMFileEntity>())) {
        if (e.FileType == AMFileEntity::Folder)
            total += regularBytesBelow(list, e.FilePath, depth + 1);
        else if (e.FileType == AMFileEntity::File)
            total += e.FileSize;
    }
    return total;
}

// A folder removed with everything in it, what went counted: what was there before (at least
// `known`, what an earlier try found there), less what is left when not all of it went.
template <typename List, typename Remove, typename IsFolder>
GRVJunkFolderRemoval removeFolderThrough(const QString &folder, const List &list, const Remove &remove,
                                         const IsFolder &isFolder, qint64 known = 0)
{
    GRVJunkFolderRemoval removal;
    // The bytes must be counted before the removal, as nothing is left to list afterwards. Taking
    // the larger value keeps a repeated removal honest: if an earlier try found 800 bytes and 300
    // are still listed now, the amount to account for stays 800.
    const qint64 before = std::max(known, regularBytesBelow(list, folder));
    removal.result = remove(folder);
    // What is left is looked at only after a failure. With 800 bytes before and 300 still listed
    // after a failed removal, 500 count as freed; after a success all 800 do.
    removal.freed = before - (!removal.result && isFolder(folder) ? regularBytesBelow(list, folder) : 0);
    return removal;
}

// work(one) for each one of a list, in order: the outcomes.
template <typename List, typename Do>
auto eachOf(const List &list, const Do &work)
{
    // The call inside decltype is never carried out, it only names the result type, so an empty
    // list is fine and gives an empty vector.
    std::vector<decltype(work(list.front()))> out;
    out.reserve(size_t(list.size()));
    for (const auto &one : list)
        out.push_back(work(one));
    return out;
}

// Questions asked one after another through the single calls of the device files.
class QuestionsInTurn : public GRVJunkQuestions {
public:
    explicit QuestionsInTurn(GRVJunkDeviceFiles &files) : files_(files) {}

    // Each answer starts as NoAnswer and changes only when the device has shown something
    // definite. The folder is listed only for paths without information, so a path that is there
    // costs a single call.
    std::vector<GRVJunkAnswer> fileInfos(const QStringList &paths) override
    {
        std::vector<GRVJunkAnswer> answers;
        answers.reserve(size_t(paths.size()));
        for (const QString &path : paths) {
            GRVJunkAnswer a;
            if (const std::optional<GRVJunkFileInfo> info = files_.fileInfo(path)) {
                a.state = GRVJunkAnswer::State::There;
                a.info = *info;
            } else if (listedWithout(path)) {
                a.state = GRVJunkAnswer::State::NotThere;
            }
            answers.push_back(a);
        }
        return answers;
    }
    std::vector<GRVJunkAnswer> folderNames(const QStringList &folders) override
    {
        std::vector<GRVJunkAnswer> answers;
        answers.reserve(size_t(folders.size()));
        for (const QString &folder : folders) {
            GRVJunkAnswer a;
            if (const std::optional<QList<AMFileEntity>> items = files_.items(folder)) {
                a.state = GRVJunkAnswer::State::There;
                for (const AMFileEntity &e : *items)
                    a.names << e.Name;
            }
            // A folder that could not be listed is added as NoAnswer with no names, which keeps
            // the answers in step with the folders asked about.
            answers.push_back(a);
        }
        return answers;
    }

    std::vector<DeviceFileResult> removals(const QStringList &paths) override
    {
        return eachOf(paths, [this](const QString &path) { return files_.unlink(path); });
    }
    std::vector<std::optional<QByteArray>> reads(const QStringList &paths) override
    {
        return eachOf(paths, [this](const QString &path) { return files_.readWhole(path); });
    }
    std::vector<DeviceFileResult> copies(const GRVJunkPathPairs &fromTo) override
    {
        return eachOf(fromTo, [this](const auto &p) { return files_.copyOnDevice(p.first, p.second); });
    }
    std::vector<DeviceFileResult> links(const GRVJunkPathPairs &fromTo) override
    {
        return eachOf(fromTo, [this](const auto &p) { return files_.linkOnDevice(p.first, p.second); });
    }
    std::vector<DeviceFileResult> renames(const GRVJunkPathPairs &fromTo) override
    {
        return eachOf(fromTo, [this](const auto &p) { return files_.rename(p.first, p.second); });
    }
    std::vector<GRVJunkFolderRemoval> folderRemovals(const QStringList &folders) override
    {
        return eachOf(folders, [this](const QString &folder) { return files_.removeFolder(folder); });
    }

private:

    // An information that did not come may be a path that is not there or a question the device
    // could not be asked: its folder tells them apart, listed without the name (a listing of an
    // empty folder comes as none: then the folder's own information).
    bool listedWithout(const QString &path)
    {
        // "DCIM/100APPLE/IMG_1.JPG" is split into the folder "DCIM/100APPLE" and the name
        // "IMG_1.JPG". "DCIM" has no slash, so the media root is listed; lastIndexOf gives -1
        // then, and mid(0) keeps the whole name.
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString folder = slash < 0 ? QStringLiteral("/") : path.left(slash);
        const QString name = path.mid(slash + 1);
        // Names are compared exactly, including case. Finding the name although its information
        // did not come means the question failed, so the result is false and the path stays
        // NoAnswer.
        if (const std::optional<QList<AMFileEntity>> items = files_.items(folder))
            return std::none_of(items->begin(), items->end(), [&](const AMFileEntity &e) { return e.Name == name; });
        // If the folder's own information does not come either, nothing is proved about the path
        // and the answer is false. A missing parent folder therefore ends as NoAnswer in this
        // class, not as NotThere.
        const std::optional<GRVJunkFileInfo> info = files_.fileInfo(folder);
        return info && info->isFolder();
    }

    GRVJunkDeviceFiles &files_;
};

} // namespace

// Walks the path one component at a time and stops at the first one that is missing, refused,
// unanswered or of the wrong type. The state starts as Missing and becomes Present only after the
// last component has passed, so an early return can never report a path as present by accident.
GRVJunkPathCheck GRVJunkDeviceFiles::checkPath(const QString &path, uint32_t expectedType, QSet<QString> *knownFolders,
                                               GRVJunkQuestions *asking)
{
    GRVJunkPathCheck check;
    const std::optional<QStringList> parts = GRVJunkPaths::safeComponents(path);
    if (!parts) {
        check.state = GRVJunkPathCheck::State::Refused;
        check.reason = QStringLiteral("%1 is not a safe path").arg(path);
        return check;
    }
    // The last component is never skipped, even when the set holds it, because its information and
    // type are what the caller asked for. For "DCIM/100APPLE/IMG_1.JPG" with "DCIM" known, only
    // "DCIM/100APPLE" and the full path are asked about.
    const auto known = [&](qsizetype n, const QString &prefix) {
        return n < parts->size() && knownFolders && knownFolders->contains(prefix);
    };
    // Asked all at once, the answers are read in order all the same: what lies below a link or
    // a missing folder is never looked at.
    QHash<QString, GRVJunkAnswer> answered;
    if (asking) {
        QStringList prefixes;
        for (qsizetype n = 1; n <= parts->size(); ++n)
            if (const QString prefix = parts->mid(0, n).join(u'/'); !known(n, prefix))
                prefixes << prefix;
        const std::vector<GRVJunkAnswer> answers = asking->fileInfos(prefixes);
        // Answers are matched to prefixes by position, so the batch has to give exactly one answer
        // per path in the order asked.
        for (qsizetype k = 0; k < prefixes.size(); ++k)
            answered.insert(prefixes[k], answers[size_t(k)]);
    }
    // The set grows during this loop, but only by prefixes already passed. Later prefixes are
    // therefore skipped or not exactly as they were when the batch was put together, and each one
    // needed has its answer in the hash.
    for (qsizetype n = 1; n <= parts->size(); ++n) {
        const QString prefix = parts->mid(0, n).join(u'/');
        if (known(n, prefix))
            continue;
        // A prefix absent from the hash would give a default answer, which is NoAnswer, so the
        // path would be kept and not treated as missing.
        const GRVJunkAnswer answer = asking ? answered.value(prefix) : QuestionsInTurn(*this).fileInfos({prefix}).front();
        if (answer.state == GRVJunkAnswer::State::NotThere)
            return check;   // Missing
        if (answer.state == GRVJunkAnswer::State::Refused) {
            // The device answered no: a refusal, in its words, never told as a silence.
            check.state = GRVJunkPathCheck::State::Refused;
            check.reason = QStringLiteral("the device refused to describe %1 (%2)").arg(prefix, answer.why);
            return check;
        }
        if (answer.state == GRVJunkAnswer::State::NoAnswer) {
            // Not there is an answer; a question that got none is not.
            check.state = GRVJunkPathCheck::State::Unanswered;
            check.reason = QStringLiteral("the device did not answer about %1").arg(prefix);
            return check;
        }
        const GRVJunkFileInfo *info = &answer.info;
        // Components before the last must be folders whatever the caller expects. A link has its
        // own type and matches neither a folder nor a file, so this one comparison also stops
        // links.
        const uint32_t wanted = n < parts->size() ? uint32_t(AMFileEntity::Folder) : expectedType;
        if (info->type != wanted) {
            check.state = GRVJunkPathCheck::State::Refused;
            check.reason = info->type == AMFileEntity::SymbolicLink ? QStringLiteral("%1 is a link on the device").arg(prefix)
                           : wanted == AMFileEntity::Folder        ? QStringLiteral("%1 is not a folder").arg(prefix)
                                                                   : QStringLiteral("%1 is not a regular file").arg(prefix);
            return check;
        }
        // A folder is remembered only here, after its type has been checked. A link or a file on
        // the way never enters the set, where later paths would skip the check.
        if (n == parts->size())
            check.info = *info;
        else if (knownFolders)
            knownFolders->insert(prefix);
    }
    check.state = GRVJunkPathCheck::State::Present;
    return check;
}

namespace {

// Questions on the media area's connections side by side (AFCLanes).
class QuestionsOnLanes : public GRVJunkQuestions {
public:
    // Null lanes are accepted: the methods still give one outcome per path, each of them
    // unanswered or failed.
    explicit QuestionsOnLanes(std::unique_ptr<AFCLanes> lanes) : lanes_(std::move(lanes)) {}

    std::vector<GRVJunkAnswer> fileInfos(const QStringList &paths) override
    {
        return answersOf(lanes_ ? lanes_->fileInfos(paths) : std::vector<AFCLanes::Answer>(size_t(paths.size())), false);
    }
    std::vector<GRVJunkAnswer> folderNames(const QStringList &folders) override
    {
        return answersOf(lanes_ ? lanes_->folderNames(folders) : std::vector<AFCLanes::Answer>(size_t(folders.size())), true);
    }
    std::vector<DeviceFileResult> removals(const QStringList &paths) override
    {
        const std::vector<AFCLanes::Answer> raw =
            lanes_ ? lanes_->removePaths(paths) : std::vector<AFCLanes::Answer>(size_t(paths.size()));
        std::vector<DeviceFileResult> results;
        results.reserve(raw.size());
        // NotFound counts as success because the path is gone, which is what was asked for. Other
        // statuses keep their code in the failure, so the caller can tell a lost connection from a
        // refusal.
        for (size_t i = 0; i < raw.size(); ++i)
            results.push_back(raw[i].ok() || raw[i].status == AFCStatus::NotFound
                                  ? DeviceFileResult::success()
                                  : DeviceFileResult::failure(raw[i].status, QStringLiteral("AFCRemovePath failed: %1 (%2)")
                                                                                 .arg(paths[qsizetype(i)])
                                                                                 .arg(int(raw[i].status))));
        return results;
    }

    std::vector<std::optional<QByteArray>> reads(const QStringList &paths) override
    {
        // Slots start as none and each piece of work fills only its own, so the outcomes that
        // each() returns can be dropped: every failure already shows as none.
        std::vector<std::optional<QByteArray>> out(size_t(paths.size()));
        (void)each(paths.size(), [&](AFCDirectoryAccess &a, qsizetype i) {
            const QString &path = paths[i];
            const std::optional<QVariantMap> info = a.getFileInfo(path);
            if (!info)
                return failed(a);
            // The type and size are checked before opening, so a folder, a link or a file over the
            // limit is never opened. The limit is 256 << 20, which is 268435456 bytes.
            const DeviceFileState state = DeviceFileState::fromInfo(*info);
            if (!state.isFile() || state.size > GRVJunkDeviceFiles::kMaxWholeRead)
                return DeviceFileResult::failure(AFCStatus::InvalidArgument, QStringLiteral("%1 is not a file to read").arg(path));
            std::optional<AFCFileReference> file = a.openForRead(path);
            if (!file)
                return failed(a);
            std::optional<QByteArray> bytes = file->readUpTo(state.size);
            if (!bytes)
                return DeviceFileResult::failure(file->lastStatus(), file->lasterror());
            (void)file->closeFile();
            // A short read leaves the slot as none but still counts as finished work, because the
            // device did answer; repeating is meant for answers that did not come.
            if (bytes->size() == state.size)
                out[size_t(i)] = std::move(*bytes);
            return DeviceFileResult::success();
        }, AFCLanes::Repeat::WhereUnanswered);
        return out;
    }
    std::vector<DeviceFileResult> copies(const GRVJunkPathPairs &fromTo) override
    {
        // Copies, links and renames use the default of no repeat. If the first try worked and only
        // its answer was lost, a second copy or link would meet its own target, and a second
        // rename would no longer find its source.
        return each(fromTo.size(), [&](AFCDirectoryAccess &a, qsizetype i) { return a.copyFile(fromTo[i].first, fromTo[i].second); });
    }
    std::vector<DeviceFileResult> links(const GRVJunkPathPairs &fromTo) override
    {
        // The pair is turned round here: link() takes the new name first and the existing file
        // second.
        return each(fromTo.size(), [&](AFCDirectoryAccess &a, qsizetype i) { return a.link(fromTo[i].second, fromTo[i].first); });
    }
    std::vector<DeviceFileResult> renames(const GRVJunkPathPairs &fromTo) override
    {
        return each(fromTo.size(), [&](AFCDirectoryAccess &a, qsizetype i) { return a.rename(fromTo[i].first, fromTo[i].second); });
    }
    std::vector<GRVJunkFolderRemoval> folderRemovals(const QStringList &folders) override
    {
        std::vector<GRVJunkFolderRemoval> out(size_t(folders.size()));
        // One char per folder gives every flag its own memory. The packed bits of a vector<bool>
        // would make work on neighbouring folders write to the same byte.
        std::vector<char> tried(out.size(), 0);
        // A removal whose answer did not come is done again on a connection that answers: what
        // is left of the folder goes, and a folder the first try took whole is found gone. What
        // the first try found there counts as freed.
        const std::vector<DeviceFileResult> done = each(folders.size(), [&](AFCDirectoryAccess &a, qsizetype i) {
            GRVJunkFolderRemoval &removal = out[size_t(i)];
            // Zero on the first try; on a repeat, what the try before it reported as freed.
            const qint64 known = removal.freed;
            // exchange sets the flag and gives back its old value, so the first try goes straight
            // to the removal. Only a repeat asks whether the folder is still there, and if it is,
            // the removal runs again on what is left.
            if (std::exchange(tried[size_t(i)], 1) && !a.getFileInfo(folders[i])) {
                // Only NotFound proves that the folder went. With any other status its state is
                // still unknown, so this try is reported as failed too.
                if (a.lastStatus() != AFCStatus::NotFound)
                    return failed(a);
                // The freed amount is left alone. If the first try counted 800 bytes and its
                // connection then died, those 800 stand once the folder is found gone.
                removal.result = DeviceFileResult::success();
                return removal.result;
            }
            removal = removeFolderThrough(
                folders[i], [&a](const QString &f) { return a.getItemInDirWithoutRootDir(f); },
                [&a](const QString &f) { return a.unlinkFolder(f); },
                [&a](const QString &f) {
                    const std::optional<QVariantMap> info = a.getFileInfo(f);
                    return info && DeviceFileState::fromInfo(*info).isFolder();
                },
                known);
            return removal.result;
        }, AFCLanes::Repeat::WhereUnanswered);
        // Work no connection was left for did not start.
        for (size_t i = 0; i < out.size(); ++i)
            if (!done[i] && out[i].result)
                out[i].result = done[i];
        return out;
    }

private:
    std::vector<DeviceFileResult> each(qsizetype count, const AFCLanes::Work &work,
                                       AFCLanes::Repeat repeat = AFCLanes::Repeat::Never)
    {
        // Without lanes there is still one failure per item, because callers index the outcomes by
        // position.
        return lanes_ ? lanes_->each(count, work, repeat)
                      : std::vector<DeviceFileResult>(size_t(count), DeviceFileResult::failure(AFCStatus::ConnectionLost,
                                                                                                 QStringLiteral("no connection to the device")));
    }
    // Reads the status of the connection's latest call, so it must be used right after the call
    // that failed, before anything else is asked on that connection.
    static DeviceFileResult failed(const AFCDirectoryAccess &a)
    {
        return DeviceFileResult::failure(a.lastStatus(), a.lasterror());
    }
    static std::vector<GRVJunkAnswer> answersOf(const std::vector<AFCLanes::Answer> &raw, bool listing)
    {
        // Every answer starts as NoAnswer, and a status not named below leaves it so. An
        // unexpected status is thus never read as proof that a path is gone.
        std::vector<GRVJunkAnswer> answers(raw.size());
        for (size_t i = 0; i < raw.size(); ++i) {
            GRVJunkAnswer &a = answers[i];
            const AFCLanes::Answer &r = raw[i];
            if (r.ok()) {
                a.state = GRVJunkAnswer::State::There;
                a.info = listing ? GRVJunkFileInfo{} : DeviceFileState::fromInfo(r.info);
                a.names = r.names;
            } else if (r.status == AFCStatus::NotFound || (listing && r.status == AFCStatus::NotADirectory)) {
                a.state = GRVJunkAnswer::State::NotThere;
            } else if (r.status == AFCStatus::PermissionDenied || r.status == AFCStatus::Busy) {
                a.state = GRVJunkAnswer::State::Refused;
                // The device did reply in these two cases, so the reason is passed on in words,
                // which checkPath puts into its own reason text.
                a.why = r.status == AFCStatus::Busy ? QStringLiteral("busy") : QStringLiteral("permission denied");
            }
        }
        return answers;
    }

    std::unique_ptr<AFCLanes> lanes_;
};

} // namespace

std::unique_ptr<GRVJunkQuestions> junkQuestionsOnLanes(std::unique_ptr<AFCLanes> lanes)
{
    return std::make_unique<QuestionsOnLanes>(std::move(lanes));
}

// The object returned holds a reference to this one and must not outlive it. Its calls go through
// the virtual single operations, so a derived class that changes one of those changes the batches
// as well.
std::unique_ptr<GRVJunkQuestions> GRVJunkDeviceFiles::questions()
{
    return std::make_unique<QuestionsInTurn>(*this);
}

// This is a single try, so no earlier count is passed on and the freed bytes rest on what is
// listed just before the removal.
GRVJunkFolderRemoval GRVJunkDeviceFiles::removeFolder(const QString &path)
{
    return removeFolderThrough(
        path, [this](const QString &f) { return items(f); }, [this](const QString &f) { return unlinkFolder(f); },
        [this](const QString &f) {
            const std::optional<GRVJunkFileInfo> info = fileInfo(f);
            return info && info->isFolder();
        });
}

DeviceReach GRVJunkDeviceFiles::reach()
{
    return fileInfo(GRVPhotoLibraryRepair::kFolder) ? DeviceReach::Answering : DeviceReach::Gone;
}

// The operations capture this object and call its virtual methods, so a wrapper around the device
// files also sees what the repair does.
GRVPhotoLibraryRepair::Files GRVJunkDeviceFiles::repairFiles()
{
    GRVPhotoLibraryRepair::Files f;
    f.items = [this](const QString &folder) { return items(folder); };
    f.info = [this](const QString &path) { return fileInfo(path); };
    f.read = [this](const QString &path, qint64 offset, qint64 length) { return read(path, offset, length); };
    f.download = [this](const QString &from, const QString &to) { return download(from, to); };
    f.write = [this](const QByteArray &bytes, const QString &to) { return writeData(bytes, to); };
    f.rename = [this](const QString &from, const QString &to) { return rename(from, to); };
    f.unlink = [this](const QString &path) { return unlink(path); };
    f.unlinkFolder = [this](const QString &path) { return unlinkFolder(path); };
    // Asked as the clean asks (its questions tell "not there" from no answer), on one set of
    // connections for as long as these operations are used.
    auto asking = std::make_shared<std::unique_ptr<GRVJunkQuestions>>();
    // The connections sit behind a shared pointer because a lambda holding a unique_ptr could not
    // be copied. Copies of this operation share the one set, which is opened at the first lookup
    // and closed when the last copy goes.
    f.lookup = [this, asking](const QString &path) {
        if (!*asking)
            *asking = questions();
        const GRVJunkAnswer a = (*asking)->fileInfos({path}).front();
        GRVPhotoLibraryRepair::Lookup found;
        // Refused has no value of its own here and becomes NoAnswer; the device's words follow in
        // the refused field, so the two cases can still be told apart.
        found.answer = a.state == GRVJunkAnswer::State::There      ? GRVPhotoLibraryRepair::Lookup::Answer::There
                       : a.state == GRVJunkAnswer::State::NotThere ? GRVPhotoLibraryRepair::Lookup::Answer::NotThere
                                                                    : GRVPhotoLibraryRepair::Lookup::Answer::NoAnswer;
        found.state = a.info;
        if (a.state == GRVJunkAnswer::State::Refused)
            found.refused = a.why;
        return found;
    };
    return f;
}

// Without a device the result is a default one whose files pointer is null, so callers must test
// files before using it.
GRVJunkDevice GRVJunkDevice::fromIPod(const std::shared_ptr<GRVIPod> &ipod)
{
    GRVJunkDevice d;
    if (!ipod)
        return d;
    // The device object is passed twice over: its file system by reference, and itself as the
    // owner that keeps this reference valid for as long as the file operations exist.
    d.files = std::make_shared<GRVJunkDeviceOnFileSystem>(
        ipod->fileSystem(), ipod, AFCLanes::openerFor(ipod->deviceHandle(), AFCMediaDirectory::kServiceName));
    d.serialNumber = ipod->uniqueKey();
    d.productVersion = ipod->deviceInfo().productVersion();
    // Empty when the session has no folder, so a caller needing a place for working copies has to
    // check for that.
    d.sessionFolder = ipod->session().sessionFolderPath().value_or(QString());
    d.backupRoot = GRVPhotoLibraryRepair::backupRootIn(QString());
    return d;
}

GRVJunkDeviceOnFileSystem::GRVJunkDeviceOnFileSystem(GRVFileSystem &fileSystem, std::shared_ptr<void> owner,
                                                     AFCLanes::Opener moreConnections)
    : fs_(fileSystem)
    , owner_(std::move(owner))
    , moreConnections_(std::move(moreConnections))
{
}

std::unique_ptr<GRVJunkQuestions> GRVJunkDeviceOnFileSystem::questions()
{
    // Without a media connection there are no lanes, and the questions object is still returned.
    // Callers get unanswered questions and failed changes, never a null pointer.
    AFCDirectoryAccess *media = fs_.afcMediaDirectory();
    return std::make_unique<QuestionsOnLanes>(media ? media->lanes(moreConnections_) : nullptr);
}

std::optional<GRVJunkFileInfo> GRVJunkDeviceOnFileSystem::fileInfo(const QString &path)
{
    return fs_.fileState(path);
}

std::optional<QList<AMFileEntity>> GRVJunkDeviceOnFileSystem::items(const QString &folder)
{
    AFCDirectoryAccess *media = fs_.afcMediaDirectory();
    // No media connection gives none, the same as a failed listing. An empty list here would tell
    // callers that the folder has nothing in it.
    if (!media)
        return std::nullopt;
    return media->getItemInDirWithoutRootDir(folder);
}

std::optional<QByteArray> GRVJunkDeviceOnFileSystem::read(const QString &path, qint64 offset, qint64 length)
{
    return fs_.readRange(path, offset, length);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::download(const QString &devicePath, const QString &localPath)
{
    return fs_.copyRemoteFile(devicePath, localPath);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::upload(const QString &localPath, const QString &devicePath)
{
    return fs_.copyLocalFile(localPath, devicePath);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::writeData(const QByteArray &data, const QString &devicePath)
{
    return fs_.copyDataToFile(data, devicePath);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::copyOnDevice(const QString &sourcePath, const QString &targetPath)
{
    return fs_.copyFile(sourcePath, targetPath);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::linkOnDevice(const QString &sourcePath, const QString &linkPath)
{
    return fs_.linkFile(sourcePath, linkPath);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::rename(const QString &oldPath, const QString &newPath)
{
    return fs_.rename(oldPath, newPath);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::unlink(const QString &path)
{
    return fs_.unlink(path);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::unlinkFolder(const QString &path)
{
    return fs_.unlinkFolder(path);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::lockSync(const std::atomic<bool> *stop)
{
    // The file system answers "taken" again while a photo sync of this program holds the lock;
    // the clean would then release that sync's lock when it ends.
    if (fs_.isSyncing())
        return DeviceFileResult::failure(AFCStatus::Busy, QStringLiteral("a photo sync is running on the device"));
    return fs_.startSync(true, stop);
}

// To be called only after lockSync succeeded. After a Busy answer the lock can belong to a running
// photo sync, and ending it here would take it from that sync.
void GRVJunkDeviceOnFileSystem::unlockSync()
{
    fs_.endSync();
}

bool GRVJunkDeviceOnFileSystem::syncLockLost()
{
    return fs_.syncLockLost();
}

// Replaces the base class's test, so a missing photo folder alone does not make a connected device
// count as gone.
DeviceReach GRVJunkDeviceOnFileSystem::reach()
{
    return fs_.reach();
}
