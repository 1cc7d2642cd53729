#include "ControlTestSupport.h"
#include "GRVLinkButton.h"

#include <QSignalSpy>

namespace {

class TextButtons : public ControlTest
{
};

TEST_F(TextButtons, LinkActsOnThePressAndLosesItsUnderlineOnTheNextTurn)
{
    auto *link = new GRVLinkButton(QStringLiteral("www.example.org"), window.get());
    link->move(20, 20);
    link->sizeToFit();
    EXPECT_EQ(link->textColor(), QColor(0, 160, 233));
    QSignalSpy clicked(link, &QAbstractButton::clicked);
    show();

    QTest::mouseMove(window.get(), link->geometry().center());
    EXPECT_TRUE(link->isUnderlined());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(link->isUnderlined()) << "still underlined in the same turn";
    QCoreApplication::processEvents();
    EXPECT_FALSE(link->isUnderlined());
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicked.count(), 1) << "nothing on the release";

    QTest::mouseMove(window.get(), QPoint(300, 250));
    EXPECT_NE(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(window.get(), link->geometry().center());
    EXPECT_TRUE(link->isUnderlined());
}

} // namespace
