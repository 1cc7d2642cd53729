// Only src/platform sees the device libraries: no source of the other layers reaches a
// libimobiledevice, libplist or usbmuxd header, directly or through the headers of src/.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Walks the include lines of source files and reports each path that leads to a device-library
// header. SourceTree lists the .h and .cpp files under src once and indexes them by bare name;
// reachedLibrary then follows quoted includes depth first from one file. The test starts a walk
// from each file outside src/platform and prints the chains it collected.
const QRegularExpression kInclude(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"),
                                  QRegularExpression::MultilineOption);

bool isDeviceLibrary(const QString &header)
{
    // The first two prefixes name directories and end in a slash; the last has none, so that
    // usbmuxd.h matches as well.
    return header.startsWith(QLatin1String("libimobiledevice/")) || header.startsWith(QLatin1String("plist/"))
           || header.startsWith(QLatin1String("usbmuxd"));
}

class SourceTree {
public:
    explicit SourceTree(const QString &root) : root_(root)
    {
        QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(root).relativeFilePath(it.next());
            files_ << path;
            // Keyed by the bare file name, so an include is found whatever directory prefix it is
            // written with.
            headers_.insert(path.section(QLatin1Char('/'), -1), path);
        }
    }

    const QStringList &files() const { return files_; }

    // The device-library header this file reaches through src/'s headers, with the chain of
    // includes; empty when none.
    QString reachedLibrary(const QString &file)
    {
        // A fresh set for each starting file, so a header that two files share is reported for
        // both.
        QSet<QString> seen;
        return walk(file, &seen);
    }

private:
    QString walk(const QString &file, QSet<QString> *seen)
    {
        // Ends include cycles. A file already seen has found nothing or is still being walked,
        // since a find returns at once through all callers.
        if (seen->contains(file))
            return {};
        seen->insert(file);
        QFile f(root_ + QLatin1Char('/') + file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = kInclude.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const QString name = m.captured(2);
            // Tested before the kind of quoting, so a library header counts in angle brackets and
            // in quotes alike.
            if (isDeviceLibrary(name))
                return file + QStringLiteral(" -> <") + name + QLatin1Char('>');
            const QString header = headers_.value(name.section(QLatin1Char('/'), -1));
            if (m.captured(1) == QLatin1String("\"") && !header.isEmpty()) {
                const QString below = walk(header, seen);
                // Each level puts its own file in front, giving for example "src/a.cpp -> src/b.h
                // -> <plist/plist.h>".
                if (!below.isEmpty())
                    return file + QStringLiteral(" -> ") + below;
            }
        }
        return {};
    }

    QString root_;
    QStringList files_;
    QHash<QString, QString> headers_;
};

TEST(DeviceLibraryBoundaryTest, NoLayerAbovePlatformReachesTheDeviceLibraries)
{
    // The tree this test was built from, or another one to check.
    const QString root = qEnvironmentVariable("CORVO_SOURCE_DIR", QStringLiteral(CORVO_SOURCE_TREE));
    SourceTree tree(root);
    // With a wrong root the iterator finds no files and the check below would pass without having
    // looked at anything.
    ASSERT_GT(tree.files().size(), 100);
    QStringList reached;
    for (const QString &file : tree.files()) {
        // Platform files are skipped only as starting points; the walk still goes through their
        // headers when another layer includes them.
        if (file.startsWith(QLatin1String("src/platform/")))
            continue;
        const QString chain = tree.reachedLibrary(file);
        if (!chain.isEmpty())
            reached << chain;
    }
    EXPECT_TRUE(reached.isEmpty()) << reached.join(QLatin1Char('\n')).toStdString();
}

} // namespace
