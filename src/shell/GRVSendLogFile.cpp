/*
 * Gathers program, system and device facts, a settings file, per-device session files and the log
 * folder into one zip archive. The constructor fills each empty environment field with a default,
 * so the rest of the code can use the fields without checking them. sendLogFile() then writes the
 * facts into the log, clears old output, copies files into a gathering folder, zips it and removes
 * it. Both copying paths ask isExcluded() before taking a file, and a file that cannot be copied
 * is logged and left out without failing the bundle.
 */
#include "GRVSendLogFile.h"

#include "GRVDeviceBaseInfo.h"
#include "GRVIPod.h"
#include "GRVIpodPool.h"
#include "GRVLogManager.h"
#include "GRVSoftWareInfo.h"
#include "GRVZipHelper.h"
#include "MyHelper.h"
#include "PropertyList.h"
#include "ShellFiles.h"
#include "ShellLog.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <filesystem>

#include <unistd.h>

namespace {

// Settings key whose value is used as the path of a file to keep out of the bundle.
const char kHostTokenKey[] = "HostGrappaPath";
// Pairing records are small; anything larger is not read to be checked.
constexpr qint64 kPairRecordMaxSize = 256 * 1024;

QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

// A device pairing record (it holds the host's private key).
bool isPairRecord(const QString &path)
{
    QFile file(path);
    if (file.size() > kPairRecordMaxSize || !file.open(QIODevice::ReadOnly))
        return false;
    // Peeking leaves the read position at the start, so readAll() below still gets the whole file.
    const QByteArray head = file.peek(8);
    // A cheap look at the first bytes spares the parser every file that is not a property list.
    if (!head.startsWith("bplist") && !head.startsWith("<?xml") && !head.startsWith("<plist"))
        return false;
    const std::optional<QVariant> root = PropertyList::fromData(file.readAll());
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = root->toMap();
    // Either private key is enough to mark the file as a pairing record.
    return map.contains(QStringLiteral("HostPrivateKey")) || map.contains(QStringLiteral("RootPrivateKey"));
}

} // namespace

