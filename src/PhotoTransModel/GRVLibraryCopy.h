#pragma once

#include <QString>

#include <optional>

class GRVDeviceFiles;

// The device's photo library copied to the computer whole, or not at all: the database, its log
// ("-wal") and its index ("-shm"), each one answered for by the device and read to its end. While
// the phone's photo service holds its library open, its newest changes live only in the log: a
// copy without it is an older library, and a sync list, a numbering or a count made from that
// would miss the newest photos. The phone goes on using its library while it is copied (it
// writes, and checkpoints its log into the database): a copy counts only when the database and
// its log are, by their size and time, the same after their reads as before them; else it is
// made again, a few times, before the run gives up and says the phone was busy.
class GRVLibraryCopy
{
public:
    static inline const QString kDevicePath = QStringLiteral("PhotoData/Photos.sqlite");

    enum class Outcome {
        Whole,   // every file the device holds of its library is at the local path
        NoLibrary,   // the device says it has no photo database
        NoAnswer,   // the device did not answer about a file of it, or a read of one did not end
        KeptChanging,   // the phone wrote to its library during every try
        Failed,   // the computer could not hold the copy, or the device would not give a file
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString error;   // why not, in words the user is told
        bool whole() const { return outcome == Outcome::Whole; }
    };

    // Copies the library into localPath (its companions beside it); earlier companions there go
    // first, and a copy that is not whole leaves none of its files.
    static Result copy(GRVDeviceFiles &files, const QString &localPath);

    // Whether the device holds the path: its answer, asked a second time when the first got
    // none and the device still answers (a cut connection is replaced by a fresh one); none when
    // neither came.
    static std::optional<bool> whetherThere(GRVDeviceFiles &files, const QString &devicePath);

    // The words a user reads when the phone kept writing to its library while it was copied.
    static QString keptChangingWords();

private:
    static bool copyOne(GRVDeviceFiles &files, const QString &devicePath, const QString &hostPath, QString *error);
};
