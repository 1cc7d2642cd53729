// Parsing and evaluating update descriptions: what is reported, what is recorded in the
// software information, and when the settings file is rewritten.
#include "GRVCheckUpdater.h"
#include "ShellTestSupport.h"

using namespace shelltest;

namespace {

// Builds the notes entry for one language. The lines are appended one by one, so the entry holds
// an array of separate texts and not one joined string.
QVariantMap note(const QString &language, const QString &url, const QStringList &lines)
{
    QVariantList texts;
    for (const QString &line : lines)
        texts.append(line);
    return {{"language", language}, {"url", url}, {"text", texts}};
}

// A description as the server publishes it; build and min may be numbers or texts.
QVariantMap description(const QVariant &build, const QVariant &min, const QVariantList &notes)
{
    QVariantMap product{{"version", "2.0.1"}, {"ios", "9.3"}, {"itunes", "12.4"}, {"isauto", true}};
    // An invalid QVariant leaves the key out of the product altogether. The rows without a build
    // or a min rely on this, because a key with an empty value would be a different case.
    if (build.isValid())
        product.insert("build", build);
    if (min.isValid())
        product.insert("min", min);
    const QVariantMap update{{"product", product}, {"text", notes}};
    // The release is reached through mac, then update, then product, with the notes beside
    // product. A description without the outer mac key is unusable, as the DictionaryWithoutMac
    // row expects.
    return {{"mac", QVariantMap{{"update", update}, {"config", QVariantMap{}}, {"limit", 3}}}};
}

const QVariantList kNotes{note("en", "https://example.org/en", {"Faster export", "Fixes"}),
                          note("fr", "https://example.org/fr", {"Plus rapide"})};

struct GoodCase
{
    const char *name;
    QVariant build;
    QVariant min;
    QVariantList notes;
    // 1 when the described build is newer than the installed one, 0 when it is equal or older.
    int status;
    bool mandatory;
    // Whether the settings file must be rewritten. In the rows below this goes with status 1,
    // whether or not the update is mandatory.
    bool saved;
    // The address of the first note when the update is mandatory and has notes, otherwise empty.
    QString mustUpdateUrl;
};

class CheckerFixture : public ShellHome
{
protected:
    // The updater gets plain pointers to objects that the fixture keeps, its listener included, so
    // the returned updater must not outlive the test body.
    std::unique_ptr<GRVCheckUpdater> checker(bool manual = true)
    {
        GRVCheckUpdater::Environment env;
        env.services.log = log.get();
        env.services.software = software.get();
        env.services.defaults = defaults.get();
        env.services.tempFolder = temp;
        auto c = std::make_unique<GRVCheckUpdater>(manual, env);
        c->setListener(&listener);
        return c;
    }
    RecordingListener listener;
};

class UpdateEvaluation : public CheckerFixture, public testing::WithParamInterface<std::tuple<GoodCase, PropertyList::Format>>
{
};

TEST_P(UpdateEvaluation, ReportsRecordsAndSavesAsTheBuildDatesSay)
{
    const auto &[c, format] = GetParam();
    // A mandatory update recorded earlier, which the up-to-date case forgets in memory only.
    software->setMustUpdate(true);
    // A stale build text lets the checks below tell a replaced or cleared record from an untouched
    // one. The settings are read after this, so the bytes are what the updater itself finds.
    software->setMustUpdateBuild("old");
    const QByteArray settingsBefore = readAll(settingsPath);

    auto updater = checker();
    // Puts the description where a download would have left it and then reports the download as
    // finished, so parsing and evaluation run without a network.
    writeFile(updater->updateFileLocalPath(), PropertyList::toData(description(c.build, c.min, c.notes), format));
    updater->downloadDidFinish();

    // Stops the test here when nothing was reported, because front() on an empty vector is
    // undefined.
    ASSERT_EQ(listener.reports.size(), 1u);
    const Report &r = listener.reports.front();
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.manual);
    ASSERT_TRUE(r.info);
    // A numeric build turns into the same digits as a textual one, so qlonglong(20170101) and
    // "20170101" share this expectation.
    EXPECT_EQ(r.info->buildDate(), c.build.toString());
    EXPECT_EQ(r.info->version(), "2.0.1");
    EXPECT_FALSE(r.info->isauto()) << "a manual check is never automatic, whatever the file says";
    EXPECT_EQ(r.info->isMustUpdate(), c.mandatory);
    EXPECT_EQ(r.info->updateLogArray().size(), c.notes.size());

