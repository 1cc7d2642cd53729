#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <map>
#include <mutex>

namespace devicesim {

class ServiceConnection;

// "com.apple.mobile.installation_proxy": a few made-up applications per device. Browse
// answers in pages of kPageSize ("BrowsingApplications", then "Complete"); Lookup and
// LookupArchives answer at once; Install, Upgrade, Uninstall, Archive, Restore and
// RemoveArchive send progress, then "Complete" or {"Error"} (an unknown application).
// Uninstalls and archives change what the device lists until the simulator goes.
class InstallationProxyService
{
public:
    static constexpr int kPageSize = 2;

    // The applications every simulated device starts with (attribute dictionaries).
    static QVariantList defaultApplications();

    void serve(ServiceConnection &connection);

private:
    struct DeviceApps {
        QVariantList installed;
        QVariantMap archives;   // identifier -> archive information
    };
    DeviceApps &appsOf(const QString &udid);   // under mutex_

    std::mutex mutex_;
    std::map<QString, DeviceApps> devices_;
};

} // namespace devicesim
