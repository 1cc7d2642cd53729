/*
 * Holds the product's name, versions, update state and feature flags, and keeps part of them in a
 * property-list settings file. Construction fills the gaps in the environment, sets the version
 * fields and then reads the settings, so stored values replace the defaults. Once the object is
 * built, m_mutex guards the fields, while reading and writing the file happens outside the lock.
 * The setters change memory only, and save() carries three of the values to disk. The title and
 * language come from the user defaults instead.
 */
#include "GRVSoftWareInfo.h"

#include "ExtendTool.h"
#include "GRVLogManager.h"
#include "MyHelper.h"
#include "PropertyList.h"
#include "SoftwareBuildInfo.h"
#include "SoftwareLogging.h"
#include "StringTable.h"
#include "UserDefaults.h"

#include <QFile>

namespace {

// Keys of the settings file. readSettings takes all four, while save() sets only the last three
// and leaves a stored ProductName as it is.
const char kProductName[] = "ProductName";
const char kExportFolder[] = "ZerezeZoDovOvurer";
const char kMustUpdate[] = "MustUpdate";
const char kNewVersion[] = "NewVersion";

} // namespace

GRVSoftWareInfo::GRVSoftWareInfo()
    : GRVSoftWareInfo(Environment())
{
}

GRVSoftWareInfo::GRVSoftWareInfo(Environment environment)
    : m_env(std::move(environment))
{
    // Empty entries are filled in here, so a caller gives only what it wants to replace.
    if (m_env.bundleVersion.isEmpty())
        m_env.bundleVersion = QStringLiteral(CORVO_BUILD_VERSION);
    if (m_env.buildDate.isEmpty())
        m_env.buildDate = QStringLiteral(CORVO_BUILD_DATE);
    // Must be set before the steps below, which write to the log without testing the pointer. The
    // process-wide log is asked for only when none was given.
    if (!m_env.log)
        m_env.log = GRVLogManager::singleton();

    m_productVersion = m_env.bundleVersion;
    // Both dates start out the same; setPublishDate later changes only this one.
    m_publishDate = m_env.buildDate;
    m_buildDate = m_env.buildDate;

    const std::optional<QString> iTunes = getiTunesVersion();
    // Only a program that has such a version says so: a Linux desktop has none.
    if (iTunes)
        m_env.log->writeInfoLog(QStringLiteral("iTunes Version:") + *iTunes);
    // An empty answer is replaced as well as a missing one, so the field has a value after
    // construction.
    m_iTunesVersion = (iTunes && !iTunes->isEmpty()) ? *iTunes : QStringLiteral("11.3");

    // setProductVersion does not touch this field, so checkMustUpdate goes on comparing the
    // version the program was built with or was given in the environment.
    m_version = m_env.bundleVersion;
    readSettings();
}

GRVSoftWareInfo *GRVSoftWareInfo::singleton()
{
    // Made once on first use, even with several threads asking, and never deleted. Making it can
    // also create the process-wide log, through the constructor.
    static GRVSoftWareInfo *const instance = new GRVSoftWareInfo();
    return instance;
}

QString GRVSoftWareInfo::settingsPath() const
{
    // A path given in the environment wins over the one in the application's resources.
    if (!m_env.settingsPath.isEmpty())
        return m_env.settingsPath;
    return MyHelper::resourcePathOfAppDir(QStringLiteral("GRVSoftware-Info"), QStringLiteral("plist"));
}

void GRVSoftWareInfo::readSettings()
{
    const QString path = settingsPath();
    qCInfo(lcSoftware).noquote() << "path:" + path;
    if (!QFile::exists(path)) {
        qCInfo(lcSoftware).noquote() << "no settings file at" << path << "- using the defaults";
        return;
    }
    QString error;
    const std::optional<QVariant> root = PropertyList::readFile(path, &error);
    // A property list may have another root, such as an array, which has no keys to read. The
    // fields then keep their defaults, as they do when the file is missing.
    if (!root || root->typeId() != QMetaType::QVariantMap) {
        m_env.log->writeWarnLog(QStringLiteral("settings file %1 cannot be read (%2); using the defaults")
                                    .arg(path, root ? QStringLiteral("its root is not a dictionary") : error));
        return;
    }
    const QVariantMap settings = root->toMap();
    // The file has been read and checked by now; the lock covers only the change of the fields.
    std::lock_guard lock(m_mutex);
    // Each key is tested first, because value() of a missing key would replace the default with an
    // empty text or false.
    if (settings.contains(QLatin1String(kProductName)))
        m_productName = settings.value(QLatin1String(kProductName)).toString();
    if (settings.contains(QLatin1String(kExportFolder)))
        m_zerezeZoDovOvurer = settings.value(QLatin1String(kExportFolder)).toString();
    if (settings.contains(QLatin1String(kMustUpdate)))
        m_mustUpdate = settings.value(QLatin1String(kMustUpdate)).toBool();
    if (settings.contains(QLatin1String(kNewVersion)))
        m_newversion = settings.value(QLatin1String(kNewVersion)).toString();
    qCInfo(lcSoftware).noquote() << m_productName;
}

