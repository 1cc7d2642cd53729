/*
 * Answers app-management requests from a list of pretend apps and their archives, kept per device
 * UDID. serve() reads one property list at a time, works out all its replies while holding the
 * mutex, then releases it and sends them in order. Since the state belongs to the service and not
 * to a connection, an app uninstalled over one connection is also gone for the device's next one.
 * Each command's replies end with either a "Complete" status or an error.
 */
#include "InstallationProxyService.h"

#include "PlistValue.h"
#include "ServiceConnection.h"
#include "SimulatedDevice.h"

namespace devicesim {

namespace {

// Builds one app's property dictionary from a few facts. The executable is the name without spaces
// ("Field Notes" gives "FieldNotes"), both paths end in the identifier, and the dynamic size is a
// quarter of the static one: 4200000 gives 1050000.
QVariantMap app(const char *id, const char *name, const char *type, qlonglong size)
{
    const QString identifier = QString::fromLatin1(id);
    return {{QStringLiteral("CFBundleIdentifier"), identifier},
            {QStringLiteral("CFBundleName"), QString::fromLatin1(name)},
            {QStringLiteral("CFBundleDisplayName"), QString::fromLatin1(name)},
            {QStringLiteral("CFBundleExecutable"), QString::fromLatin1(name).remove(QLatin1Char(' '))},
            {QStringLiteral("CFBundleVersion"), QStringLiteral("1.0")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")},
            {QStringLiteral("ApplicationType"), QString::fromLatin1(type)},
            {QStringLiteral("Path"), QString(QStringLiteral("/private/var/containers/Bundle/Application/") + identifier)},
            {QStringLiteral("Container"), QString(QStringLiteral("/private/var/mobile/Containers/Data/Application/") + identifier)},
            {QStringLiteral("StaticDiskUsage"), size},
            {QStringLiteral("DynamicDiskUsage"), size / 4}};
}

// Converts the reply to a property list node, which the PlistPtr holds until the send is over.
// False tells serve() to stop.
bool send(ServiceConnection &c, const QVariantMap &reply)
{
    PlistPtr node(PlistValue::fromVariant(reply));
    return c.sendPlist(node.get());
}

// Position of the first app with this identifier, or -1 when there is none. The index is good only
// until the list changes, so callers keep the mutex from the search to the use.
qsizetype indexOf(const QVariantList &apps, const QString &id)
{
    for (qsizetype i = 0; i < apps.size(); ++i) {
        if (apps.at(i).toMap().value(QStringLiteral("CFBundleIdentifier")).toString() == id)
            return i;
    }
    return -1;
}

} // namespace

// The starting list of every device: four "User" apps and one "System" app, so that filtering by
// type gives different results.
QVariantList InstallationProxyService::defaultApplications()
{
    return {app("com.corvo.sim.notes", "Field Notes", "User", 4200000),
            app("com.corvo.sim.darkroom", "Darkroom", "User", 58000000),
            app("com.corvo.sim.atlas", "Atlas", "User", 31000000),
            app("com.corvo.sim.tides", "Tide Tables", "User", 9100000),
            app("com.corvo.sim.camera", "Camera", "System", 12000000)};
}

// The caller must hold mutex_, for the lookup and for as long as it uses the returned reference. A
// UDID seen for the first time gets the default apps and no archives; later calls find the same
// entry with its changes.
InstallationProxyService::DeviceApps &InstallationProxyService::appsOf(const QString &udid)
{
    auto it = devices_.find(udid);
    if (it == devices_.end())
        it = devices_.emplace(udid, DeviceApps{defaultApplications(), {}}).first;
    return it->second;
}

void InstallationProxyService::serve(ServiceConnection &c)
{
    const QString udid = c.device().udid();
    // One round per request, until receiving or sending fails.
    for (;;) {
        PlistPtr message;
        if (!c.receivePlist(message))
            return;
        // A missing key reads as an empty string or map, and so does a message that is not a
        // dictionary; its empty command then ends in "UnknownCommand".
        const QVariantMap request = PlistValue::toVariant(message.get()).toMap();
        const QString command = request.value(QStringLiteral("Command")).toString();
        const QVariantMap options = request.value(QStringLiteral("ClientOptions")).toMap();
        const QString id = request.value(QStringLiteral("ApplicationIdentifier")).toString();
        c.log(QStringLiteral("%1 %2").arg(command, id));

        // Collected first and sent after the lock is released, so a slow client does not block the
        // other connections that need the app lists.
        QVariantList replies;
        {
            std::lock_guard lock(mutex_);
            DeviceApps &apps = appsOf(udid);
            // Without a type in the options nothing is filtered out. With "System", the default
            // list comes down to the one Camera app.
            const QString type = options.value(QStringLiteral("ApplicationType"), QStringLiteral("Any")).toString();
            QVariantList listed;
            for (const QVariant &entry : apps.installed) {
                if (type == QLatin1String("Any") || entry.toMap().value(QStringLiteral("ApplicationType")) == type)
                    listed << entry;
            }
            // Looked up in the full list, not the filtered one, because the commands below remove
            // by this index.
            const qsizetype installed = indexOf(apps.installed, id);
            const auto progress = [&replies](const char *status, int percent) {
                replies << QVariantMap{{QStringLiteral("Status"), QString::fromLatin1(status)},
                                       {QStringLiteral("PercentComplete"), qlonglong(percent)}};
            };
            const auto complete = [&replies] { replies << QVariantMap{{QStringLiteral("Status"), QStringLiteral("Complete")}}; };
            const auto error = [&replies](const char *name) {
                replies << QVariantMap{{QStringLiteral("Error"), QString::fromLatin1(name)},
                                       {QStringLiteral("ErrorDescription"), QStringLiteral("simulated")}};
            };

            if (command == QLatin1String("Browse")) {
                // One reply per page. With five apps and a page size of 2, the pages would start
                // at 0, 2 and 4 and hold 2, 2 and 1 apps. An empty list sends no page, just the
                // final "Complete".
                for (qsizetype at = 0; at < listed.size(); at += kPageSize) {
                    replies << QVariantMap{{QStringLiteral("Status"), QStringLiteral("BrowsingApplications")},
                                           {QStringLiteral("Total"), qlonglong(listed.size())},
                                           {QStringLiteral("CurrentIndex"), qlonglong(at)},
                                           {QStringLiteral("CurrentAmount"), qlonglong(qMin<qsizetype>(kPageSize, listed.size() - at))},
                                           {QStringLiteral("CurrentList"), listed.mid(at, kPageSize)}};
                }
                complete();
            } else if (command == QLatin1String("Lookup")) {
                QVariantMap result;
                // Keyed by identifier, so the client gets a dictionary rather than Browse's list
                // of pages.
                for (const QVariant &entry : listed)
                    result.insert(entry.toMap().value(QStringLiteral("CFBundleIdentifier")).toString(), entry);
                replies << QVariantMap{{QStringLiteral("LookupResult"), result}, {QStringLiteral("Status"), QStringLiteral("Complete")}};
            } else if (command == QLatin1String("LookupArchives")) {
                replies << QVariantMap{{QStringLiteral("LookupResult"), apps.archives}, {QStringLiteral("Status"), QStringLiteral("Complete")}};
            } else if (command == QLatin1String("Install") || command == QLatin1String("Upgrade")) {
                progress("CreatingStagingDirectory", 5);
                progress("InstallingApplication", 60);
                complete();
            } else if (command == QLatin1String("Uninstall")) {
                if (installed < 0) {
                    error("APIInternalError");
                } else {
                    progress("RemovingApplication", 50);
                    apps.installed.removeAt(installed);
                    complete();
                }
            } else if (command == QLatin1String("Archive")) {
                if (installed < 0) {
                    error("APIInternalError");
                } else {
                    progress("ArchivingApplication", 40);
                    // Keeps a copy of the app's dictionary, which Restore needs once the app is
                    // gone; this must come before the removal below. Archiving the same app again
                    // replaces its earlier archive.
                    apps.archives.insert(id, QVariantMap{{QStringLiteral("ArchiveType"), options.value(QStringLiteral("ArchiveType"))},
                                                         {QStringLiteral("ApplicationInfo"), apps.installed.at(installed)}});
                    // The app stays installed unless the client explicitly sends SkipUninstall as
                    // false.
                    if (!options.value(QStringLiteral("SkipUninstall"), true).toBool())
                        apps.installed.removeAt(installed);
                    complete();
                }
            } else if (command == QLatin1String("Restore")) {
                if (!apps.archives.contains(id)) {
                    error("APIInternalError");
                } else {
                    progress("RestoringApplication", 50);
                    // An app that is still installed is not added again, which would list it
                    // twice. The archive is kept, so it can be restored again until RemoveArchive
                    // drops it.
                    if (installed < 0)
                        apps.installed << apps.archives.value(id).toMap().value(QStringLiteral("ApplicationInfo"));
                    complete();
                }
            } else if (command == QLatin1String("RemoveArchive")) {
                // remove() returns how many entries it took out, so 0 means there was no such
                // archive.
                if (apps.archives.remove(id) == 0)
                    error("APIInternalError");
                else
                    complete();
            } else {
                // Only this request fails; the connection stays open for the next one.
                error("UnknownCommand");
            }
        }
        // The changes are already made by now: a client that disconnects midway through the
        // replies does not undo them.
        for (const QVariant &reply : replies) {
            if (!send(c, reply.toMap()))
                return;
        }
    }
}

} // namespace devicesim
