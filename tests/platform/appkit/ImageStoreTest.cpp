/*
 * Checks how picture names are built and how a name becomes a pixmap. The fixture writes small PNG
 * and SVG files to a temporary folder and makes it the store's search root, so lookups, the policy
 * for missing names and the insert and clear calls are tested without the built-in pictures. The
 * last test uses a fresh store with its default root instead, and checks that a selection of
 * pictures is there at the expected sizes.
 */
#include "ImageStore.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ImageStoreNames, SuffixRulesSpellStateNames)
{
    using Slice = ImageStore::Slice;
    struct Case
    {
        QString got;
        QString want;
    };
    // State 0 adds no number, so btn with Right and 0 gives btn_right, and the middle slice is
    // spelled min. The name part is kept as it stands, capitals and underscores included.
    const Case cases[] = {
        {ImageStore::hoverName("arrow"), "arrow-hover"},
        {ImageStore::clickName("browse"), "browse-click"},
        {ImageStore::numberedName("trash_arrow", 1), "trash_arrow1"},
        {ImageStore::numberedName("sel-none", 2), "sel-none2"},
        {ImageStore::sliceName("btn_small", Slice::Left, 1), "btn_small_left1"},
        {ImageStore::sliceName("btn_small", Slice::Middle, 3), "btn_small_min3"},
        {ImageStore::sliceName("btn_smallBlun", Slice::Right, 4), "btn_smallBlun_right4"},
        {ImageStore::sliceName("btn", Slice::Right, 0), "btn_right"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want.toStdString());
        EXPECT_EQ(c.got, c.want);
    }
}

class ImageStoreFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so no test works on
        // half-written files.
        ASSERT_TRUE(dir.isValid());
        QImage red(6, 22, QImage::Format_ARGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(dir.filePath("plain.png")));
        ASSERT_TRUE(red.save(dir.filePath("tvtitle_bg.png")));
        QFile svg(dir.filePath("drawn.svg"));
        ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
        svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="14" height="10">)"
                  R"(<rect width="14" height="10" fill="#00ff00"/></svg>)");
        // Closing flushes the text to disk before the store reads it.
        svg.close();
        store.setSearchRoots({dir.path()});
    }

    QTemporaryDir dir;
    ImageStore store;
};

TEST_F(ImageStoreFiles, FindsSvgAndPngAtTheirNaturalSize)
{
    const QPixmap svg = store.named("drawn");
    ASSERT_FALSE(svg.isNull());
    EXPECT_EQ(ImageStore::naturalSize(svg), QSize(14, 10));
    // The centre is taken from the pixmap's own pixel size, which holds even if it was drawn
    // larger than 14 by 10.
    EXPECT_EQ(svg.toImage().pixelColor(svg.width() / 2, svg.height() / 2), QColor(0, 255, 0));

    const QPixmap png = store.named("plain");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(ImageStore::naturalSize(png), QSize(6, 22));
}

TEST_F(ImageStoreFiles, NameMayCarryItsExtension)
{
    EXPECT_TRUE(store.contains("tvtitle_bg.png"));
    EXPECT_TRUE(store.contains("tvtitle_bg"));
}

TEST_F(ImageStoreFiles, MissingNamesFollowThePolicy)
{
    EXPECT_FALSE(store.contains("nothing-here"));
    const QPixmap placeholder = store.named("nothing-here");
    EXPECT_FALSE(placeholder.isNull());
    EXPECT_EQ(ImageStore::naturalSize(placeholder), QSize(24, 24));

    store.setMissingPolicy(ImageStore::Missing::Nothing);
    // The same name gave a placeholder just before, so a placeholder must not be kept as the
    // name's picture once the policy changes.
    EXPECT_TRUE(store.named("nothing-here").isNull());
    // The empty name never resolves, whatever the policy.
    store.setMissingPolicy(ImageStore::Missing::Placeholder);
    EXPECT_TRUE(store.named(QString()).isNull());
}

TEST_F(ImageStoreFiles, NamesNeverLeaveThePictureFolders)
{
    store.setMissingPolicy(ImageStore::Missing::Nothing);
    // Made inside the fixture folder, so ../plain really names the existing plain.png and a null
    // result shows the refusal.
    QTemporaryDir inner(dir.filePath("sub-XXXXXX"));
    ASSERT_TRUE(inner.isValid());
    store.setSearchRoots({inner.path()});
    EXPECT_TRUE(store.named("../plain").isNull());
    EXPECT_TRUE(store.named("..\\plain").isNull());
}

TEST_F(ImageStoreFiles, InsertedPicturesWinAndClearForgetsThem)
{
    // Three pixels square differs from the 6 by 22 file, so the size alone tells which picture was
    // returned.
    QPixmap blue(3, 3);
    blue.fill(Qt::blue);
    store.insert("plain", blue);
    EXPECT_EQ(ImageStore::naturalSize(store.named("plain")), QSize(3, 3));
    store.clear();
    EXPECT_EQ(ImageStore::naturalSize(store.named("plain")), QSize(6, 22));
}

TEST(ImageStoreResources, OurPicturesAreCompiledIn)
{
    ImageStore store; // default root ":/images"
    store.setMissingPolicy(ImageStore::Missing::Nothing);
    for (const char *name : {"btn_small_left1", "btn_smallBlun_min3", "btn_right4", "arrow", "arrow-hover",
                             "box_select1", "sel-half2", "trash_arrow1", "close"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(store.named(name).isNull());
    }
    // Slices keep the sizes the controls lay them out by; a second lookup is the cached picture.
    EXPECT_EQ(ImageStore::naturalSize(store.named("btn_small_left1")), QSize(6, 22));
    EXPECT_EQ(ImageStore::naturalSize(store.named("btn_smallBlun_min2")), QSize(4, 22));
    EXPECT_EQ(ImageStore::naturalSize(store.named("btn_right3")), QSize(18, 36));
    EXPECT_EQ(ImageStore::naturalSize(store.named("sel-true2")), QSize(14, 14));
    EXPECT_EQ(store.named("arrow").cacheKey(), store.named("arrow").cacheKey());
}

} // namespace
