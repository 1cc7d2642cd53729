/*
 * Checks GRVSoftWareInfo: where its settings come from, what it writes back, and the facts it
 * derives about versions, product title and required updates. CORVO_HOME leads the settings path
 * into a temporary folder, and the fixture's environment() supplies the log and the defaults
 * store. Most tests prepare a settings file or an Environment, construct the object, and then
 * compare its getters, the file after save() or the log text. Tests with several rows share one
 * log, so what earlier rows wrote is still there for later ones. The last test uses the
 * process-wide instances instead of the fixture.
 */
#include "GRVLogManager.h"
#include "GRVSoftWareInfo.h"
#include "PropertyList.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SoftWareInfoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Has to be set before a GRVSoftWareInfo is built, as its settings path is expected below
        // this folder.
        qputenv("CORVO_HOME", dir.path().toUtf8());
        GRVLogManager::Options options;
        options.folder = dir.path() + "/LogsFolder";
        options.console = false;
        log = std::make_unique<GRVLogManager>(options);
        // A defaults file of the test's own, so languages set on the user's machine cannot change
        // the results.
        defaults = std::make_unique<UserDefaults>(dir.path() + "/defaults.ini");
        settings = dir.path() + "/GRVSoftware-Info.plist";
    }
    void TearDown() override { qunsetenv("CORVO_HOME"); }

    // The environment holds plain pointers to the fixture's log and defaults, so an object built
    // from it must not outlive the fixture. Without an argument there is no provider for the
    // iTunes version.
    GRVSoftWareInfo::Environment environment(std::function<std::optional<QString>()> provider = {})
    {
        GRVSoftWareInfo::Environment env;
        env.log = log.get();
        env.defaults = defaults.get();
        env.iTunesVersionProvider = std::move(provider);
        return env;
    }

    void writeSettings(const QVariant &root)
    {
        // A fatal assertion in a helper leaves only the helper: the test records a failure but
        // goes on.
        ASSERT_TRUE(PropertyList::writeFile(settings, root));
    }
    void writeRaw(const QByteArray &bytes)
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QVariantMap readSettings()
    {
        // A missing or unreadable file and a root that is no dictionary all give an empty map.
        return PropertyList::readFile(settings).value_or(QVariant()).toMap();
    }
    // The log as it is on disk, with the lines of all earlier rows of the same test.
    QByteArray logText()
    {
        QFile f(log->logFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared first and so destroyed last, after the log and the defaults that keep their files
    // inside it.
    QTemporaryDir dir;
    std::unique_ptr<GRVLogManager> log;
    std::unique_ptr<UserDefaults> defaults;
    QString settings;
};

TEST_F(SoftWareInfoTest, FirstUseCopiesTheBundledSettingsAndReadsThem)
{
    // The copy is made only when no settings exist, so the test must start without a file.
    ASSERT_FALSE(QFile::exists(settings));
    GRVSoftWareInfo info(environment());
    EXPECT_EQ(info.settingsPath(), settings);
    EXPECT_TRUE(QFile::exists(settings));
    // The copy is the user's own file and has to be writable, whatever the permissions of its
    // source.
    EXPECT_TRUE(QFileInfo(settings).isWritable());
    EXPECT_EQ(info.productName(), "CorvoPhoto");
    EXPECT_FALSE(info.mustUpdate());
    // Neither value is in the bundled settings, and an absent key reads as no value, not as empty
    // text.
    EXPECT_FALSE(info.newversion());
    EXPECT_FALSE(info.zerezeZoDovOvurer());
    EXPECT_TRUE(info.save());
}

TEST_F(SoftWareInfoTest, BuildFactsAndDefaults)
{
    GRVSoftWareInfo info(environment());
    EXPECT_EQ(info.version(), CORVO_PROJECT_VERSION);
    EXPECT_EQ(info.productVersion(), info.version());
    // Eight digits beginning with 20: year, month and day without separators.
    EXPECT_TRUE(QRegularExpression("^20\\d{6}$").match(info.buildDate()).hasMatch()) << info.buildDate().toStdString();
    EXPECT_EQ(info.publishDate(), info.buildDate());
    EXPECT_FALSE(info.isSupportWifi());
    EXPECT_TRUE(info.isSupportApp() && info.isSupportIOS() && info.isSupportIPod() && info.isSupportJailbreak()
                && info.isSupportMedia() && info.isSupportMultiDevice() && info.isSupportiTunesLib()
                && info.isSupportConverter());
    EXPECT_EQ(info.iTunesSupportMaxVersion(), "12.9.9.99");
    EXPECT_EQ(info.iTunesSupportMinVersion(), "9.0.0");
    EXPECT_EQ(info.iosSupportMaxVersion(), "8.1.9");

    GRVSoftWareInfo::Environment env = environment();
    // Values given in the environment replace those of the build, which makes the combined string
    // below predictable: name, " V", version, a dot and the date.
    env.bundleVersion = "1.2.3";
    env.buildDate = "20160324";
    GRVSoftWareInfo fixed(env);
    EXPECT_EQ(fixed.ProductNameVersionBuildDateString(), "CorvoPhoto V1.2.3.20160324");
}

TEST_F(SoftWareInfoTest, SettingsAreReadWhenPresent)
{
    struct Case { QVariantMap file; QString productName; bool mustUpdate; std::optional<QString> newversion; std::optional<QString> exportFolder; };
    // Each row rewrites the whole file, so no key is left from the row before. Absent keys fall
    // back one by one: the row with only MustUpdate still gets the default product name.
    const Case cases[] = {
        {{}, "CorvoPhoto", false, std::nullopt, std::nullopt},
        {{{"MustUpdate", true}}, "CorvoPhoto", true, std::nullopt, std::nullopt},
        {{{"ProductName", "Corvo Pro"}, {"NewVersion", "2.0"}, {"ZerezeZoDovOvurer", "/home/u/Pictures"}},
         "Corvo Pro", false, "2.0", "/home/u/Pictures"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringList(c.file.keys()).join(',').toStdString());
        writeSettings(c.file);
        GRVSoftWareInfo info(environment());
        EXPECT_EQ(info.productName(), c.productName);
        EXPECT_EQ(info.mustUpdate(), c.mustUpdate);
        EXPECT_EQ(info.newversion(), c.newversion);
        EXPECT_EQ(info.zerezeZoDovOvurer(), c.exportFolder);
    }
}

TEST_F(SoftWareInfoTest, SaveChangesOnlyItsKeysAndKeepsUnknownOnes)
{
    const QVariantMap unknown = {
        {"SomethingElse", "keep me"},
        {"Nested", QVariantMap{{"a", qlonglong(1)}, {"b", QVariantList{"x", true}}}},
    };
    struct Case { std::optional<QString> exportFolder; std::optional<QString> newversion; bool mustUpdate;
                  QString savedFolder; QString savedVersion; };
    // Unset values leave the file's entry alone. An empty text is treated differently by the two:
    // an empty export folder keeps "old folder", but an empty new version is written and replaces
    // "1.5".
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, "old folder", "1.5"},
        {QString(""), std::nullopt, false, "old folder", "1.5"},
        {QString("/new/folder"), QString("2.0"), true, "/new/folder", "2.0"},
        {std::nullopt, QString(""), false, "old folder", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.savedFolder.toStdString() + " " + c.savedVersion.toStdString());
        QVariantMap file = unknown;
        file.insert("ZerezeZoDovOvurer", "old folder");
        file.insert("NewVersion", "1.5");
        // Starts as the opposite of the value to save, so a save() that left this key out would be
        // noticed in every row.
        file.insert("MustUpdate", !c.mustUpdate);
        writeSettings(file);

        GRVSoftWareInfo info(environment());
        info.setZerezeZoDovOvurer(c.exportFolder);
        info.setNewversion(c.newversion);
        info.setMustUpdate(c.mustUpdate);
        info.setSkipedVersion("9.9");  // kept in memory only
        ASSERT_TRUE(info.save());

        const QVariantMap saved = readSettings();
        EXPECT_EQ(saved.value("SomethingElse"), unknown.value("SomethingElse"));
        EXPECT_EQ(saved.value("Nested"), unknown.value("Nested"));
        EXPECT_EQ(saved.value("ZerezeZoDovOvurer").toString(), c.savedFolder);
        EXPECT_EQ(saved.value("NewVersion").toString(), c.savedVersion);
        EXPECT_EQ(saved.value("MustUpdate").toBool(), c.mustUpdate);
        // Two unknown keys and the three known ones make five; a stored skipped version would make
        // six.
        EXPECT_EQ(saved.size(), unknown.size() + 3);
        // Only a file that could not be read is set aside, and this one was readable.
        EXPECT_FALSE(QFile::exists(settings + ".corrupt"));
    }
}

