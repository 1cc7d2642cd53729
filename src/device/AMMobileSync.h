#pragma once

#include "AMService.h"

#include <QVariantList>

#include <atomic>
#include <memory>
#include <optional>

class AMDevice;

// The device's data-class sync service: device-link arrays over the secure channel. The
// device opens with its version; the client answers and waits for the device to be ready.
// The acknowledgement loops end when the device has no more changes, when a reply is
// missing or not an array, after kMaxAcknowledgements rounds, or on stop().
class AMMobileSync : public AMService
{
public:
    static constexpr const char *kServiceName = "com.apple.mobilesync";
    static constexpr qint64 kVersion = 100;
    static constexpr int kMaxAcknowledgements = 10000;

    // Null when the device refuses the service.
    static std::unique_ptr<AMMobileSync> initWithAMDevice(AMDevice &device);
    AMMobileSync(std::unique_ptr<ServiceByteStream> stream, bool isSecure = true);
    ~AMMobileSync() override;   // says goodbye to the device

    // The version exchange ended with the device ready.
    bool isReady() const { return ready_; }
    void stop() { stopped_.store(true); }

    // Sends the message; with waitingReply, the next message of the device.
    [[nodiscard]] std::optional<QVariant> getData(const QVariantList &message, bool waitingReply);
    std::optional<QVariant> startQuerySessionWithDomain(const QString &dataClass);
    std::optional<QVariant> startModifySessionWithDomain(const QString &dataClass, const QString &anchor);
    // True when the session's changes were read to the end.
    bool startDeleteSessionWithDomain(const QString &dataClass, const QString &anchor);
    void endSessionWithDomain(const QString &dataClass);

    // Whether a reply says the device has more changes: false once it holds a number or
    // Boolean element that is false.
    static bool hasMoreChanges(const QVariant &reply);

private:
    bool syncDataClass(const QString &dataClass, const QString &anchor);
    // Acknowledges changes until the device has none left; false when the loop was cut short.
    bool acknowledgeChanges(const QString &dataClass);

    bool ready_ = false;
    std::atomic<bool> stopped_{false};
};
