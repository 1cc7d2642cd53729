#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

// Device paths kept on the computer for one device, to be dealt with when it is connected again,
// also after a restart of the program: one file per device, named after its key, in a folder of
// the application support folder, a path a line. A path may carry a count (after a tab), which is
// its holder's to use. What a holder does with the paths, and when, is its own.
//
// Each change reads and writes the file whole under one lock that every record shares, so that
// records of one device made on several threads keep each other's changes.
class DevicePathRecord
{
public:
    struct Entry {
        QString path;
        int count = 0;
    };

    // folder: the record's folder under the application support folder. A device key that is no
    // safe file name gives a record that keeps nothing.
    DevicePathRecord(const QString &folder, const QString &deviceKey);

    // Notes a path; one noted already keeps the larger of its count and this one.
    void note(const QString &path, int count = 0);
    void forget(const QString &path);
    QList<Entry> entries() const;
    QStringList paths() const;
    // Everything noted; the record is empty afterwards.
    QList<Entry> take();

private:
    static std::mutex &mutex();
    // Both with the lock held.
    QList<Entry> read() const;
    void write(const QList<Entry> &entries) const;

    QString file_;
};
