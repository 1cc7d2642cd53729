// The zip helper: archives of folder trees and single files, and extraction that never
// leaves its destination.
#include "GRVZipHelper.h"
#include "ShellTestSupport.h"
#include "ZipReader.h"

#include <QFileInfo>

using namespace shelltest;

namespace {

// Packs and unpacks small trees inside a temporary folder made afresh for each test. Packed
// archives are read back with readZip, so packing is checked without relying on the helper's own
// extraction. Extraction is checked on archives the helper packed itself and on ones written entry
// by entry with writeRawZip. All paths go through path(), so whatever escapes a destination by one
// step still lands in the temporary folder, where a test can look for it.
class ZipHelper : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &relative) const { return dir.path() + "/" + relative; }
    QTemporaryDir dir;
};

TEST_F(ZipHelper, AFolderTreeBecomesSlashNamedEntriesOfItsRegularFiles)
{
    writeFile(path("tree/a.txt"), "alpha");
    writeFile(path("tree/sub/b.txt"), "beta");
    writeFile(path("tree/sub/deeper/c.log"), QByteArray(300000, 'c'));
    writeFile(path("tree/.DS_Store"), "x");
    writeFile(path("tree/sub/.DS_Store"), "x");
    // An empty folder yields no entry, as the list of names below shows.
    QDir().mkpath(path("tree/empty"));
    writeFile(path("outside/secret.txt"), "secret");
    // Following this link would add "linked-folder/secret.txt" to the archive.
    ASSERT_TRUE(QFile::link(path("outside"), path("tree/linked-folder")));
    ASSERT_TRUE(QFile::link(path("outside/secret.txt"), path("tree/linked-file")));

    // Passed in as the clock, so the entries are expected at 2026-03-09 12:30:20, one day earlier.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 30, 20));
    QString error;
    ASSERT_TRUE(GRVZipHelper::zipByPath(path("out.zip"), path("tree"), &error, now)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path("out.zip.partial")));

    const auto entries = readZip(path("out.zip"));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->keys(), (QStringList{"a.txt", "sub/b.txt", "sub/deeper/c.log"}));
    EXPECT_EQ(entries->value("a.txt").bytes, "alpha");
    EXPECT_EQ(entries->value("sub/deeper/c.log").bytes, QByteArray(300000, 'c'));
    for (const ZipEntry &e : *entries)
        EXPECT_LE(qAbs(e.date.secsTo(now.addSecs(-86400))), 2);
}

TEST_F(ZipHelper, ASingleFileIsOneEntryNamedAfterIt)
{
    writeFile(path("notes.txt"), "n");
    ASSERT_TRUE(GRVZipHelper::zipByPath(path("one.zip"), path("notes.txt")));
    const auto entries = readZip(path("one.zip"));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->keys(), QStringList{"notes.txt"});
}

TEST_F(ZipHelper, NothingIsCreatedWithoutASourceOrWhenTheArchiveCannotBeWritten)
{
    EXPECT_FALSE(GRVZipHelper::zipByPath(path("none.zip"), path("missing")));
    EXPECT_FALSE(QFile::exists(path("none.zip")));

    writeFile(path("tree/a.txt"), "a");
    EXPECT_FALSE(GRVZipHelper::zipByPath(path("no-such-folder/x.zip"), path("tree")));
    // A failed write must not create the missing parent folder either.
    EXPECT_FALSE(QFileInfo::exists(path("no-such-folder")));
}

TEST_F(ZipHelper, AnEarlierArchiveIsReplacedWhole)
{
    // These bytes are no archive, so adding to the existing file could not give the single entry
    // expected below.
    writeFile(path("old.zip"), "not a zip at all");
    writeFile(path("tree/a.txt"), "a");
    ASSERT_TRUE(GRVZipHelper::zipByPath(path("old.zip"), path("tree")));
    const auto entries = readZip(path("old.zip"));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->keys(), QStringList{"a.txt"});
}

TEST_F(ZipHelper, ExtractionRoundTripsAndStaysInsideItsDestination)
{
    writeFile(path("src/a.txt"), "alpha");
    writeFile(path("src/docs/b.txt"), "beta");
    writeFile(path("src/docs/empty.txt"), "");
    ASSERT_TRUE(GRVZipHelper::zipByPath(path("bundle.zip"), path("src")));

    ASSERT_TRUE(GRVZipHelper::unZipByAll(path("bundle.zip"), path("all")));
    // unZipByAll puts a folder named after the archive under the destination: "bundle.zip" into
    // "all" gives "all/bundle".
    EXPECT_EQ(readAll(path("all/bundle/a.txt")), "alpha");
    EXPECT_EQ(readAll(path("all/bundle/docs/b.txt")), "beta");
    EXPECT_FALSE(QFile::exists(path("all/bundle/docs/empty.txt"))) << "entries without bytes are not written";

    // unZipByFolder keeps the entry's own path but adds no archive folder, so "docs/b.txt" becomes
    // "folder/docs/b.txt".
    ASSERT_TRUE(GRVZipHelper::unZipByFolder(path("bundle.zip"), "docs/", path("folder")));
    EXPECT_EQ(readAll(path("folder/docs/b.txt")), "beta");
    EXPECT_FALSE(QFile::exists(path("folder/docs/a.txt")));

    // unzipByFile drops the entry's folders: "docs/b.txt" becomes "file/b.txt".
    ASSERT_TRUE(GRVZipHelper::unzipByFile(path("bundle.zip"), "docs/b.txt", path("file")));
    EXPECT_EQ(readAll(path("file/b.txt")), "beta");
}

TEST_F(ZipHelper, HostileEntriesAreRefused)
{
    struct Case
    {
        const char *name;
        RawEntry entry;
    };
    const Case cases[] = {
        {"ParentStep", {"../escaped.txt", "x"}},
        {"NestedParentStep", {"a/../../escaped.txt", "x"}},
        {"Absolute", {QFile::encodeName(path("escaped.txt")), "x"}},
        {"Backslashes", {"..\\escaped.txt", "x"}},
        {"Link", {"link", QFile::encodeName(path("escaped.txt")), true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString zip = path(QString("%1.zip").arg(c.name));
        // A harmless entry goes first, so the calls must return false even though part of the
        // archive could be extracted.
        ASSERT_TRUE(writeRawZip(zip, {{"fine.txt", "ok"}, c.entry}));
        EXPECT_FALSE(GRVZipHelper::unZipByAll(zip, path("dest")));
        EXPECT_FALSE(GRVZipHelper::unZipByFolder(zip, "", path("dest2")));
        // Seen from "dest2", "../escaped.txt" resolves to exactly this path; the absolute case
        // names it directly.
        EXPECT_FALSE(QFile::exists(path("escaped.txt")));
        // unZipByAll extracts into a folder named after the archive, hence the case name in the
        // middle of the path.
        EXPECT_FALSE(QFileInfo(path(QString("dest/%1/link").arg(c.name))).isSymLink());
    }
}

} // namespace