GRVSendLogFile::GRVSendLogFile(Environment environment)
    : m_env(std::move(environment))
{
    // Must come first, because the defaults below read from the log and software services.
    m_env.services.resolve();
    if (m_env.appSupportFolder.isEmpty())
        m_env.appSupportFolder = MyHelper::getAppSupportPath();
    if (m_env.logsFolder.isEmpty())
        m_env.logsFolder = m_env.services.log->logsFolderPath();
    // Applied only when the map is wholly empty. A partly filled map is kept as given, and
    // writeFacts() leaves out lines whose keys are absent.
    if (m_env.bundleInfo.isEmpty()) {
        m_env.bundleInfo = {
            {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.corvophoto.CorvoPhoto")},
            {QStringLiteral("CFBundleName"), m_env.services.software->productName()},
            {QStringLiteral("CFBundleShortVersionString"), m_env.services.software->productVersion()},
            {QStringLiteral("CFBundleVersion"), m_env.services.software->publishDate()},
        };
    }
    if (!m_env.connectedDevices)
        m_env.connectedDevices = &GRVSendLogFile::connectedDeviceFacts;
    // Set before the zipper, whose default takes a copy of the clock.
    if (!m_env.clock)
        m_env.clock = [] { return QDateTime::currentDateTime(); };
    if (!m_env.zipper) {
        // Captures a copy of the clock and not this object, so the function stays valid if the
        // environment is copied or moved. The clock is read at each zipping, not here.
        m_env.zipper = [clock = m_env.clock](const QString &zipPath, const QString &folder, QString *error) {
            return GRVZipHelper::zipByPath(zipPath, folder, error, clock());
        };
    }
    // The archive lies beside the gathering folder, not in it, so it is never packed into itself.
    m_logFolderPath = m_env.services.tempFolder + QStringLiteral("/LogFile");
    m_sendLogZipPath = m_env.services.tempFolder + QStringLiteral("/LogFile.zip");
}

QList<GRVDeviceFacts> GRVSendLogFile::connectedDeviceFacts()
{
    QList<GRVDeviceFacts> facts;
    const QList<std::shared_ptr<GRVIPod>> devices = GRVIpodPool::singleton().getAllConnectedIPod();
    for (const std::shared_ptr<GRVIPod> &ipod : devices) {
        const GRVDeviceBaseInfo &info = ipod->deviceInfo();
        facts.append({info.deviceName(), info.serialNumber(), info.serialNumberForHashing(),
                      info.getIPodFamilyString(), info.productVersion(), info.airSync(), info.isJailbreak()});
    }
    return facts;
}

bool GRVSendLogFile::sendLogFile(QString *error)
{
    // Runs ahead of the copying so that the copied log can include these facts.
    writeFacts();

    // A crashed run may have left a gathering folder or a bundle behind: start from nothing.
    ShellFiles::removeTree(m_logFolderPath);
    // Removed before the folder is created, so that an early failure does not leave an old archive
    // looking like a new one.
    ShellFiles::removeTree(m_sendLogZipPath);
    if (!QDir().mkpath(m_logFolderPath)) {
        if (error)
            *error = QStringLiteral("cannot create the gathering folder %1").arg(m_logFolderPath);
        return false;
    }

    copyNamedFile(m_env.appSupportFolder, QStringLiteral("GRVSoftware-Info.plist"));
    copySessionFiles();
    copyLogFileToFolder();

    QString zipError;
    // The message goes into a local string because the caller may pass no error pointer.
    const bool zipped = m_env.zipper(m_sendLogZipPath, m_logFolderPath, &zipError);
    // Done before the result is checked, so the gathering folder goes away on success and on
    // failure alike.
    ShellFiles::removeTree(m_logFolderPath);
    if (!zipped) {
        // Whatever the archive writer left is not a bundle.
        ShellFiles::removeTree(m_sendLogZipPath);
        if (error)
            *error = zipError;
        return false;
    }
    return true;
}

void GRVSendLogFile::writeFacts()
{
    GRVLogManager &log = *m_env.services.log;
    log.writeInfoLog(QStringLiteral("--------- SoftWare Info ---------"));
    const QVariantMap &bundle = m_env.bundleInfo;
    // Writes a line only when its key is present, so no line appears with an empty value for a
    // missing key.
    auto bundleLine = [&](const char *key, const char *format) {
        if (bundle.contains(QLatin1String(key)))
            log.writeInfoLog(QString::fromLatin1(format).arg(bundle.value(QLatin1String(key)).toString()));
    };
    bundleLine("CFBundleDevelopmentRegion", "Software Development Region is %1");
    bundleLine("CFBundleIdentifier", "Software Identifier is %1");
    bundleLine("CFBundleName", "Software Name is %1");
    // Joins both values with a dot: "1.4" and "7" give "1.4.7", and without a CFBundleVersion the
    // result is "1.4.0".
    if (bundle.contains(QStringLiteral("CFBundleShortVersionString"))) {
        log.writeInfoLog(QStringLiteral("Software Version is %1.%2")
                             .arg(bundle.value(QStringLiteral("CFBundleShortVersionString")).toString(),
                                  bundle.value(QStringLiteral("CFBundleVersion"), QStringLiteral("0")).toString()));
    }
    bundleLine("LSMinimumSystemVersion", "Software MinimumSystemVersion is %1");

    log.writeInfoLog(QStringLiteral("--------- GRVSofeWare Info ---------"));
    log.writeInfoLog(QStringLiteral("Software build Date is %1").arg(m_env.services.software->buildDate()));

    log.writeInfoLog(QStringLiteral("--------- System Info ---------"));
    log.writeInfoLog(QStringLiteral("OS SystemName is %1").arg(QSysInfo::prettyProductName()));
    log.writeInfoLog(QStringLiteral("OS SystemVersion is %1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion()));
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf() returns -1 for a value it cannot tell, which is written as 0. Widening before the
    // product avoids overflow where long has 32 bits: 4194304 pages of 4096 bytes are 17179869184
    // bytes.
    log.writeInfoLog(QStringLiteral("OS PhysicalMemory is %1").arg(pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0));
    std::error_code ec;
    // This overload reports failure through ec instead of throwing, and both sizes are then
    // written as 0.
    const std::filesystem::space_info disk = std::filesystem::space("/", ec);
    log.writeInfoLog(QStringLiteral("Disk TotalSize is %1").arg(MyHelper::getFileSizeString(ec ? 0 : qint64(disk.capacity), 2)));
    log.writeInfoLog(QStringLiteral("Disk FreeSize is %1").arg(MyHelper::getFileSizeString(ec ? 0 : qint64(disk.free), 2)));
    // The name is the last part of the home path: "/home/user" gives "user".
    log.writeInfoLog(QStringLiteral("Current User is %1").arg(QFileInfo(QDir::homePath()).fileName()));

    const QList<GRVDeviceFacts> devices = m_env.connectedDevices();
    for (const GRVDeviceFacts &device : devices) {
        log.writeInfoLog(QStringLiteral("--------- iPod Device Info ---------"));
        log.writeInfoLog(QStringLiteral("Device Name is %1").arg(device.deviceName));
        log.writeInfoLog(QStringLiteral("SerialNumber is %1").arg(device.serialNumber));
        log.writeInfoLog(QStringLiteral("SerialNumberForHashing is %1").arg(device.serialNumberForHashing));
        log.writeInfoLog(QStringLiteral("Family is %1").arg(device.family));
        log.writeInfoLog(QStringLiteral("IOS Version is %1").arg(device.productVersion));
        log.writeInfoLog(QStringLiteral("AirSync is %1").arg(yesNo(device.airSync)));
        log.writeInfoLog(QStringLiteral("Jailbreaked is %1").arg(yesNo(device.isJailbreak)));
    }
}

// Compares by file identity with the path in the settings first, then looks at the content for a
// pairing record. An empty setting skips the first test.
bool GRVSendLogFile::isExcluded(const QString &path) const
{
    const QString token = m_env.services.defaults->stringForKey(QLatin1String(kHostTokenKey));
    if (!token.isEmpty() && ShellFiles::isSameFile(path, token))
        return true;
    return isPairRecord(path);
}

void GRVSendLogFile::copyNamedFile(const QString &folder, const QString &name, const QString &targetFolder)
{
    const QString source = folder + QLatin1Char('/') + name;
    // A missing file, a link or a folder is passed over silently; only a failed copy is logged.
    if (ShellFiles::kindOf(source) != ShellFiles::Kind::RegularFile || isExcluded(source))
        return;
    // Without a target folder the file lands directly in the gathering folder, otherwise in the
    // named folder below it.
    const QString target = targetFolder.isEmpty() ? m_logFolderPath : m_logFolderPath + QLatin1Char('/') + targetFolder;
    QString error;
    if (!QDir().mkpath(target) || !ShellFiles::copyRegularFile(source, target + QLatin1Char('/') + name, &error))
        qCWarning(lcShell).noquote() << "log bundle: left out" << source << "-" << error;
}

void GRVSendLogFile::copySessionFiles()
{
    // Each device's photo database copy and sync list live in its own session folder, named
    // by its serial number; they go to "Session/<that name>/" in the bundle.
    const QString sessions = m_env.appSupportFolder + QStringLiteral("/Session");
    if (ShellFiles::kindOf(sessions) != ShellFiles::Kind::Folder)
        return;
    const QStringList names = QDir(sessions).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString folder = sessions + QLatin1Char('/') + name;
        // The listing also returns links to folders, so the kind is checked again. The name
        // becomes part of the target path, hence the check that it is a proper path component.
        if (ShellFiles::kindOf(folder) != ShellFiles::Kind::Folder || !MyHelper::safePathComponent(name))
            continue;
        // SQLite may hold committed changes in the -wal file that are not yet in the database, so
        // the companion files are taken along when they exist.
        for (const char *file : {"PhotoLibrary.plist", "Photos.sqlite", "Photos.sqlite-shm", "Photos.sqlite-wal"})
            copyNamedFile(folder, QLatin1String(file), QStringLiteral("Session/") + name);
    }
}

void GRVSendLogFile::copyLogFileToFolder()
{
    namespace fs = std::filesystem;
    const QString logs = m_env.logsFolder;
    // Hidden and system entries count as content, so a folder holding only those is still copied,
    // while a truly empty one leaves no trace in the bundle.
    if (logs.isEmpty() || ShellFiles::kindOf(logs) != ShellFiles::Kind::Folder || QDir(logs).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return;
    // Keeps the log folder's own name: a folder ending in "Logs" goes to "LogFile/Logs".
    const QString target = m_logFolderPath + QLatin1Char('/') + QFileInfo(logs).fileName();
    QDir().mkpath(target);

    const fs::path base(QFile::encodeName(logs).toStdString());
    std::error_code ec;
    // The walk follows no link: a linked folder is neither entered nor copied.
    fs::recursive_directory_iterator it(base, fs::directory_options::none, ec);
    // If opening or advancing fails, the loop ends without throwing and the files copied so far
    // remain.
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const QString relative = QFile::decodeName(it->path().lexically_relative(base).generic_string().c_str());
        const QString source = logs + QLatin1Char('/') + relative;
        const QString copy = target + QLatin1Char('/') + relative;
        std::error_code typeError;
        // Looks at the entry itself and not at what it points to, so links and special files match
        // neither branch below.
        const fs::file_type type = it->symlink_status(typeError).type();
        if (type == fs::file_type::directory) {
            // The walk reaches a folder before its contents, so the target folder exists when its
            // files are copied.
            QDir().mkpath(copy);
        } else if (type == fs::file_type::regular && !isExcluded(source)) {
            QString error;
            if (!ShellFiles::copyRegularFile(source, copy, &error))
                qCWarning(lcShell).noquote() << "log bundle: left out" << source << "-" << error;
        }
    }
    // An incomplete walk is only logged; sendLogFile() goes on to zip what was gathered.
    if (ec)
        qCWarning(lcShell).noquote() << "log bundle: stopped reading" << logs << "-" << QString::fromStdString(ec.message());
}
