/*
 * Gives each test its own temporary directory, with a log, defaults and settings that live inside
 * it. SetUp builds the log and the defaults before the software object, which receives plain
 * pointers to both. The recorders keep what a listener or a desktop was told, for the test to
 * check afterwards, and the file helpers handle whole files by path.
 */
#pragma once
// Shared pieces of the shell tests: a private application-support folder with its own log,
// defaults and settings, and recorders for the update listener and the desktop.

#include "GRVDesktop.h"
#include "GRVLogManager.h"
#include "GRVSoftWareInfo.h"
#include "GRVUpdateInfo.h"
#include "GRVUpdateListener.h"
#include "PropertyList.h"
#include "StringTable.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <ostream>

// Readable texts in GoogleTest's messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace shelltest {

// A file that cannot be opened reads as empty, so a comparison with an empty array does not show
// that the file exists.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    // Drops the last path part, so "/a/b/c.txt" creates "/a/b"; opening a file for writing does
    // not create its folder.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    // A failed ASSERT leaves only this helper. The calling test records the failure but carries
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// CORVO_HOME in a temporary folder, with a log, user defaults and a settings file of its
// own, and this build dated 2016-03-24.
class ShellHome : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.path() + QStringLiteral("/home");
        temp = home + QStringLiteral("/tmp");
        QDir().mkpath(temp);
        // The environment belongs to the whole process, so TearDown removes the variable again to
        // keep this folder from leaking into later tests.
        qputenv("CORVO_HOME", home.toUtf8());
        ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));

        GRVLogManager::Options options;
        options.folder = home + QStringLiteral("/LogsFolder");
        options.console = false;
        log = std::make_unique<GRVLogManager>(options);
        defaults = std::make_unique<UserDefaults>(dir.path() + QStringLiteral("/defaults.ini"));

        settingsPath = home + QStringLiteral("/GRVSoftware-Info.plist");
        ASSERT_TRUE(PropertyList::writeFile(settingsPath, QVariantMap{{QStringLiteral("ProductName"), QStringLiteral("CorvoPhoto")},
                                                                      {QStringLiteral("MustUpdate"), true},
                                                                      {QStringLiteral("Extra"), QStringLiteral("kept")}}));
        GRVSoftWareInfo::Environment env;
        env.settingsPath = settingsPath;
        env.log = log.get();
        env.defaults = defaults.get();
        // Written as year, month, day. The update tests offer build 20170101, which is later than
        // this, with a min of 20150101, which is earlier.
        env.buildDate = QStringLiteral("20160324");
        env.bundleVersion = QStringLiteral("1.2.3");
        software = std::make_unique<GRVSoftWareInfo>(env);
    }
    void TearDown() override { qunsetenv("CORVO_HOME"); }

    QByteArray logText() const { return readAll(log->logFilePath()); }

    // Declared first and so destroyed last: software goes before the defaults and log it points
    // to, and the folder is deleted only after all three.
    QTemporaryDir dir;
    QString home;
    QString temp;
    QString settingsPath;
    std::unique_ptr<GRVLogManager> log;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<GRVSoftWareInfo> software;
};

struct Report
{
    int status = 0;
    std::shared_ptr<const GRVUpdateInfo> info;
    bool manual = false;
};

class RecordingListener : public GRVUpdateListener
{
public:
    void UpdaterStatus(int status, std::shared_ptr<const GRVUpdateInfo> UpdateInfo, bool Manual) override
    {
        // The shared pointer keeps the update information readable after the updater that reported
        // it is gone.
        reports.push_back({status, std::move(UpdateInfo), Manual});
    }
    std::vector<Report> reports;
};

// Both calls report success, so a test using this class does not reach the path for an address
// that fails to open.
class RecordingDesktop : public GRVDesktop
{
public:
    bool openURL(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    Reveal revealFile(const QString &path) override
    {
        revealed.append(path);
        return Reveal::AskedFileManager;
    }
    QList<QUrl> opened;
    QStringList revealed;
};

} // namespace shelltest
