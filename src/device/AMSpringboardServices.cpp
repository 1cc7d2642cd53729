/*
 * Fetches the home-screen layout and application icons by passing each request to a
 * SpringboardConnection. The factory creates the object only around an opened connection, and the
 * calls rely on that connection without testing it.
 */
#include "AMSpringboardServices.h"

#include "AMDevice.h"
#include "DeviceLog.h"
#include "PictureDecoder.h"
#include "SpringboardConnection.h"

std::unique_ptr<AMSpringboardServices> AMSpringboardServices::initWithAMDevice(AMDevice &device)
{
    std::unique_ptr<SpringboardConnection> connection =
        SpringboardConnection::open(device.startService(QString::fromLatin1(kServiceName)));
    return connection ? std::make_unique<AMSpringboardServices>(std::move(connection)) : nullptr;
}

AMSpringboardServices::AMSpringboardServices(std::unique_ptr<SpringboardConnection> connection)
    : connection_(std::move(connection))
{
}

// Defined here because the header only forward-declares SpringboardConnection, and unique_ptr
// needs the complete type to delete it.
AMSpringboardServices::~AMSpringboardServices() = default;

std::optional<QVariant> AMSpringboardServices::getIconState()
{
    return connection_->getIconState({});
}

std::optional<QVariant> AMSpringboardServices::getAllAppInfo()
{
    return connection_->getIconState(QStringLiteral("2"));
}

std::optional<QVariantMap> AMSpringboardServices::getIconPNGData(const QString &bundleId)
{
    const std::optional<QByteArray> png = connection_->getIconPNGData(bundleId);
    if (!png)
        return std::nullopt;
    return QVariantMap{{QStringLiteral("pngData"), *png}};
}

std::optional<QImage> AMSpringboardServices::getIcon(const QString &bundleId)
{
    const std::optional<QByteArray> png = connection_->getIconPNGData(bundleId);
    // Compares the eight-byte PNG signature before decoding, so a picture in another format is
    // refused even if the decoder could read it. A missing or non-PNG icon returns nothing without
    // a log line; a PNG that fails to decode is logged.
    if (!png || !png->startsWith("\x89PNG\r\n\x1a\n"))
        return std::nullopt;
    const QImage image = PictureDecoder::decode(*png);
    if (image.isNull()) {
        qCWarning(lcDevice).noquote() << "springboard: the icon of" << bundleId << "does not decode";
        return std::nullopt;
    }
    return image;
}
