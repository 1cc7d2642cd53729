/*
 * Keeps an ordered list of shared entries, moves the selection as entries come and go, and stores
 * load results by key. Both removals end in removeListed, which repairs the selection and the two
 * keys. The selection is a flag on the entries themselves, so code that shares an entry sees it
 * change.
 */
#include "GRVDeviceList.h"

#include "GRVBaseInfo.h"

std::shared_ptr<GRVBaseInfo> GRVDeviceList::entryFor(const QString &key) const
{
    // A key can be listed twice, as add does not look for it; walking from the back finds the
    // later entry.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if ((*it)->uniqueKey == key)
            return *it;
    }
    return nullptr;
}

std::shared_ptr<GRVBaseInfo> GRVDeviceList::selectedEntry() const
{
    for (const auto &entry : m_entries) {
        if (entry->isSelected)
            return entry;
    }
    return nullptr;
}

bool GRVDeviceList::contains(const std::shared_ptr<GRVBaseInfo> &entry) const
{
    return entry && m_entries.contains(entry);
}

bool GRVDeviceList::add(const std::shared_ptr<GRVBaseInfo> &entry)
{
    const bool first = m_entries.isEmpty();
    if (first)
        entry->isSelected = true;
    m_entries.append(entry);
    return first;
}

GRVDeviceList::Removal GRVDeviceList::remove(const QString &key)
{
    // Both go before the lookup, so what was noted for a device that never got listed does not
    // linger.
    m_loadedBeforeArrival.remove(key);
    m_loadResults.remove(key);
    const auto entry = entryFor(key);
    if (!entry)
        return {};
    return removeListed(entry);
}

GRVDeviceList::Removal GRVDeviceList::remove(const std::shared_ptr<GRVBaseInfo> &entry)
{
    if (!contains(entry))
        return {};
    m_loadResults.remove(entry->uniqueKey);
    return removeListed(entry);
}

GRVDeviceList::Removal GRVDeviceList::removeListed(const std::shared_ptr<GRVBaseInfo> &entry)
{
    const Removal removal{entry, entry->isSelected};
    m_entries.removeAll(entry);
    // With A (selected), B and C listed, removing A selects B and sets both keys to B's; removing
    // B instead leaves A selected and the keys untouched.
    if (m_entries.isEmpty()) {
        m_shownKey.clear();
        m_uniqKey.clear();
    } else if (removal.wasShown) {
        const auto next = m_entries.first();
        next->isSelected = true;
        m_shownKey = m_uniqKey = next->uniqueKey;
    }
    return removal;
}

void GRVDeviceList::select(const std::shared_ptr<GRVBaseInfo> &entry)
{
    for (const auto &other : std::as_const(m_entries))
        other->isSelected = false;
    entry->isSelected = true;
    m_shownKey = m_uniqKey = entry->uniqueKey;
}

bool GRVDeviceList::setLoadResult(const std::shared_ptr<GRVBaseInfo> &entry, const GRVPhotoLoadResult &result)
{
    if (!contains(entry))
        return false;
    entry->isLoadingCompleted = true;
    m_loadResults.insert(entry->uniqueKey, result);
    return true;
}

std::optional<GRVPhotoLoadResult> GRVDeviceList::loadResult(const QString &key) const
{
    const auto it = m_loadResults.constFind(key);
    if (it == m_loadResults.cend())
        return std::nullopt;
    return *it;
}
