/*
 * Tests buttons that pick among numbered pictures, and check buttons that step through states.
 * SetUp puts plain coloured pictures into the shared image store under the names the buttons look
 * up, so it has to run before a button is created. The tests then compare cache keys to see which
 * stored picture is showing. Mouse events go to the widgets in the fixture's window, while the
 * rules for state, digit and colour are also checked directly through static functions.
 */
#include "ControlTestSupport.h"
#include "GRVDataCheckBtn.h"
#include "GRVNextButton.h"
#include "GRVPhotoCheckBtn.h"
#include "GRVTrashBtn.h"
#include "Theme.h"

#include <QSignalSpy>

namespace {

class NumberedImageButtons : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        const QColor colours[] = {Qt::gray, Qt::white, Qt::green, Qt::blue};
        // Digits count from 1 and the array from 0, so digit 1 is grey and digit 4 is blue.
        for (int digit = 1; digit <= 4; ++digit)
            ImageStore::shared().insert(ImageStore::numberedName("next", digit), solidPixmap({20, 20}, colours[digit - 1]));
        ImageStore::shared().insert("trash_arrow1", solidPixmap({7, 11}, Qt::blue));
        ImageStore::shared().insert("trash_arrow2", solidPixmap({7, 11}, Qt::darkBlue));
        ImageStore::shared().insert("detail_box1", solidPixmap({20, 20}, Qt::white));
        ImageStore::shared().insert("detail_box2", solidPixmap({20, 20}, Qt::blue));
    }
};

TEST(GRVNextButtonFace, DigitPerState)
{
    using Phase = GRVNextButton::Phase;
    struct Case
    {
        bool enabled;
        Phase phase;
        int digit;
    };
    // Enabled buttons use digits 2 to 4 for normal, hover and pressed. Digit 1 is for disabled,
    // whatever the phase.
    for (const Case c : {Case{true, Phase::Normal, 2}, Case{true, Phase::Hover, 3}, Case{true, Phase::Pressed, 4},
                         Case{false, Phase::Hover, 1}, Case{false, Phase::Pressed, 1}}) {
        SCOPED_TRACE(c.digit);
        EXPECT_EQ(GRVNextButton::imageDigit(c.enabled, c.phase), c.digit);
    }
}

TEST_F(NumberedImageButtons, NextButtonDisabledShowsItsFirstPictureAndSendsNothing)
{
    auto *next = new GRVNextButton(QRect(10, 10, 20, 20), window.get());
    next->setImageWithWithPrefixImageName("next");
    QSignalSpy spy(next, &QAbstractButton::clicked);
    show();
    // Disabled before the pointer arrives, so neither the hover nor the click may change the
    // picture.
    next->setEnabled(false);
    QTest::mouseMove(next, QPoint(5, 5));
    click(next);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(next->currentImage().cacheKey(), next->mouseEnableImage().cacheKey());
}

TEST_F(NumberedImageButtons, NextButtonReleasedOutsideSendsNothingAndShowsNormal)
{
    auto *next = new GRVNextButton(QRect(10, 10, 20, 20), window.get());
    next->setImageWithWithPrefixImageName("next");
    QSignalSpy spy(next, &QAbstractButton::clicked);
    show();
    pressAndRelease(next, outside(next));
    EXPECT_EQ(spy.count(), 0);
    // The release outside must also end the pressed look; the full click below shows that the
    // button still works.
    EXPECT_EQ(next->phase(), GRVNextButton::Phase::Normal);
    click(next);
    EXPECT_EQ(spy.count(), 1);
}

TEST(GRVTrashBtnFace, PictureAndTitleColourPerState)
{
    using Face = GRVTrashBtn::Face;
    EXPECT_EQ(GRVTrashBtn::faceFor(true, false), (Face{1, Theme::blue()}));
    EXPECT_EQ(GRVTrashBtn::faceFor(true, true), (Face{2, QColor(40, 105, 187)}));
    EXPECT_EQ(GRVTrashBtn::faceFor(false, true), (Face{0, QColor(Qt::black)}));
    // The picture sits 6 pixels right of the centred title.
    EXPECT_EQ(GRVTrashBtn::imageOrigin({70, 17}, {7, 11}, {200, 40}), QPointF(135 + 6, 16.5));
}

TEST_F(NumberedImageButtons, TrashButtonPressAndRelease)
{
    auto *trash = new GRVTrashBtn(QRect(10, 10, 200, 40), "Photo caches", "trash_arrow", window.get());
    QSignalSpy spy(trash, &QAbstractButton::clicked);
    show();
    EXPECT_EQ(trash->currentImage().cacheKey(), trash->mouseExitedImage().cacheKey());

    // A press while disabled must not set the pressed mark. The release is sent as well, so the
    // next part starts without a held button.
    trash->setEnabled(false);
    QTest::mousePress(trash, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(trash->isClickBtn());
    QTest::mouseRelease(trash, Qt::LeftButton, {}, QPoint(5, 5));
    trash->setEnabled(true);

    QTest::mousePress(trash, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(trash->isClickBtn());
    EXPECT_EQ(trash->currentImage().cacheKey(), trash->mouseDownImage().cacheKey());
    QTest::mouseRelease(trash, Qt::LeftButton, {}, outside(trash));
    // The release outside clears the mark and sends nothing; only the full click below is counted.
    EXPECT_FALSE(trash->isClickBtn());
    EXPECT_EQ(spy.count(), 0);
    click(trash);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(NumberedImageButtons, PhotoCheckMixedGoesOffOnThePress)
{
    auto *check = new GRVPhotoCheckBtn(window.get());
    QSignalSpy spy(check, &QAbstractButton::clicked);
    show();
    check->setState(-1);
    QTest::mousePress(check, Qt::LeftButton, {}, QPoint(2, 2));
    // The click goes out with the press, and the release further down must leave the count at 1.
    EXPECT_EQ(spy.count(), 1);
    // Mixed goes to off rather than on. From there the states alternate: 0 becomes 1, and 1
    // becomes 0.
    EXPECT_EQ(check->state(), 0);
    EXPECT_EQ(check->currentImage().cacheKey(), ImageStore::shared().named("detail_box1").cacheKey());
    QTest::mouseRelease(check, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(GRVPhotoCheckBtn::stateAfterPress(0), 1);
    EXPECT_EQ(GRVPhotoCheckBtn::stateAfterPress(1), 0);
}

TEST_F(NumberedImageButtons, DataCheckDoubleClickSendsTwiceAndEndsWhereItStarted)
{
    auto *check = new GRVDataCheckBtn(window.get());
    check->setGeometry(10, 10, 100, 100);
    QList<int> tags;
    // The tag is read while clicked is being sent, so the list keeps the value that belongs to
    // each click.
    QObject::connect(check, &QAbstractButton::clicked, [&] { tags.append(check->clickTag()); });
    show();
    const QPoint at(50, 50);
    QTest::mouseClick(check, Qt::LeftButton, {}, at);
    // The double click counts as a second press of its own. The state goes from 0 to 1 and back to
    // 0, and the two clicks carry the tags 1 and 2.
    QTest::mouseDClick(check, Qt::LeftButton, {}, at);
    QTest::mouseRelease(check, Qt::LeftButton, {}, at);
    EXPECT_EQ(tags, (QList<int>{1, 2}));
    EXPECT_EQ(check->state(), 0);
}

} // namespace
