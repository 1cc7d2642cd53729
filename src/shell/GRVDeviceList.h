#pragma once

#include "GRVPhotoLoadResult.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class GRVBaseInfo;

// The connected devices as the main window lists them, in arrival order, and which one is
// shown: the entries, the shown and the chooser's key, each device's library load outcome,
// the load reports that came before their device's arrival and the entry the user asked to
// eject. No widgets, no timers, no device calls: the window controller decides what the
// window does when the list changes.
//
// While the list is not empty, one entry is selected. Entries are shared with the device
// reports and the chooser; an entry's identity, not its key, tells a device from the same
// device plugged in again, so a late result for an entry that left is refused even when its
// key is listed again.
class GRVDeviceList
{
public:
    // What a removal took out: no entry when nothing was listed under the key (or the entry
    // had left already); wasShown when it was the selected one.
    struct Removal
    {
        std::shared_ptr<GRVBaseInfo> entry;
        bool wasShown = false;
    };

    const QList<std::shared_ptr<GRVBaseInfo>> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    std::shared_ptr<GRVBaseInfo> first() const { return m_entries.value(0); }
    // The newest entry listed under the key; null when none is.
    std::shared_ptr<GRVBaseInfo> entryFor(const QString &key) const;
    std::shared_ptr<GRVBaseInfo> selectedEntry() const;
    bool contains(const std::shared_ptr<GRVBaseInfo> &entry) const;

    // Appends a device's entry. The first entry of an empty list is selected (true then);
    // the shown key follows once the device is loaded.
    bool add(const std::shared_ptr<GRVBaseInfo> &entry);
    // The device was unplugged: its newest entry, its load outcome and a load report that
    // waited for its arrival go. When the shown entry goes, the first remaining one becomes
    // the selected and shown one; when none remains, no key is shown.
    Removal remove(const QString &key);
    // The entry was ejected: as an unplug, unless the entry left already.
    Removal remove(const std::shared_ptr<GRVBaseInfo> &entry);

    // Selects the entry alone and shows it.
    void select(const std::shared_ptr<GRVBaseInfo> &entry);
    QString shownKey() const { return m_shownKey; }
    void setShownKey(const QString &key) { m_shownKey = key; }
    // The key the device chooser marks.
    QString uniqKey() const { return m_uniqKey; }
    void setUniqKey(const QString &key) { m_uniqKey = key; }

    // Keeps the load outcome of a listed entry's library and marks the entry loaded; false
    // (and nothing kept) when the entry is no longer listed.
    bool setLoadResult(const std::shared_ptr<GRVBaseInfo> &entry, const GRVPhotoLoadResult &result);
    // Nothing before the device's library was loaded.
    std::optional<GRVPhotoLoadResult> loadResult(const QString &key) const;

    // The device pool may finish building a device before its arrival reaches the window.
    void noteLoadedBeforeArrival(const QString &key) { m_loadedBeforeArrival.insert(key); }
    // True once for a key noted before.
    bool takeLoadedBeforeArrival(const QString &key) { return m_loadedBeforeArrival.remove(key); }

    // The entry the user was asked about ejecting, until the answer.
    void setPendingEject(const std::shared_ptr<GRVBaseInfo> &entry) { m_pendingEject = entry; }
    std::shared_ptr<GRVBaseInfo> takePendingEject() { return std::exchange(m_pendingEject, nullptr); }

private:
    Removal removeListed(const std::shared_ptr<GRVBaseInfo> &entry);

    QList<std::shared_ptr<GRVBaseInfo>> m_entries;
    QString m_shownKey;   // the shown device (_iPod)
    QString m_uniqKey;
    QHash<QString, GRVPhotoLoadResult> m_loadResults;
    QSet<QString> m_loadedBeforeArrival;
    std::shared_ptr<GRVBaseInfo> m_pendingEject;
};