    EXPECT_EQ(software->mustUpdate(), c.mandatory);
    // The stale "old" must be gone either way: replaced by the new build when mandatory, emptied
    // when not.
    EXPECT_EQ(software->mustUpdateBuild(), c.mandatory ? c.build.toString() : QString());
    EXPECT_EQ(software->mustUpdateVersion(), c.mandatory ? QString("2.0.1") : QString());
    EXPECT_EQ(software->mustUpdateURL(), c.mustUpdateUrl);
    if (c.saved) {
        // An unreadable file yields an empty map here, so the checks below fail with a message
        // instead of reading a missing value.
        const QVariantMap saved = PropertyList::readFile(settingsPath).value_or(QVariant()).toMap();
        EXPECT_EQ(saved.value("MustUpdate").toBool(), c.mandatory);
        // The rewrite has to carry over a key that is no part of the update record.
        EXPECT_EQ(saved.value("Extra").toString(), "kept");
    } else {
        EXPECT_EQ(readAll(settingsPath), settingsBefore);
    }
}

// The rows lie around an installed build of 20160324. Build 20170101 is newer, so it is reported;
// a min of 20170101 also lies above the installed build and makes it mandatory, while 20150101
// does not. With an equal build even a min of 20170101 makes nothing mandatory.
const GoodCase kGoodCases[] = {
    {"NewerBuildOlderMin", "20170101", "20150101", kNotes, 1, false, true, QString()},
    {"NewerBuildNewerMin", "20170101", "20170101", kNotes, 1, true, true, "https://example.org/en"},
    {"NumericNewerBuildNewerMin", qlonglong(20170101), qlonglong(20170101), kNotes, 1, true, true, "https://example.org/en"},
    {"NumericNewerBuildOlderMin", qlonglong(20170101), qlonglong(20150101), kNotes, 1, false, true, QString()},
    {"EqualBuild", "20160324", "20170101", kNotes, 0, false, false, QString()},
    {"NumericEqualBuild", qlonglong(20160324), qlonglong(20150101), kNotes, 0, false, false, QString()},
    {"OlderBuild", "20151231", "20150101", kNotes, 0, false, false, QString()},
    {"EmptyNotesMandatory", "20170101", "20170101", {}, 1, true, true, QString()},
    {"NoMinIsNotMandatory", "20170101", QVariant(), kNotes, 1, false, true, QString()},
};

// Nine rows in two formats give 18 tests, so both encodings must lead to the same result.
INSTANTIATE_TEST_SUITE_P(Descriptions, UpdateEvaluation,
                         testing::Combine(testing::ValuesIn(kGoodCases),
                                          testing::Values(PropertyList::Format::Xml, PropertyList::Format::Binary)),
                         [](const auto &info) {
                             // Gives names such as EqualBuildBinary. GoogleTest accepts only
                             // letters, digits and underscores here and needs unique names, so row
                             // names must not contain spaces.
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) == PropertyList::Format::Xml ? "Xml" : "Binary");
                         });

struct BadCase
{
    const char *name;
    QByteArray bytes;
};

