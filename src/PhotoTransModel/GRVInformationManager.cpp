/*
 * Holds shared models in a map by key behind one mutex, which every instance method takes before
 * it touches the map. The lock covers the map only: callers receive shared pointers, or a copied
 * map whose entries point to the same models, and what they then do with a model happens outside
 * it.
 */
#include "GRVInformationManager.h"

#include "GRVInformation.h"

#include <GRVIPod.h>

GRVInformationManager &GRVInformationManager::shareInstance()
{
    static GRVInformationManager instance;   // created once, thread-safe
    return instance;
}

GRVInformationManager::InformationMap GRVInformationManager::informationDic() const
{
    std::lock_guard lock(m_mutex);
    return m_informationDic;
}

void GRVInformationManager::setInformationDic(InformationMap map)
{
    std::lock_guard lock(m_mutex);
    m_informationDic = std::move(map);
}

// An unknown key gives a null pointer and adds no entry.
std::shared_ptr<GRVInformation> GRVInformationManager::information(const QString &uniqueKey) const
{
    std::lock_guard lock(m_mutex);
    return m_informationDic.value(uniqueKey);
}

void GRVInformationManager::setInformation(const QString &uniqueKey, std::shared_ptr<GRVInformation> information)
{
    std::lock_guard lock(m_mutex);
    m_informationDic.insert(uniqueKey, std::move(information));
}

void GRVInformationManager::removeInformation(const QString &uniqueKey)
{
    std::lock_guard lock(m_mutex);
    m_informationDic.remove(uniqueKey);
}

void GRVInformationManager::removeInformation(const QString &uniqueKey, const std::shared_ptr<GRVInformation> &only)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_informationDic.constFind(uniqueKey);
    if (it != m_informationDic.cend() && *it == only)
        m_informationDic.erase(it);
}

std::shared_ptr<GRVInformation> GRVInformationManager::informationFor(const std::shared_ptr<GRVIPod> &ipod)
{
    if (!ipod)
        return nullptr;
    const QString key = ipod->uniqueKey();
    std::lock_guard lock(m_mutex);
    // The subscript adds a null entry for a new key, so one test covers a missing, null or
    // outdated model, and assigning through the reference updates the map. initWith runs under the
    // lock and must not call this manager, because std::mutex is not recursive.
    std::shared_ptr<GRVInformation> &stored = m_informationDic[key];
    if (!stored || !stored->isFor(ipod))
        stored = GRVInformation::initWith(ipod);
    return stored;
}

bool GRVInformationManager::putBack(const QString &uniqueKey, const std::shared_ptr<GRVInformation> &information)
{
    if (!information)
        return false;
    std::lock_guard lock(m_mutex);
    // Looked up with find, since a subscript would create the very entry whose absence must stop
    // the store.
    const auto it = m_informationDic.find(uniqueKey);
    if (it == m_informationDic.end() || !*it || !(*it)->isForSameDeviceAs(*information))
        return false;
    *it = information;
    return true;
}
