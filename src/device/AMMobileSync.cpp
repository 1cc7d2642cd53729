/*
 * Runs sync sessions for one data class at a time as a strict exchange of arrays: each request is
 * sent through getData, which then reads one reply. The constructor performs the version exchange,
 * and its outcome should be checked before a session starts. A session opens with syncDataClass,
 * asks for records or changes, acknowledges them, and is closed by endSessionWithDomain. stop()
 * sets an atomic flag that getData and the acknowledgement loop look at between steps.
 */
#include "AMMobileSync.h"

#include "DeviceLink.h"
#include "DeviceLog.h"

#include <QDateTime>

std::unique_ptr<AMMobileSync> AMMobileSync::initWithAMDevice(AMDevice &device)
{
    bool secure = false;
    std::unique_ptr<ServiceByteStream> stream = openServiceStream(QString::fromLatin1(kServiceName), device, true, &secure);
    return stream ? std::make_unique<AMMobileSync>(std::move(stream), secure) : nullptr;
}

AMMobileSync::AMMobileSync(std::unique_ptr<ServiceByteStream> stream, bool isSecure)
    : AMService(std::move(stream), isSecure)
{
    ready_ = DeviceLink::versionExchange(*this, kVersion);
    qCDebug(lcDevice) << "mobile sync: version exchange" << (ready_ ? "done" : "failed");
}

AMMobileSync::~AMMobileSync()
{
    if (serviceIsOpen())
        (void)sendXMLRequest(QVariantList{QStringLiteral("DLMessageDisconnect"),
                                          QStringLiteral("So long and thanks for all the fish")});
}

// An empty result has several causes: the send failed, no reply was wanted, stop() was called or
// no reply came. With waitingReply false it therefore says nothing about success.
std::optional<QVariant> AMMobileSync::getData(const QVariantList &message, bool waitingReply)
{
    qCDebug(lcDevice).noquote() << "sending" << message.value(0).toString();
    if (!sendXMLRequest(message) || !waitingReply)
        return std::nullopt;
    if (stopped_.load())
        return std::nullopt;
    return readXMLReply();
}

bool AMMobileSync::hasMoreChanges(const QVariant &reply)
{
    // Texts and other types are skipped. An array ending in 0 gives false, while one without any
    // number or Boolean gives true, so acknowledgeChanges goes on asking.
    for (const QVariant &element : reply.toList()) {
        switch (element.typeId()) {
        case QMetaType::Bool:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Double:
            if (!element.toBool())
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

bool AMMobileSync::syncDataClass(const QString &dataClass, const QString &anchor)
{
    const QVariantList message{QStringLiteral("SDMessageSyncDataClassWithDevice"), dataClass, anchor,
                               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                               QVariant::fromValue<qlonglong>(106), QStringLiteral("___EmptyParameterString___")};
    // True means that some reply came; its content is not examined.
    return getData(message, true).has_value();
}

bool AMMobileSync::acknowledgeChanges(const QString &dataClass)
{
    for (int round = 0; round < kMaxAcknowledgements && !stopped_.load(); ++round) {
        const std::optional<QVariant> reply =
            getData({QStringLiteral("SDMessageAcknowledgeChangesFromDevice"), dataClass}, true);
        if (!reply || reply->typeId() != QMetaType::QVariantList || reply->toList().isEmpty())
            return false;   // the device went or answered nothing usable
        if (!hasMoreChanges(*reply))
            return true;
    }
    return false;
}

// The first two replies are read and dropped so that the last call returns the answer to its own
// request.
std::optional<QVariant> AMMobileSync::startQuerySessionWithDomain(const QString &dataClass)
{
    (void)syncDataClass(dataClass, QStringLiteral("---"));
    (void)getData({QStringLiteral("SDMessageGetAllRecordsFromDevice"), dataClass}, true);
    return getData({QStringLiteral("SDMessageAcknowledgeChangesFromDevice"), dataClass}, true);
}

std::optional<QVariant> AMMobileSync::startModifySessionWithDomain(const QString &dataClass, const QString &anchor)
{
    (void)syncDataClass(dataClass, anchor);
    (void)getData({QStringLiteral("SDMessageGetChangesFromDevice"), dataClass}, true);
    // The device's pending changes must be read to the end before the roles switch and it is told
    // to prepare for changes from this side.
    if (!acknowledgeChanges(dataClass))
        return std::nullopt;
    (void)getData({QStringLiteral("DLMessagePing"), QStringLiteral("Preparing to get changes for device")}, true);
    return getData({QStringLiteral("SDMessageGetChangesFromDevice"), dataClass}, true);
}

bool AMMobileSync::startDeleteSessionWithDomain(const QString &dataClass, const QString &anchor)
{
    (void)syncDataClass(dataClass, anchor);
    (void)getData({QStringLiteral("SDMessageGetChangesFromDevice"), dataClass}, true);
    return acknowledgeChanges(dataClass);
}

// Both replies are read although they are not used, since they would otherwise be taken for
// answers to the next session's requests.
void AMMobileSync::endSessionWithDomain(const QString &dataClass)
{
    (void)getData({QStringLiteral("SDMessageFinishSessionOnDevice"), dataClass}, true);
    (void)getData({QStringLiteral("SDMessageDeviceFinishedSession"), dataClass}, true);
}
