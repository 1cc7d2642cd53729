/*
 * Keeps a small text file of device paths, one per device, by reading it whole, changing the list
 * in memory and writing it back. The public methods take the shared lock around the whole of that
 * cycle, while read() and write() rely on their caller holding it.
 */
#include "DevicePathRecord.h"

#include "DeviceLog.h"
#include "MyHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

DevicePathRecord::DevicePathRecord(const QString &folder, const QString &deviceKey)
{
    // Without a safe name file_ stays empty, which the other methods take as a record that keeps
    // nothing.
    if (const std::optional<QString> name = MyHelper::safePathComponent(deviceKey))
        file_ = MyHelper::getAppSupportPath() + QLatin1Char('/') + folder + QLatin1Char('/') + *name;
}

std::mutex &DevicePathRecord::mutex()
{
    static std::mutex m;
    return m;
}

QList<DevicePathRecord::Entry> DevicePathRecord::read() const
{
    QFile f(file_);
    if (file_.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    QList<Entry> entries;
    // A record is small; anything beyond a sane size is not ours.
    for (const QByteArray &line : f.read(1 << 20).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // "a/b" reads as count 0, "a/b" with a tab and 3 as count 3; a negative or unreadable
        // count becomes 0.
        if (!fields.front().isEmpty())
            entries.push_back({QString::fromUtf8(fields.front()), fields.size() > 1 ? std::max(fields[1].toInt(), 0) : 0});
    }
    return entries;
}

void DevicePathRecord::write(const QList<Entry> &entries) const
{
    if (entries.isEmpty()) {
        QFile::remove(file_);
        return;
    }
    QStringList lines;
    for (const Entry &e : entries)
        lines << (e.count > 0 ? e.path + QLatin1Char('\t') + QString::number(e.count) : e.path);
    QDir().mkpath(QFileInfo(file_).absolutePath());
    // QSaveFile replaces the old file only on commit, so a failed write leaves the previous record
    // whole.
    QSaveFile out(file_);
    if (!out.open(QIODevice::WriteOnly) || out.write(lines.join(QLatin1Char('\n')).toUtf8()) < 0 || !out.commit())
        qCWarning(lcDevice).noquote() << "could not keep the record" << file_;
}

void DevicePathRecord::note(const QString &path, int count)
{
    if (file_.isEmpty())
        return;
    const std::lock_guard lock(mutex());
    QList<Entry> entries = read();
    const auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry &e) { return e.path == path; });
    // With 2 noted, a count of 1 changes nothing and skips the write, while 5 replaces it.
    if (same != entries.end() && same->count >= count)
        return;
    if (same != entries.end())
        same->count = count;
    else
        entries.push_back({path, count});
    write(entries);
}

void DevicePathRecord::forget(const QString &path)
{
    if (file_.isEmpty())
        return;
    const std::lock_guard lock(mutex());
    QList<Entry> entries = read();
    if (entries.removeIf([&](const Entry &e) { return e.path == path; }) > 0)
        write(entries);
}

QList<DevicePathRecord::Entry> DevicePathRecord::entries() const
{
    const std::lock_guard lock(mutex());
    return read();
}

QStringList DevicePathRecord::paths() const
{
    QStringList out;
    // entries() takes the lock itself; it is not recursive, so it must not be held here.
    for (const Entry &e : entries())
        out << e.path;
    return out;
}

QList<DevicePathRecord::Entry> DevicePathRecord::take()
{
    if (file_.isEmpty())
        return {};
    // Reading and removing under one lock keeps a path noted meanwhile on another thread from
    // being deleted unread.
    const std::lock_guard lock(mutex());
    const QList<Entry> entries = read();
    QFile::remove(file_);
    return entries;
}
