/*
 * Writes small images with Qt and checks the format name that GRVMediaInfo finds in them; path()
 * returns that format name, not a file path.
 */
#include "GRVMediaInfo.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeImage(const QTemporaryDir &dir, const QString &name, const char *format)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format)) << name.toStdString();
    return path;
}

TEST(GRVMediaInfoTest, FormatsOfGeneratedFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct { const char *name; const char *format; const char *expected; } cases[] = {
        {"a.jpg", "JPG", "JPEG"},
        {"b.png", "PNG", "PNG"},
        {"c.bmp", "BMP", "Bitmap"}, // MediaInfoLib's name for BMP
        {"Fotó-ÄÖ-写真.jpg", "JPG", "JPEG"},
    };
    // One probe serves all the files, so each opening must replace the result of the one before.
    GRVMediaInfo probe;
    // Names are decoded as UTF-8, so the last case checks that accented and Japanese letters reach
    // the media library intact.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeImage(dir, QString::fromUtf8(c.name), c.format);
        probe.openWithFilePath(path);
        EXPECT_TRUE(probe.isGotMetaData());
        EXPECT_EQ(probe.path(), QString::fromLatin1(c.expected));
    }
}

TEST(GRVMediaInfoTest, UnopenableFileClearsTheFormat)
{
    QTemporaryDir dir;
    GRVMediaInfo probe;
    probe.openWithFilePath(writeImage(dir, "a.png", "PNG"));
    // The probe must hold a format first, or the empty result after the failed opening would prove
    // nothing.
    ASSERT_EQ(probe.path(), QStringLiteral("PNG"));
    probe.openWithFilePath(dir.filePath("missing.jpg"));
    EXPECT_FALSE(probe.isGotMetaData());
    EXPECT_TRUE(probe.path().isEmpty());
}

} // namespace
