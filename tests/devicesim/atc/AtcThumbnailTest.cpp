// The thumbnail the simulated device keeps of each synced picture, made in a process of its
// own: under Qt's default allocation limit for a decode, whatever the host's program sets in
// its own process.
#include "AtcSyncLibrary.h"
#include "../../support/ThumbnailPictures.h"

#include <QImageReader>

#include <gtest/gtest.h>


namespace {

using thumbnailpictures::encoded;
using thumbnailpictures::near;

class AtcThumbnail : public ::testing::TestWithParam<thumbnailpictures::Case>
{
protected:
    void SetUp() override
    {
        saved = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(kQtDefaultMB);
    }
    void TearDown() override { QImageReader::setAllocationLimit(saved); }

    static constexpr int kQtDefaultMB = 128;
    int saved = 0;
};

TEST_P(AtcThumbnail, EverySyncedPictureGetsItsThumbnailInItsColoursOnWhite)
{
    const thumbnailpictures::Case &p = GetParam();
    const QByteArray bytes = p.make();
    ASSERT_FALSE(bytes.isEmpty());
    QString why;
    const QImage thumb = AtcSyncLibrary::thumbnailOf(bytes, &why);
    ASSERT_FALSE(thumb.isNull()) << why.toStdString();
    EXPECT_EQ(std::max(thumb.width(), thumb.height()), 256);
    // As it goes into the JPEG the device keeps.
    const QImage kept = QImage::fromData(encoded(thumb, "JPEG"));
    ASSERT_FALSE(kept.isNull());
    const int y = kept.height() / 2;
    EXPECT_TRUE(near(kept.pixelColor(kept.width() / 4, y), p.left)) << kept.pixelColor(kept.width() / 4, y).name().toStdString();
    EXPECT_TRUE(near(kept.pixelColor(kept.width() * 3 / 4, y), p.right))
        << kept.pixelColor(kept.width() * 3 / 4, y).name().toStdString();
    EXPECT_TRUE(near(kept.pixelColor(0, 0), p.corner)) << kept.pixelColor(0, 0).name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pictures, AtcThumbnail,
                         ::testing::Values(thumbnailpictures::kCamera50MP, thumbnailpictures::kSeeThroughPng),
                         [](const auto &info) { return thumbnailpictures::caseName(info.param); });

TEST(AtcThumbnailWords, APictureThatDoesNotDecodeGetsNoThumbnailAndSaysWhy)
{
    QString why;
    EXPECT_TRUE(AtcSyncLibrary::thumbnailOf(QByteArray("\xFF\xD8\xFF\xE0 not really a picture"), &why).isNull());
    EXPECT_FALSE(why.isEmpty());
}

} // namespace
