#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace devicesim {

// Who a simulated device is: the lockdownd values it answers (without a domain and by
// domain) and what usbmuxd says about it. Values are invented, never captured.
//
//   auto p = devicesim::profile("iphone-9.3.5");
//   p.setUdid("0123...");            // a second device of the same kind
//   p.values["DeviceName"] = "Demo";
struct DeviceProfile
{
    QString name;                     // "iphone-9.3.5"
    QVariantMap values;               // GetValue without a domain
    QMap<QString, QVariantMap> domains; // GetValue by domain ("com.apple.disk_usage", ...)
    quint32 usbProductId = 0x12a8;    // usbmuxd "ProductID"

    [[nodiscard]] QString udid() const { return values.value("UniqueDeviceID").toString(); }
    [[nodiscard]] QString productVersion() const { return values.value("ProductVersion").toString(); }
    [[nodiscard]] QString productType() const { return values.value("ProductType").toString(); }
    [[nodiscard]] QString deviceName() const { return values.value("DeviceName").toString(); }
    void setUdid(const QString &udid) { values["UniqueDeviceID"] = udid; }
};

// The built-in profiles: "iphone-9.3.5", "iphone-10.2", "iphone-12.4" (a 25-character
// UDID), "ipad-8.1.2" and "ipod-7.1.2".
[[nodiscard]] QStringList profileNames();
[[nodiscard]] std::optional<DeviceProfile> findProfile(const QString &name);
// Throws std::invalid_argument for an unknown name.
[[nodiscard]] DeviceProfile profile(const QString &name);

} // namespace devicesim
