#pragma once
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>

class GRVInformation;
class GRVIPod;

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
    // Takes the key's model out only when it is this one.
    void removeInformation(const QString &uniqueKey, const std::shared_ptr<GRVInformation> &only);

    // The model of this device object: the stored one, or a new one (nothing read yet) stored
    // under the device's key in place of a model made for an earlier attach of the device.
    std::shared_ptr<GRVInformation> informationFor(const std::shared_ptr<GRVIPod> &ipod);
    // Puts a reloaded model back under its key only while the key holds a model of the same
    // device object: the key of a device that left stays empty, and a device that came back
    // keeps its new model. True when stored.
    bool putBack(const QString &uniqueKey, const std::shared_ptr<GRVInformation> &information);

private:
    mutable std::mutex m_mutex;
    InformationMap m_informationDic;
};
