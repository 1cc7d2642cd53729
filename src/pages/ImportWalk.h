#pragma once
#include <GRVPhotoEntity.h>
#include <ImportPictureFormats.h>

#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// The walk over files and folders chosen for an import: it runs on a worker, builds its own
// list and never touches the page's; the page merges the result on the GUI thread.
namespace ImportWalk {

constexpr int kLimit = 2000;

// The import format a file's content shows; nullopt for anything else and when unreadable.
using Probe = std::function<std::optional<ImportPictureFormats::Format>(const QString &path)>;
// The probe of the application: the file's first bytes.
Probe contentProbe();

// A file the walk did not take although it was chosen (by itself, or in a folder with a
// picture's name), named as the list would name it.
struct LeftOut
{
    enum class Why { NotAPicture, Link };
    QString name;
    Why why = Why::NotAPicture;
};

struct Result
{
    GRVPhotoList records;   // one per file taken, in the order found
    QStringList paths;      // their full local paths
    QList<LeftOut> leftOut;   // in the order found
    bool hitLimit = false;  // the chosen list is full: later files were not taken
    bool stopped = false;   // stopped from outside before its end
};

// Walks items (files, and folders at every depth; links are not followed) and takes the
// pictures whose extension and probed content are both accepted, until alreadyChosen plus the
// taken files reach kLimit. It names what it leaves out: each item that is a file (or a link) it
// does not take, and each file in a folder whose extension is accepted but whose content is not. A file found in a folder is named by its path relative to that folder.
// Folders are read one at a time as the walk reaches them (each folder's entries in name
// order), so a walk that fills up or is stopped reads nothing further. stop, when given, is
// checked before each file.
Result walk(const QStringList &items, int alreadyChosen, const Probe &probe, const std::atomic_bool *stop = nullptr);

// Whether a file is taken: its extension (any case) is one the chooser offers, and its content
// is of a format the import brings to a device (which need not be the one its name says: the
// device is given what the content is).
bool isAcceptedPicture(const QString &path, const Probe &probe);

} // namespace ImportWalk
