/*
 * Answers home-screen requests on one connection, one plist reply for each plist request, until a
 * receive or send fails. The application list is taken once at the start, and both the icon page
 * and the icon lookup use it, so a bundle identifier from the page can be used to fetch its icon.
 * Icons are drawn on demand and not kept.
 */
#include "SpringboardService.h"

#include "InstallationProxyService.h"
#include "PlistValue.h"
#include "ServiceConnection.h"

#include <QBuffer>
#include <QImage>

namespace devicesim {

QByteArray SpringboardService::iconPNG(const QString &bundleId)
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
    // The remainder keeps the hue within QColor's 0 to 359: a hash of 725 gives hue 5. Two
    // identifiers may share a colour.
    image.fill(QColor::fromHsv(int(qHash(bundleId) % 360), 160, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void SpringboardService::serve(ServiceConnection &c)
{
    const QVariantList apps = InstallationProxyService::defaultApplications();
    for (;;) {
        PlistPtr message;
        if (!c.receivePlist(message))
            return;
        // A message that has no map form becomes an empty map, so its command is empty and it gets
        // the UnknownCommand reply.
        const QVariantMap request = PlistValue::toVariant(message.get()).toMap();
        const QString command = request.value(QStringLiteral("command")).toString();
        c.log(command);
        QVariant reply;
        if (command == QLatin1String("getIconState")) {
            QVariantList page;
            for (const QVariant &entry : apps) {
                const QVariantMap info = entry.toMap();
                page << QVariantMap{{QStringLiteral("displayIdentifier"), info.value(QStringLiteral("CFBundleIdentifier"))},
                                    {QStringLiteral("bundleIdentifier"), info.value(QStringLiteral("CFBundleIdentifier"))},
                                    {QStringLiteral("displayName"), info.value(QStringLiteral("CFBundleDisplayName"))}};
            }
            reply = QVariantList{QVariantList{}, page};   // the dock, then one page
        } else if (command == QLatin1String("getIconPNGData")) {
            const QString bundleId = request.value(QStringLiteral("bundleId")).toString();
            QVariantMap answer;
            for (const QVariant &entry : apps) {
                if (entry.toMap().value(QStringLiteral("CFBundleIdentifier")).toString() == bundleId)
                    answer.insert(QStringLiteral("pngData"), iconPNG(bundleId));
            }
            reply = answer;
        } else {
            // The connection stays open after this reply.
            reply = QVariantMap{{QStringLiteral("Error"), QStringLiteral("UnknownCommand")}};
        }
        PlistPtr node(PlistValue::fromVariant(reply));
        if (!c.sendPlist(node.get()))
            return;
    }
}

} // namespace devicesim
