/*
 * Checks that the text measurer can be swapped for a fake and restored, and that theme fonts take
 * their sizes in pixels.
 */
#include "TextMeasurer.h"
#include "Theme.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

namespace {

class FixedMeasurer : public TextMeasurer
{
public:
    // Ten per character at a fixed height, so Cancel with its 6 characters measures 60 by 17
    // whatever the font.
    QSizeF measure(const QString &text, const QFont &) const override { return {text.size() * 10.0, 17}; }
};

TEST(TextMeasurer, CanBeReplacedAndRestored)
{
    const QFont font = Theme::helveticaNeue(14);
    const qreal real = TextMeasurer::current().measure("Cancel", font).width();
    EXPECT_GT(real, 0);

    TextMeasurer::setCurrent(std::make_shared<FixedMeasurer>());
    EXPECT_EQ(TextMeasurer::current().measure("Cancel", font), QSizeF(60, 17));

    // Null brings the default measurer back, so the width taken before the swap must return.
    TextMeasurer::setCurrent(nullptr);
    EXPECT_DOUBLE_EQ(TextMeasurer::current().measure("Cancel", font).width(), real);
}

TEST(Theme, FontSizesArePixels)
{
    struct Case
    {
        qreal px;
        Theme::Weight weight;
    };
    for (const Case c : {Case{12, Theme::Weight::Regular}, Case{14, Theme::Weight::Light}, Case{16, Theme::Weight::Regular}}) {
        SCOPED_TRACE(c.px);
        const QFont font = Theme::helveticaNeue(c.px, c.weight);
        EXPECT_EQ(font.pixelSize(), int(c.px));
        EXPECT_EQ(font.families().first(), QStringLiteral("Helvetica Neue"));
        // Light applies only where Helvetica Neue is installed; otherwise the font stays at normal
        // weight.
        const bool light = c.weight == Theme::Weight::Light && QFontDatabase::hasFamily("Helvetica Neue");
        EXPECT_EQ(font.weight(), light ? QFont::Light : QFont::Normal);
    }
    EXPECT_EQ(Theme::systemFont(11).pixelSize(), 11);
}

} // namespace
