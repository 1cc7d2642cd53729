/*
 * Recognises device-link messages and runs the opening version exchange over an AMService.
 * versionExchange reads the announcement, judges it with messageName, integerValue and
 * acceptsVersion, sends its reply and waits for the ready message, so it must run before other
 * messages use the service.
 */
#include "DeviceLink.h"

#include "AMService.h"
#include "DeviceLog.h"

namespace DeviceLink {

std::optional<QString> messageName(const QVariant &message)
{
    if (message.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = message.toList();
    if (list.isEmpty() || list.first().typeId() != QMetaType::QString)
        return std::nullopt;
    const QString name = list.first().toString();
    if (!name.startsWith(QLatin1String("DL")))
        return std::nullopt;
    return name;
}

std::optional<qint64> integerValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        // An unsigned value above the signed maximum would turn negative in the cast, so it is
        // refused.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value.toULongLong());
    default:
        return std::nullopt;
    }
}

bool acceptsVersion(qint64 localVersion, qint64 major, qint64 minor)
{
    // With a local version of 300, 200.5 and 300.0 are accepted, while 300.1 and 400.0 are not.
    return major < localVersion || (major == localVersion && minor == 0);
}

bool versionExchange(AMService &service, qint64 localVersion)
{
    const std::optional<QVariant> first = service.readXMLReply();
    // The size test protects the reads of elements 1 and 2 below.
    if (!first || !messageName(*first) || first->toList().size() < 3) {
        qCWarning(lcDevice) << "device link: no version announcement from the device";
        return false;
    }
    const QVariantList announced = first->toList();
    const std::optional<qint64> major = integerValue(announced.at(1));
    const std::optional<qint64> minor = integerValue(announced.at(2));
    if (!major || !minor || !acceptsVersion(localVersion, *major, *minor)) {
        qCWarning(lcDevice).noquote() << "device link: version" << announced.at(1).toString() << announced.at(2).toString()
                                      << "not supported (ours:" << localVersion << ")";
        return false;
    }
    const QVariantList ok{QStringLiteral("DLMessageVersionExchange"), QStringLiteral("DLVersionsOk"),
                          QVariant::fromValue<qlonglong>(localVersion)};
    if (!service.sendXMLRequest(ok))
        return false;
    const std::optional<QVariant> ready = service.readXMLReply();
    // messageName may return nothing, which compares unequal to the text, so a malformed reply
    // counts as not ready.
    return ready && messageName(*ready) == QStringLiteral("DLMessageDeviceReady");
}

} // namespace DeviceLink
