#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <optional>

class GRVLogManager;
class UserDefaults;

// Facts about this build (name, version, build date, capabilities) and the few settings
// that persist in "GRVSoftware-Info.plist" in the application-support folder. Readers may be
// called from any thread; writers only store, nothing reaches the file before save().
class GRVSoftWareInfo
{
public:
    struct Environment
    {
        // The settings file; empty: getAppSupportPath()/GRVSoftware-Info.plist, first copied
        // from the bundled defaults.
        QString settingsPath;
        GRVLogManager *log = nullptr;          // empty: GRVLogManager::singleton()
        UserDefaults *defaults = nullptr;      // empty: UserDefaults::standardUserDefaults()
        // The installed iTunes version as the tool printed it; empty: there is none here.
        std::function<std::optional<QString>()> iTunesVersionProvider;
        QString bundleVersion;                 // empty: this build's version
        QString buildDate;                     // empty: this build's date (yyyyMMdd)
    };

    GRVSoftWareInfo();
    explicit GRVSoftWareInfo(Environment environment);
    GRVSoftWareInfo(const GRVSoftWareInfo &) = delete;
    GRVSoftWareInfo &operator=(const GRVSoftWareInfo &) = delete;

    // The process-wide instance, made on first use (safe from any thread); making it starts
    // the process-wide log.
    static GRVSoftWareInfo *singleton();

    // The main window's title: "Window_Title_Pro" in the string table of the first language
    // of the user default "AppleLanguages"; nothing when that language has no table.
    std::optional<QString> getProductTitle() const;
    // Writes "ZerezeZoDovOvurer" (when set and not empty), "MustUpdate" (always) and
    // "NewVersion" (when set) into the settings file, keeping every other key, atomically.
    // A settings file that cannot be read is kept beside as "<name>.corrupt" and a new one made.
    bool save();
    // What the version provider gives, without its one trailing line feed.
    std::optional<QString> getiTunesVersion() const;
    QString defaultLanguage() const;
    bool checkMustUpdate() const;
    QString ProductNameVersionBuildDateString() const;

    QString settingsPath() const;

    QString productName() const;
    QString version() const;
    QString productVersion() const;
    QString buildDate() const;
    QString publishDate() const;
    QString iTunesVersion() const;
    std::optional<QString> zerezeZoDovOvurer() const;
    bool mustUpdate() const;
    std::optional<QString> newversion() const;
    QString skipedVersion() const;
    QString mustUpdateURL() const;
    QString mustUpdateVersion() const;
    QString mustUpdateBuild() const;
    bool isSupportApp() const;
    bool isSupportIOS() const;
    bool isSupportIPod() const;
    bool isSupportJailbreak() const;
    bool isSupportMedia() const;
    bool isSupportMultiDevice() const;
    bool isSupportiTunesLib() const;
    bool isSupportConverter() const;
    bool isSupportWifi() const;
    QString iTunesSupportMaxVersion() const;
    QString iTunesSupportMinVersion() const;
    QString iosSupportMaxVersion() const;

    void setProductVersion(const QString &value);
    void setSkipedVersion(const QString &value);
    void setMustUpdateURL(const QString &value);
    void setMustUpdateVersion(const QString &value);
    void setMustUpdateBuild(const QString &value);
    void setPublishDate(const QString &value);
    void setZerezeZoDovOvurer(const std::optional<QString> &value);
    void setNewversion(const std::optional<QString> &value);
    void setMustUpdate(bool value);
    void setITunesVersion(const QString &value);
    void setIsSupportApp(bool value);
    void setIsSupportIOS(bool value);
    void setIsSupportIPod(bool value);
    void setIsSupportJailbreak(bool value);
    void setIsSupportMedia(bool value);
    void setIsSupportMultiDevice(bool value);
    void setIsSupportiTunesLib(bool value);
    void setIsSupportConverter(bool value);
    void setIsSupportWifi(bool value);

private:
    void readSettings();
    UserDefaults &defaults() const;

    Environment m_env;
    mutable std::mutex m_mutex;

    QString m_productName = QStringLiteral("CorvoPhoto");
    QString m_version;
    QString m_productVersion;
    QString m_buildDate;
    QString m_publishDate;
    QString m_iTunesVersion;
    std::optional<QString> m_zerezeZoDovOvurer;
    bool m_mustUpdate = false;
    std::optional<QString> m_newversion;
    QString m_skipedVersion;
    QString m_mustUpdateURL;
    QString m_mustUpdateVersion;
    QString m_mustUpdateBuild;
    bool m_isSupportApp = true;
    bool m_isSupportIOS = true;
    bool m_isSupportIPod = true;
    bool m_isSupportJailbreak = true;
    bool m_isSupportMedia = true;
    bool m_isSupportMultiDevice = true;
    bool m_isSupportiTunesLib = true;
    bool m_isSupportConverter = true;
    bool m_isSupportWifi = false;
    QString m_iTunesSupportMaxVersion = QStringLiteral("12.9.9.99");
    QString m_iTunesSupportMinVersion = QStringLiteral("9.0.0");
    QString m_iosSupportMaxVersion = QStringLiteral("8.1.9");
};
