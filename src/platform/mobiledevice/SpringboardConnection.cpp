/*
 * Asks the device's home-screen service for the icon layout and for application icons. Opening
 * creates the library client on a started service and keeps both together; each query then makes
 * one library call, takes over the returned buffer and converts it to a Qt value. A failed query
 * is logged and gives nullopt.
 */
#include "SpringboardConnection.h"

#include "MobileDeviceLog.h"
#include "PropertyList.h"
#include "ServiceClientFactory.h"

#include <libimobiledevice/sbservices.h>
#include <plist/plist.h>

void SbservicesClientDeleter::operator()(sbservices_client_private *client) const
{
    if (client)
        sbservices_client_free(client);
}

SpringboardConnection::SpringboardConnection(AMServiceRef service, SbservicesClientPtr client)
    : service_(std::move(service))
    , client_(std::move(client))
{
}

std::unique_ptr<SpringboardConnection> SpringboardConnection::open(AMServiceRef service)
{
    // The client is created while the service is still held here; the service moves into the
    // connection afterwards.
    SbservicesClientPtr client =
        newServiceClient<SbservicesClientPtr>(service, &sbservices_client_new, SBSERVICES_E_SUCCESS, "sbservices_client_new");
    if (!client)
        return nullptr;
    return std::unique_ptr<SpringboardConnection>(new SpringboardConnection(std::move(service), std::move(client)));
}

std::optional<QVariant> SpringboardConnection::getIconState(const QString &formatVersion)
{
    plist_t raw = nullptr;
    const QByteArray version = formatVersion.toUtf8();
    // An empty version is passed as null rather than as an empty string. The QByteArray is a named
    // variable so its pointer stays valid during the call.
    const sbservices_error_t err =
        sbservices_get_icon_state(client_.get(), &raw, formatVersion.isEmpty() ? nullptr : version.constData());
    // Owned before the error check, so the node is freed on each return path.
    PlistPtr state(raw);
    if (err != SBSERVICES_E_SUCCESS || !state) {
        qCWarning(lcMobileDevice) << "sbservices_get_icon_state failed:" << err;
        return std::nullopt;
    }
    return PropertyList::fromPlist(state.get());
}

std::optional<QByteArray> SpringboardConnection::getIconPNGData(const QString &bundleId)
{
    char *raw = nullptr;
    uint64_t size = 0;
    const sbservices_error_t err = sbservices_get_icon_pngdata(client_.get(), bundleId.toUtf8().constData(), &raw, &size);
    const CStringPtr data(raw);
    if (err != SBSERVICES_E_SUCCESS || !data) {
        qCWarning(lcMobileDevice).noquote() << "sbservices_get_icon_pngdata failed:" << err << bundleId;
        return std::nullopt;
    }
    // Copies by explicit length, as PNG data contains zero bytes; the library's buffer is then
    // freed by its owner.
    return QByteArray(data.get(), qsizetype(size));
}
