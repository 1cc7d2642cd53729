#include "GRVInformationManager.h"

#include "GRVInformation.h"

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