std::vector<BadCase> badCases()
{
    using PropertyList::Format;
    const QVariantMap noBuild = description(QVariant(), "20170101", kNotes);
    QByteArray huge = PropertyList::toData(description("20170101", "20150101", kNotes));
    // Adds 1,048,576 spaces before the first dictionary. White space there does not change the
    // meaning of the XML, so the size alone is what makes this description unusable.
    huge.insert(huge.indexOf("<dict>"), QByteArray(1 << 20, ' '));
    // The garbage row passes its length of 10 because its bytes start with a null, at which a
    // plain C string would end.
    return {
        {"RootArray", PropertyList::toData(QVariantList{description("20170101", "20170101", kNotes)})},
        {"RootArrayBinary", PropertyList::toData(QVariantList{1, 2}, Format::Binary)},
        {"HtmlErrorPage", "<!DOCTYPE html><html><head><title>404 Not Found</title></head><body>Not Found</body></html>"},
        {"Garbage", QByteArray("\x00\x01\x02garbage", 10)},
        {"Empty", QByteArray()},
        {"BuildMissing", PropertyList::toData(noBuild)},
        {"BuildMissingBinary", PropertyList::toData(noBuild, Format::Binary)},
        {"BuildNotDigits", PropertyList::toData(description("2017-01-01", "20150101", kNotes))},
        {"BuildIsBoolean", PropertyList::toData(description(true, "20150101", kNotes))},
        {"BuildIsReal", PropertyList::toData(description(2.0170101e7, "20150101", kNotes))},
        {"BuildNegative", PropertyList::toData(description(qlonglong(-20170101), "20150101", kNotes))},
        {"MacIsText", PropertyList::toData(QVariantMap{{"mac", "update"}})},
        {"DictionaryWithoutMac", PropertyList::toData(QVariantMap{{"config", 1}})},
        {"OverTheCap", huge},
    };
}

TEST_F(CheckerFixture, BadOrHostileDescriptionsAreUnusableAndLeaveTheSettingsAlone)
{
    for (const BadCase &c : badCases()) {
        SCOPED_TRACE(c.name);
        listener.reports.clear();
        // Set again for each row, so that an updater which recorded anything from the bad file
        // would be seen clearing it.
        software->setMustUpdate(true);
        const QByteArray settingsBefore = readAll(settingsPath);
        auto updater = checker();
        writeFile(updater->updateFileLocalPath(), c.bytes);
        updater->downloadDidFinish();

        ASSERT_EQ(listener.reports.size(), 1u);
        // -2 stands for a description that cannot be used, and no update information comes with
        // it.
        EXPECT_EQ(listener.reports.front().status, -2);
        EXPECT_FALSE(listener.reports.front().info);
        EXPECT_EQ(readAll(settingsPath), settingsBefore);
        EXPECT_TRUE(software->mustUpdate()) << "nothing is recorded from a bad description";
    }
}

TEST_F(CheckerFixture, MissingFileIsUnusable)
{
    auto updater = checker();
    // Makes sure that no file is there, whatever the fixture left; the result is ignored because
    // the file may not exist.
    QFile::remove(updater->updateFileLocalPath());
    updater->downloadDidFinish();
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports.front().status, -2);
}

TEST_F(CheckerFixture, DownloadAddressesOtherThanHttpsBecomeTheDownloadPage)
{
    const QString downloadPage = StringTable::localizedString("url_pc_download");
    // The replacement address must itself be https, or the expectations below would prove nothing.
    ASSERT_TRUE(downloadPage.startsWith("https://"));
    // One address per kind: plain http, a script, a local file, a proper https address and an
    // empty one. Only the fourth may come through unchanged.
    const QVariantList notes{note("en", "http://example.org/plain", {"a"}), note("de", "javascript:alert(1)", {"b"}),
                             note("fr", "file:///etc/passwd", {"c"}), note("es", "https://example.org/es", {"d"}),
                             note("it", "", {"e"})};
    auto updater = checker();
    writeFile(updater->updateFileLocalPath(), PropertyList::toData(description("20170101", "20170101", notes)));
    updater->downloadDidFinish();
    ASSERT_EQ(listener.reports.size(), 1u);
    const QList<GRVUpdateLogDetail> &parsed = listener.reports.front().info->updateLogArray();
    // The loop below indexes the expected list by the parsed position, so the sizes have to agree
    // first.
    ASSERT_EQ(parsed.size(), 5);
    const QStringList expected{downloadPage, downloadPage, downloadPage, "https://example.org/es", downloadPage};
    for (int i = 0; i < parsed.size(); ++i)
        EXPECT_EQ(parsed[i].updateUrl(), expected[i]) << i;
    EXPECT_EQ(parsed[3].updateLogs(), QStringList{"d"});
    // The min of 20170101 makes this update mandatory, so the first note's address is recorded,
    // and it must be the replaced one and not the http original.
    EXPECT_EQ(software->mustUpdateURL(), downloadPage);
}