TEST_F(SoftWareInfoTest, AnUnreadableSettingsFileGivesDefaultsAndIsKeptOnSave)
{
    struct Case { const char *name; QByteArray bytes; };
    // The first row needs its explicit length because the bytes begin with a zero. The array is a
    // valid property list, but settings need a dictionary, so it is treated like the damaged ones.
    const Case cases[] = {
        {"garbage", QByteArray("\x00\x01 this is no property list", 28)},
        {"truncated xml", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>MustUpdate</key>")},
        {"array root", PropertyList::toData(QVariantList{"a", "b"})},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the copy left by the row before, so the one checked below was made by this
        // save().
        QFile::remove(settings + ".corrupt");
        writeRaw(c.bytes);
        GRVSoftWareInfo info(environment());
        EXPECT_EQ(info.productName(), "CorvoPhoto");
        EXPECT_FALSE(info.mustUpdate());
        EXPECT_TRUE(logText().contains("cannot be read")) << logText().toStdString();

        // Loading alone gives defaults; it is the save that must put a valid file in place and
        // move the old content aside.
        info.setMustUpdate(true);
        ASSERT_TRUE(info.save());
        EXPECT_EQ(readSettings().value("MustUpdate"), QVariant(true));
        QFile aside(settings + ".corrupt");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        // Byte for byte what was there, even for the empty file, so nothing of the user's is lost.
        EXPECT_EQ(aside.readAll(), c.bytes);
    }
}

TEST_F(SoftWareInfoTest, SaveToAnUnwritablePlaceFailsCleanly)
{
    QFile blocker(dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    GRVSoftWareInfo::Environment env = environment();
    // The path leads through a plain file, so no folder can be created there, whatever rights the
    // test runs with.
    env.settingsPath = blocker.fileName() + "/GRVSoftware-Info.plist";
    GRVSoftWareInfo info(env);
    info.setMustUpdate(true);
    EXPECT_FALSE(info.save());
    // A failed save must not undo the change in memory.
    EXPECT_TRUE(info.mustUpdate());
}

TEST_F(SoftWareInfoTest, ITunesVersionComesFromTheProviderOrFallsBack)
{
    // printed is what the provider returns, stored the version kept, and logLine the expected end
    // of the log, null when nothing may be logged.
    struct Case { std::optional<QString> printed; QString stored; const char *logLine; };
    // No answer and an empty answer both fall back to "11.3", but only the empty one is logged.
    // The line feed after "12.1" is trimmed. The row without a log line has to stay first: it asks
    // that the log holds no version line at all, and the later rows add some.
    const Case cases[] = {
        {std::nullopt, "11.3", nullptr},
        {QString(""), "11.3", "iTunes Version:\n"},
        {QString("12.1\n"), "12.1", "iTunes Version:12.1\n"},
        {QString("12.3.2"), "12.3.2", "iTunes Version:12.3.2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        GRVSoftWareInfo info(environment([&] { return c.printed; }));
        EXPECT_EQ(info.iTunesVersion(), c.stored);
        if (c.logLine)
            EXPECT_TRUE(logText().endsWith(QByteArray(QByteArray("  ") + c.logLine))) << logText().toStdString();
        else
            EXPECT_FALSE(logText().contains("iTunes Version")) << logText().toStdString();
    }
    GRVSoftWareInfo none(environment());
    // Asking directly gives no value without a provider, while the stored version still has the
    // fallback.
    EXPECT_FALSE(none.getiTunesVersion());
    EXPECT_EQ(none.iTunesVersion(), "11.3");
}

TEST_F(SoftWareInfoTest, ProductTitleAndLanguage)
{
    GRVSoftWareInfo info(environment());
    // Nothing is stored under AppleLanguages yet: there is no title, but the language still
    // defaults to "en".
    EXPECT_FALSE(info.getProductTitle());
    EXPECT_EQ(info.defaultLanguage(), "en");

    struct Case { QStringList languages; std::optional<QString> title; QString language; };
    // Only the first language counts: with "xx" before "en" there is no title, although "en" alone
    // has one. The language is returned as stored, region included.
    const Case cases[] = {
        {{"en"}, "CorvoPhoto", "en"},
        {{"en-US", "de"}, "CorvoPhoto", "en-US"},
        {{"xx", "en"}, std::nullopt, "xx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.languages.join(',').toStdString());
        // Changed after info was built, so both getters must read the defaults at each call and
        // not keep an earlier answer.
        defaults->setObject(c.languages, "AppleLanguages");
        EXPECT_EQ(info.getProductTitle(), c.title);
        EXPECT_EQ(info.defaultLanguage(), c.language);
    }
}

TEST_F(SoftWareInfoTest, MustUpdateNeedsAFlagAndANewerVersion)
{
    struct Case { bool flag; std::optional<QString> newversion; bool must; };
    // The flag and a newer version are both needed. "1.10" is newer than "1.2.3" because 10 > 2,
    // although it sorts earlier as text; "1.2" is older because it is shorter, and an equal
    // version does not count. The last row has a newer version but no flag.
    const Case cases[] = {
        {true, QString("1.10"), true},
        {true, QString("1.2"), false},
        {true, QString("1.2.3"), false},
        {true, QString(""), false},
        {true, std::nullopt, false},
        {false, QString("9.0"), false},
    };
    GRVSoftWareInfo::Environment env = environment();
    env.bundleVersion = "1.2.3";
    GRVSoftWareInfo info(env);
    // One object serves all rows, so each row sets both values and nothing carries over.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.newversion.value_or("(none)").toStdString());
        info.setMustUpdate(c.flag);
        info.setNewversion(c.newversion);
        EXPECT_EQ(info.checkMustUpdate(), c.must);
    }
}

// The instances are made once per process and take their paths from CORVO_HOME at that moment, so
// nothing in the process may have asked for either before this test. They also live on after it,
// with paths in a folder that is removed when the test ends.
TEST(SoftWareInfoSingletons, ProcessWideInstancesLiveInTheApplicationSupportFolder)
{
    QTemporaryDir dir;
    qputenv("CORVO_HOME", dir.path().toUtf8());
    // Requested before the settings object, whose construction is expected to leave its path line
    // in this log.
    GRVLogManager *log = GRVLogManager::singleton();
    EXPECT_EQ(log, GRVLogManager::singleton());
    EXPECT_EQ(log->logsFolderPath(), dir.path() + "/LogsFolder");
    EXPECT_TRUE(log->isFileLoggingActive());
    EXPECT_EQ(QFileInfo(log->logFilePath()).absolutePath(), dir.path() + "/LogsFolder");

    GRVSoftWareInfo *info = GRVSoftWareInfo::singleton();
    EXPECT_EQ(info, GRVSoftWareInfo::singleton());
    EXPECT_EQ(info->settingsPath(), dir.path() + "/GRVSoftware-Info.plist");
    QFile file(log->logFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // No program version can be found here, so the line must be missing altogether rather than
    // show an empty or "(null)" version.
    EXPECT_FALSE(text.contains("iTunes Version")) << "no media program version without such a program";
    EXPECT_FALSE(text.contains("(null)"));
    // The bracketed category shows that the line came through Qt's logging, so the shared log
    // receives those messages as well as direct calls.
    EXPECT_TRUE(text.contains("[corvo.software] path:")) << text.toStdString();
    qunsetenv("CORVO_HOME");
}

} // namespace
