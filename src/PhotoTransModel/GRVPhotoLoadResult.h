#pragma once
#include <QString>

// Outcome of reading a device's photo database. Anything but Ok means the lists are not a
// picture of the device's library, and message says why in words a user can act on.
struct GRVPhotoLoadResult
{
    enum class Status {
        Ok,
        NotSupported,      // the device's system version has no query branch
        NoDatabase,        // the device has no "PhotoData/Photos.sqlite"
        CopyFailed,        // the database or a companion could not be copied to the host
        Corrupt,           // not a database, truncated, or SQLite reports damage
        SchemaMismatch,    // a table or column the version's queries need is missing
        Stopped,           // the owner stopped the load
    };

    Status status = Status::Ok;
    QString message;

    bool ok() const { return status == Status::Ok; }
    static GRVPhotoLoadResult success() { return {}; }
};