TEST_F(CheckerFixture, NothingIsRecordedWithoutAListener)
{
    auto updater = checker();
    updater->setListener(nullptr);
    software->setMustUpdate(true);
    const QByteArray settingsBefore = readAll(settingsPath);
    // With a listener this newer, optional build would clear the mandatory mark and rewrite the
    // settings, so both staying as they were shows that nothing was recorded.
    writeFile(updater->updateFileLocalPath(), PropertyList::toData(description("20170101", "20150101", kNotes)));
    updater->downloadDidFinish();
    EXPECT_TRUE(updater->isFinished());
    EXPECT_TRUE(software->mustUpdate());
    EXPECT_EQ(readAll(settingsPath), settingsBefore);
}

TEST_F(CheckerFixture, AutomaticCheckHonoursTheSkippedRelease)
{
    struct Case
    {
        const char *name;
        QString skipVersion;
        QString skipBuild;
        // Empty when the check must end without any report.
        std::optional<int> status;
    };
    const Case cases[] = {
        {"NothingSkipped", QString(), QString(), 1},
        {"SkippedThisBuild", "2.0.1", "20170101", 2},
        {"SkippedALaterBuild", "2.0.2", "20170505", 2},
        {"SkippedAnEarlierBuild", "2.0.0", "20161001", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        listener.reports.clear();
        defaults->setObject(c.skipVersion, "skip_version");
        defaults->setObject(c.skipBuild, "skip_build_date");
        // A new updater is made after the skipped release is stored, and false makes the check
        // automatic.
        auto updater = checker(false);
        writeFile(updater->updateFileLocalPath(), PropertyList::toData(description("20170101", "20150101", kNotes)));
        updater->downloadDidFinish();
        // The check has to end even when it stays silent, otherwise its owner would wait for it
        // forever.
        EXPECT_TRUE(updater->isFinished());
        if (!c.status) {
            EXPECT_TRUE(listener.reports.empty());
            continue;
        }
        ASSERT_EQ(listener.reports.size(), 1u);
        EXPECT_EQ(listener.reports.front().status, *c.status);
        EXPECT_FALSE(listener.reports.front().manual);
        // The description says isauto, and an automatic check keeps that, unlike the manual one
        // above.
        EXPECT_TRUE(listener.reports.front().info->isauto());
    }
}

TEST_F(CheckerFixture, TheDescriptionIsKeptInTheTemporaryFolderUnderASafeName)
{
    auto updater = checker();
    EXPECT_EQ(updater->updateFileName(), StringTable::localizedString("url_configfileName"));
    EXPECT_EQ(updater->updateFileLocalPath(), temp + "/" + updater->updateFileName());

    // The name used in place of an unusable one. It is taken from the function itself, so the test
    // does not depend on its wording.
    const QString fallback = GRVCheckUpdater::safeUpdateFileName(QString());
    EXPECT_FALSE(fallback.isEmpty());
    // Names that are empty, point to a folder, contain a separator or hold a line break would lead
    // out of the temporary folder or make a bad file name, so each one gives the fallback.
    for (const QString &name : {QString(), QString("."), QString(".."), QString("../x.plist"), QString("a/b"),
                               QString("/etc/passwd"), QString("x\nplist")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(GRVCheckUpdater::safeUpdateFileName(name), fallback);
    }
    EXPECT_EQ(GRVCheckUpdater::safeUpdateFileName("update.plist"), "update.plist");
}

} // namespace
