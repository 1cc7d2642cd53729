/*
 * Runs the JPEG check on a whole picture, on each damage from the shared list, and on input that
 * is empty, too long or has no picture in it. A pass has to come with the picture's size, a listed
 * damage with a reason.
 */
#include "JpegCheck.h"

#include "../support/DamagedPictures.h"

#include <gtest/gtest.h>

using namespace damagedpictures;

TEST(JpegCheck, PassesAWholePictureWithItsSize)
{
    const JpegCheck::Result r = JpegCheck::check(jpeg(320, 240));
    EXPECT_TRUE(r.whole) << r.why.toStdString();
    EXPECT_EQ(r.size, QSize(320, 240));
}

class JpegCheckDamage : public ::testing::TestWithParam<Damage> {};

// Every damage but other dimensions fails the check; other dimensions pass it with their size
// (the size is the caller's to compare).
TEST_P(JpegCheckDamage, FailsADamagedPictureAndSaysWhy)
{
    const QByteArray whole = jpeg(320, 240);
    const QByteArray damaged = GetParam().make(whole, 320, 240);
    const JpegCheck::Result r = JpegCheck::check(damaged);
    // Wrapped in QByteArray so that the text is compared and not the pointer.
    if (QByteArray(GetParam().name) == "WholeJpegOfOtherDimensions") {
        EXPECT_TRUE(r.whole) << r.why.toStdString();
        EXPECT_EQ(r.size, QSize(240, 336));
        return;
    }
    EXPECT_FALSE(r.whole);
    EXPECT_FALSE(r.why.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Damages, JpegCheckDamage, ::testing::ValuesIn(damages()),
                         [](const ::testing::TestParamInfo<Damage> &info) { return std::string(info.param.name); });

TEST(JpegCheck, FailsAPictureWhoseFileGoesOnPastItsEnd)
{
    EXPECT_FALSE(JpegCheck::check(jpeg(64, 48) + QByteArray(300, 'x')).whole);
    EXPECT_FALSE(JpegCheck::check(QByteArray()).whole);
    // Only the start and end markers, with no picture between them.
    EXPECT_FALSE(JpegCheck::check(QByteArray("\xff\xd8\xff\xd9", 4)).whole);
}