// Starts from the dictionary already on disk and replaces single entries, so keys this class does
// not know survive the rewrite. Without a file it starts from an empty dictionary.
bool GRVSoftWareInfo::save()
{
    const QString path = settingsPath();
    QVariantMap settings;
    if (QFile::exists(path)) {
        QString error;
        const std::optional<QVariant> root = PropertyList::readFile(path, &error);
        if (root && root->typeId() == QMetaType::QVariantMap) {
            settings = root->toMap();
        } else {
            // Keep what cannot be read instead of writing over it.
            const QString aside = path + QStringLiteral(".corrupt");
            // QFile::rename does not replace an existing file, so an older copy has to go first.
            // Only the latest unreadable file is kept.
            QFile::remove(aside);
            if (!QFile::rename(path, aside)) {
                m_env.log->writeErrorLog(QStringLiteral("settings file %1 cannot be read and cannot be moved aside").arg(path));
                qCWarning(lcSoftware) << "fail!";
                // Leaves before anything is written, so the unreadable file stays where it was.
                return false;
            }
            m_env.log->writeWarnLog(QStringLiteral("settings file %1 cannot be read (%2); kept as %3")
                                        .arg(path, error, aside));
        }
    }
    {
        // The lock ends with this block, so the accessors do not wait for the file to be written.
        std::lock_guard lock(m_mutex);
        // An absent or empty value is not written and does not remove the entry in the file
        // either. The new version below is skipped only when absent, while MustUpdate is written
        // every time.
        if (m_zerezeZoDovOvurer && !m_zerezeZoDovOvurer->isEmpty())
            settings.insert(QLatin1String(kExportFolder), *m_zerezeZoDovOvurer);
        settings.insert(QLatin1String(kMustUpdate), m_mustUpdate);
        if (m_newversion)
            settings.insert(QLatin1String(kNewVersion), *m_newversion);
    }
    QString error;
    if (!PropertyList::writeFile(path, settings, PropertyList::Format::Xml, &error)) {
        m_env.log->writeErrorLog(QStringLiteral("cannot write settings file %1: %2").arg(path, error));
        qCWarning(lcSoftware) << "fail!";
        return false;
    }
    qCInfo(lcSoftware) << "success!";
    return true;
}

std::optional<QString> GRVSoftWareInfo::getiTunesVersion() const
{
    // There is no iTunes on this platform: without a provider there is no version.
    if (!m_env.iTunesVersionProvider)
        return std::nullopt;
    std::optional<QString> text = m_env.iTunesVersionProvider();
    // Removes a single line end, as the output of a command has: "11.3\n" becomes "11.3". An
    // absent text is passed on as it is.
    if (text && text->endsWith(QLatin1Char('\n')))
        text->chop(1);
    return text;
}

UserDefaults &GRVSoftWareInfo::defaults() const
{
    return m_env.defaults ? *m_env.defaults : UserDefaults::standardUserDefaults();
}

std::optional<QString> GRVSoftWareInfo::getProductTitle() const
{
    // value(0) gives an empty text for an empty list, where indexing would be out of range.
    const QString language = defaults().stringArrayForKey(QStringLiteral("AppleLanguages")).value(0);
    if (language.isEmpty())
        return std::nullopt;
    // The language is loaded only when it is not the current one. If loading fails there is no
    // title, rather than one in another language.
    if (StringTable::currentLanguage() != language && !StringTable::loadLanguage(language))
        return std::nullopt;
    return StringTable::localizedString(QStringLiteral("Window_Title_Pro"));
}

QString GRVSoftWareInfo::defaultLanguage() const
{
    const QString language = defaults().stringArrayForKey(QStringLiteral("AppleLanguages")).value(0);
    // Falls back to English, where getProductTitle gives nothing for the same empty setting.
    return language.isEmpty() ? QStringLiteral("en") : language;
}

// The flag alone is not enough: a new version must be known and be above the running one. With the
// flag set, "3.9.0" against "3.10.0" gives true, since 9 is below 10 by value, and equal versions
// give false.
bool GRVSoftWareInfo::checkMustUpdate() const
{
    std::lock_guard lock(m_mutex);
    return m_mustUpdate && m_newversion && !m_newversion->isEmpty()
        && ExtendTool::compareVersion(m_version, *m_newversion) < 0;
}

