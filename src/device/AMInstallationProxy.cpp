/*
 * Turns each operation into a property-list request and reads the replies to it. The requests are
 * built by command() and the answers come through nextReply(), so a stop, a failed read and a
 * reply that is not a dictionary all look the same to the callers. Installing, archiving and the
 * like go through runCommand, which follows the status up to "Complete"; browsing gathers its list
 * from several replies, and the lookups take a single one. Replies are matched to requests by
 * order alone, so operations on one client must not overlap.
 */
#include "AMInstallationProxy.h"

#include "DeviceLog.h"

namespace {

const QString kCommand = QStringLiteral("Command");
const QString kClientOptions = QStringLiteral("ClientOptions");
const QString kStatus = QStringLiteral("Status");
const QString kApplicationIdentifier = QStringLiteral("ApplicationIdentifier");

// The options go into a nested dictionary, which is left out when empty, while the keys stand at
// the top level beside the command name. An install request thus holds Command "Install",
// PackagePath, and ClientOptions with PackageType "Customer".
QVariantMap command(const char *name, const QVariantMap &options = {}, const QVariantMap &keys = {})
{
    QVariantMap request = keys;
    request.insert(kCommand, QString::fromLatin1(name));
    if (!options.isEmpty())
        request.insert(kClientOptions, options);
    return request;
}

} // namespace

std::unique_ptr<AMInstallationProxy> AMInstallationProxy::initWithAMDevice(AMDevice &device)
{
    std::unique_ptr<ServiceByteStream> stream = openServiceStream(QString::fromLatin1(kServiceName), device, false);
    return stream ? std::make_unique<AMInstallationProxy>(std::move(stream)) : nullptr;
}

AMInstallationProxy::AMInstallationProxy(std::unique_ptr<ServiceByteStream> stream)
    : AMService(std::move(stream), false)
{
}

