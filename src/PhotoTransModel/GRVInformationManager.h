#pragma once
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>

class GRVInformation;

// The process-wide map from device key (serial number) to that device's photo model.
class GRVInformationManager
{
public:
    using InformationMap = QMap<QString, std::shared_ptr<GRVInformation>>;

    static GRVInformationManager &shareInstance();
    GRVInformationManager() = default;   // tests build their own

    InformationMap informationDic() const;
    void setInformationDic(InformationMap map);

    std::shared_ptr<GRVInformation> information(const QString &uniqueKey) const;
    void setInformation(const QString &uniqueKey, std::shared_ptr<GRVInformation> information);
    void removeInformation(const QString &uniqueKey);

private:
    mutable std::mutex m_mutex;
    InformationMap m_informationDic;
};
