/*
 * Reads command dictionaries from one connection until the host sends Shutdown or reading fails,
 * and passes the names to the device. Observers are registered under the socket number, so the
 * loop is left by break and never by return: the unregistering after it has to run.
 */
#include "NotificationProxyService.h"

#include "PlistValue.h"
#include "ServiceConnection.h"
#include "SimulatedDevice.h"

#include <QtEndian>

namespace devicesim {

void NotificationProxyService::serve(ServiceConnection &c)
{
    SimulatedDevice &device = c.device();
    const int socket = c.socket();
    for (;;) {
        PlistPtr message;
        if (!c.receivePlist(message))
            break;
        const QString command = PlistValue::string(message.get(), "Command").value_or(QString());
        const QString name = PlistValue::string(message.get(), "Name").value_or(QString());
        if (command == QLatin1String("ObserveNotification") && !name.isEmpty()) {
            c.log(QStringLiteral("ObserveNotification ") + name);
            device.observeNotification(socket, name);
        } else if (command == QLatin1String("PostNotification") && !name.isEmpty()) {
            c.log(QStringLiteral("PostNotification ") + name);
            device.recordPostedNotification(name);
        } else if (command == QLatin1String("Shutdown")) {
            c.log(QStringLiteral("Shutdown"));
            PlistPtr reply(plist_new_dict());
            PlistValue::setString(reply.get(), "Command", QStringLiteral("ProxyDeath"));
            const QByteArray xml = PlistValue::toXml(reply.get());
            QByteArray frame(4, Qt::Uninitialized);
            // The length goes first, as four big-endian bytes: 300 bytes of XML give 00 00 01 2C.
            // It counts the XML alone, without these four.
            qToBigEndian(quint32(xml.size()), frame.data());
            frame += xml;
            (void)device.sendNotificationFrame(socket, frame);
            break;
        } else {
            // Observe and post commands without a name end up here too, and the connection goes
            // on.
            c.log(QStringLiteral("ignored command '%1'").arg(command));
        }
    }
    // Unregister before the socket can be closed, so a relay never writes to a reused fd.
    device.removeNotificationConnection(socket);
}

} // namespace devicesim