std::optional<QVariantMap> AMInstallationProxy::nextReply()
{
    // Tested before the read, so stop() does not break off a wait already in progress. The flag is
    // not cleared again: after stop(), later operations on this client get no reply either.
    if (stopped_.load())
        return std::nullopt;
    const std::optional<QVariant> reply = readXMLReply();
    if (!reply || reply->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return reply->toMap();
}

std::optional<QList<AMApplication>> AMInstallationProxy::browseFiltered(const Filter &filter)
{
    if (!sendXMLRequest(command("Browse", {{QStringLiteral("ApplicationType"), QStringLiteral("Any")}})))
        return std::nullopt;
    std::optional<QList<AMApplication>> result;
    while (const std::optional<QVariantMap> reply = nextReply()) {
        // The list comes into being with the first reply, so an absent result means that the
        // device did not answer, and an empty list means that it answered but no application
        // matched.
        if (!result) {
            result.emplace();
            const qlonglong total = reply->value(QStringLiteral("Total")).toLongLong();
            // The total is the device's own figure and only sizes the reservation. The cap keeps a
            // huge figure from claiming memory up front; a longer list still grows by appending.
            if (total > 0)
                result->reserve(qMin<qlonglong>(total, 100000));
        }
        for (const QVariant &entry : reply->value(QStringLiteral("CurrentList")).toList()) {
            if (entry.typeId() != QMetaType::QVariantMap)
                continue;
            AMApplication app(entry.toMap());
            if (!filter || filter(app))
                result->append(std::move(app));
        }
        // A different status, such as "Complete", ends the listing after this reply's entries were
        // taken. If the replies break off earlier, the applications gathered so far are returned.
        if (reply->value(kStatus) != QStringLiteral("BrowsingApplications"))
            break;
    }
    return result;
}

// Returns the device's dictionaries as they come, limited to the attributes asked for. A failed
// send gives an empty list and a broken-off sequence gives the part received, so the result does
// not tell the caller whether the listing was complete.
QVariantList AMInstallationProxy::getAllAppsInfo()
{
    const QStringList attributes{
        QStringLiteral("CFBundleIdentifier"), QStringLiteral("ApplicationType"), QStringLiteral("CFBundleName"),
        QStringLiteral("CFBundleDisplayName"), QStringLiteral("CFBundleExecutable"), QStringLiteral("CFBundleVersion"),
        QStringLiteral("CFBundleShortVersionString"), QStringLiteral("Path"), QStringLiteral("MinimumOSVersion"),
        QStringLiteral("UIDeviceFamily"), QStringLiteral("DynamicDiskUsage"), QStringLiteral("StaticDiskUsage")};
    QVariantList result;
    if (!sendXMLRequest(command("Browse", {{QStringLiteral("ReturnAttributes"), attributes}})))
        return result;
    while (const std::optional<QVariantMap> reply = nextReply()) {
        if (reply->contains(QStringLiteral("CurrentList")))
            result += reply->value(QStringLiteral("CurrentList")).toList();
        if (reply->value(kStatus) == QStringLiteral("Complete"))
            break;
    }
    return result;
}

// The delegate hears of start and completion whatever the outcome, even when the request could not
// be sent, so only the return value tells success. Each reply reaches the delegate before it is
// tested, including one that carries an error.
bool AMInstallationProxy::runCommand(const QVariantMap &request, const char *logName)
{
    if (delegate_)
        delegate_->operationStarted(request);
    qCInfo(lcDevice).noquote() << logName << "started:" << request.value(kCommand).toString();
    bool complete = false;
    if (sendXMLRequest(request)) {
        while (const std::optional<QVariantMap> reply = nextReply()) {
            if (delegate_)
                delegate_->operationContinues(*reply);
            qCDebug(lcDevice).noquote() << logName << "reply:" << reply->value(kStatus).toString();
            if (reply->contains(QStringLiteral("Error"))) {
                qCWarning(lcDevice).noquote() << logName << "failed:" << reply->value(QStringLiteral("Error")).toString();
                break;
            }
            if (reply->value(kStatus) == QStringLiteral("Complete")) {
                complete = true;
                break;
            }
        }
    }
    if (delegate_)
        delegate_->operationCompleted(request);
    return complete;
}

bool AMInstallationProxy::install(const QString &packagePath)
{
    return runCommand(command("Install", {{QStringLiteral("PackageType"), QStringLiteral("Customer")}},
                              {{QStringLiteral("PackagePath"), packagePath}}),
                      "install");
}

bool AMInstallationProxy::upgrade(const QString &applicationIdentifier, const QString &packagePath)
{
    return runCommand(command("Upgrade", {{QStringLiteral("PackageType"), QStringLiteral("Developer")}},
                              {{QStringLiteral("PackagePath"), packagePath}, {kApplicationIdentifier, applicationIdentifier}}),
                      "upgrade");
}

bool AMInstallationProxy::uninstall(const QString &applicationIdentifier)
{
    return runCommand(command("Uninstall", {}, {{kApplicationIdentifier, applicationIdentifier}}), "uninstall");
}

bool AMInstallationProxy::archive(const QString &applicationIdentifier, bool container, bool payload, bool uninstall)
{
    if (!container && !payload)
        return false;
    // Both flags give "All", the container alone "DocumentsOnly" and the payload alone
    // "ApplicationOnly"; neither was refused above. The uninstall flag is sent inverted: false
    // becomes SkipUninstall true.
    const QString type = container && payload ? QStringLiteral("All")
        : container                           ? QStringLiteral("DocumentsOnly")
                                              : QStringLiteral("ApplicationOnly");
    return runCommand(command("Archive",
                              {{QStringLiteral("ArchiveType"), type}, {QStringLiteral("SkipUninstall"), !uninstall}},
                              {{kApplicationIdentifier, applicationIdentifier}}),
                      "archive");
}

bool AMInstallationProxy::restore(const QString &applicationIdentifier)
{
    return runCommand(command("Restore", {}, {{kApplicationIdentifier, applicationIdentifier}}), "restore");
}

bool AMInstallationProxy::removeArchive(const QString &applicationIdentifier)
{
    return runCommand(command("RemoveArchive", {}, {{kApplicationIdentifier, applicationIdentifier}}), "remove archive");
}

std::optional<QVariantMap> AMInstallationProxy::archivedAppInfo()
{
    if (!sendXMLRequest(command("LookupArchives")))
        return std::nullopt;
    // One reply is taken as the whole answer; its status is not looked at.
    const std::optional<QVariantMap> reply = nextReply();
    if (!reply)
        return std::nullopt;
    return reply->value(QStringLiteral("LookupResult")).toMap();
}

// The lookup result is keyed by identifier, so its keys are the answer. A failed lookup gives an
// empty list, just as a device without archives does.
QStringList AMInstallationProxy::archivedAppBundleIds()
{
    return archivedAppInfo().value_or(QVariantMap()).keys();
}

std::optional<QMap<QString, AMApplication>> AMInstallationProxy::lookupType(const std::optional<QString> &type,
                                                                             const std::optional<QVariant> &attribute)
{
    QVariantMap options{{QStringLiteral("ApplicationType"), type.value_or(QStringLiteral("Any"))}};
    if (attribute)
        options.insert(QStringLiteral("Attribute"), *attribute);
    const QVariantMap request = command("Lookup", options);
    if (delegate_)
        delegate_->operationStarted(request);
    std::optional<QVariantMap> reply;
    if (sendXMLRequest(request))
        reply = nextReply();
    if (!reply) {
        if (delegate_)
            delegate_->operationCompleted(request);
        return std::nullopt;
    }
    if (delegate_)
        delegate_->operationContinues(*reply);
    QMap<QString, AMApplication> result;
    const QVariantMap found = reply->value(QStringLiteral("LookupResult")).toMap();
    // A value that is not a dictionary still gets an entry, with a record built from an empty map.
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        result.insert(it.key(), AMApplication(it.value().toMap()));
    return result;
}
