#pragma once

#include "AMApplication.h"
#include "AMService.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AMDevice;

// Told about the long-running commands of an installation-proxy client, on the thread
// that runs them. Every operation is optional.
class AMInstallationProxyDelegate
{
public:
    virtual ~AMInstallationProxyDelegate() = default;
    virtual void operationStarted(const QVariantMap &request) { Q_UNUSED(request); }
    virtual void operationContinues(const QVariantMap &reply) { Q_UNUSED(reply); }
    virtual void operationCompleted(const QVariantMap &request) { Q_UNUSED(request); }
};

// The device's application-installation service: lists the installed applications,
// installs, upgrades, uninstalls, archives and restores them, and looks up archives.
// Each operation blocks its thread while it waits for replies; every wait is bounded by
// the connection's time limit and stop() ends a running operation between replies.
class AMInstallationProxy : public AMService
{
public:
    using Filter = std::function<bool(const AMApplication &)>;

    static constexpr const char *kServiceName = "com.apple.mobile.installation_proxy";

    // Null when the device refuses the service.
    static std::unique_ptr<AMInstallationProxy> initWithAMDevice(AMDevice &device);
    explicit AMInstallationProxy(std::unique_ptr<ServiceByteStream> stream);

    void setDelegate(AMInstallationProxyDelegate *delegate) { delegate_ = delegate; }
    AMInstallationProxyDelegate *delegate() const { return delegate_; }
    // Ends the running operation after the reply it waits for (it then answers failure).
    void stop() { stopped_.store(true); }

    // Nothing when the request could not be sent or no reply came.
    [[nodiscard]] std::optional<QList<AMApplication>> browse() { return browseFiltered({}); }
    [[nodiscard]] std::optional<QList<AMApplication>> browseFiltered(const Filter &filter);
    [[nodiscard]] QVariantList getAllAppsInfo();

    // True when the device reported the command "Complete".
    [[nodiscard]] bool install(const QString &packagePath);
    [[nodiscard]] bool upgrade(const QString &applicationIdentifier, const QString &packagePath);
    [[nodiscard]] bool uninstall(const QString &applicationIdentifier);
    [[nodiscard]] bool archive(const QString &applicationIdentifier, bool container, bool payload, bool uninstall);
    [[nodiscard]] bool restore(const QString &applicationIdentifier);
    [[nodiscard]] bool removeArchive(const QString &applicationIdentifier);

    [[nodiscard]] std::optional<QVariantMap> archivedAppInfo();
    [[nodiscard]] QStringList archivedAppBundleIds();
    // Application identifier -> record; nothing when the request could not be sent or no
    // reply came. An absent type asks for "Any".
    [[nodiscard]] std::optional<QMap<QString, AMApplication>> lookupType(const std::optional<QString> &type,
                                                                        const std::optional<QVariant> &attribute);

private:
    // Sends the request and reads replies until "Complete" (true) or "Error", a missing
    // reply or stop() (false), telling the delegate.
    bool runCommand(const QVariantMap &request, const char *logName);
    std::optional<QVariantMap> nextReply();

    AMInstallationProxyDelegate *delegate_ = nullptr;
    std::atomic<bool> stopped_{false};
};
