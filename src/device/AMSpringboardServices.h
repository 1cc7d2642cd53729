#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class AMDevice;
class SpringboardConnection;

// The device's home-screen service: the icon layout and the applications' icons.
class AMSpringboardServices
{
public:
    static constexpr const char *kServiceName = "com.apple.springboardservices";

    // Null when the device refuses the service.
    static std::unique_ptr<AMSpringboardServices> initWithAMDevice(AMDevice &device);
    explicit AMSpringboardServices(std::unique_ptr<SpringboardConnection> connection);
    ~AMSpringboardServices();

    [[nodiscard]] std::optional<QVariant> getIconState();
    // The layout in format version "2", with every application's information.
    [[nodiscard]] std::optional<QVariant> getAllAppInfo();
    // {"pngData": bytes}, or nothing.
    [[nodiscard]] std::optional<QVariantMap> getIconPNGData(const QString &bundleId);
    // The decoded icon; nothing when there is none or it is not a PNG picture.
    [[nodiscard]] std::optional<QImage> getIcon(const QString &bundleId);

private:
    std::unique_ptr<SpringboardConnection> connection_;
};