QString GRVSoftWareInfo::ProductNameVersionBuildDateString() const
{
    // One lock over the three reads keeps them consistent with each other. The single arg call
    // fills all places at once, so a "%2" inside the product name is not replaced.
    std::lock_guard lock(m_mutex);
    return QStringLiteral("%1 V%2.%3").arg(m_productName, m_version, m_buildDate);
}

// Returns by value, so the copy is made under the lock and the caller holds no reference to a
// field that another thread may change.
#define CORVO_GETTER(type, name, field)    \
    type GRVSoftWareInfo::name() const     \
    {                                      \
        std::lock_guard lock(m_mutex);     \
        return field;                      \
    }
// Changes the field in memory only; nothing reaches the settings file before save() is called, and
// then just the fields that save() writes.
#define CORVO_SETTER(type, name, field)        \
    void GRVSoftWareInfo::name(type value)     \
    {                                          \
        std::lock_guard lock(m_mutex);         \
        field = value;                         \
    }

// Each getter locks for itself, so two calls in a row are not one snapshot: another thread may set
// a field between them. Code that needs several fields to match has to read them under one lock,
// as checkMustUpdate does.
CORVO_GETTER(QString, productName, m_productName)
CORVO_GETTER(QString, version, m_version)
CORVO_GETTER(QString, productVersion, m_productVersion)
CORVO_GETTER(QString, buildDate, m_buildDate)
CORVO_GETTER(QString, publishDate, m_publishDate)
CORVO_GETTER(QString, iTunesVersion, m_iTunesVersion)
CORVO_GETTER(std::optional<QString>, zerezeZoDovOvurer, m_zerezeZoDovOvurer)
CORVO_GETTER(bool, mustUpdate, m_mustUpdate)
CORVO_GETTER(std::optional<QString>, newversion, m_newversion)
CORVO_GETTER(QString, skipedVersion, m_skipedVersion)
CORVO_GETTER(QString, mustUpdateURL, m_mustUpdateURL)
CORVO_GETTER(QString, mustUpdateVersion, m_mustUpdateVersion)
CORVO_GETTER(QString, mustUpdateBuild, m_mustUpdateBuild)
CORVO_GETTER(bool, isSupportApp, m_isSupportApp)
CORVO_GETTER(bool, isSupportIOS, m_isSupportIOS)
CORVO_GETTER(bool, isSupportIPod, m_isSupportIPod)
CORVO_GETTER(bool, isSupportJailbreak, m_isSupportJailbreak)
CORVO_GETTER(bool, isSupportMedia, m_isSupportMedia)
CORVO_GETTER(bool, isSupportMultiDevice, m_isSupportMultiDevice)
CORVO_GETTER(bool, isSupportiTunesLib, m_isSupportiTunesLib)
CORVO_GETTER(bool, isSupportConverter, m_isSupportConverter)
CORVO_GETTER(bool, isSupportWifi, m_isSupportWifi)
CORVO_GETTER(QString, iTunesSupportMaxVersion, m_iTunesSupportMaxVersion)
CORVO_GETTER(QString, iTunesSupportMinVersion, m_iTunesSupportMinVersion)
CORVO_GETTER(QString, iosSupportMaxVersion, m_iosSupportMaxVersion)

CORVO_SETTER(const QString &, setProductVersion, m_productVersion)
CORVO_SETTER(const QString &, setSkipedVersion, m_skipedVersion)
CORVO_SETTER(const QString &, setMustUpdateURL, m_mustUpdateURL)
CORVO_SETTER(const QString &, setMustUpdateVersion, m_mustUpdateVersion)
CORVO_SETTER(const QString &, setMustUpdateBuild, m_mustUpdateBuild)
CORVO_SETTER(const QString &, setPublishDate, m_publishDate)
CORVO_SETTER(const std::optional<QString> &, setZerezeZoDovOvurer, m_zerezeZoDovOvurer)
CORVO_SETTER(const std::optional<QString> &, setNewversion, m_newversion)
CORVO_SETTER(bool, setMustUpdate, m_mustUpdate)
CORVO_SETTER(const QString &, setITunesVersion, m_iTunesVersion)
CORVO_SETTER(bool, setIsSupportApp, m_isSupportApp)
CORVO_SETTER(bool, setIsSupportIOS, m_isSupportIOS)
CORVO_SETTER(bool, setIsSupportIPod, m_isSupportIPod)
CORVO_SETTER(bool, setIsSupportJailbreak, m_isSupportJailbreak)
CORVO_SETTER(bool, setIsSupportMedia, m_isSupportMedia)
CORVO_SETTER(bool, setIsSupportMultiDevice, m_isSupportMultiDevice)
CORVO_SETTER(bool, setIsSupportiTunesLib, m_isSupportiTunesLib)
CORVO_SETTER(bool, setIsSupportConverter, m_isSupportConverter)
CORVO_SETTER(bool, setIsSupportWifi, m_isSupportWifi)
