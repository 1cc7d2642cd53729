/*
 * Checks a check button, a select-all button and a table check-box delegate, first through static
 * functions that map states to pictures and positions, then in a shown window with simulated mouse
 * input. The controls share one state code: 0 is off, 1 is on and -1 is mixed, and a press or
 * click turns mixed into on. They differ in when they act: the check button on the press, the
 * select-all button on a release inside it. The window tests find their pictures in the shared
 * image store, which the fixture fills before each test.
 */
#include "ControlTestSupport.h"
#include "GRVCheckBoxCell.h"
#include "GRVCheckBtn.h"
#include "GRVSelectedAllBtn.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

namespace {

class CheckBoxes : public ControlTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it empties the shared store, so pictures inserted
        // before it would be lost.
        ControlTest::SetUp();
        // Each picture is one solid colour taken from the hash of its name, so a single sampled
        // pixel can tell which picture was drawn. The colours are not written down anywhere; tests
        // look the expected one up in the store.
        for (const char *name : {"box_select1", "box_default1", "box_mix_select1", "sel-none", "sel-half", "sel-true",
                                 "sel-none2", "sel-half2", "sel-true2", "box_sel2", "box_none2"})
            ImageStore::shared().insert(name, solidPixmap({14, 14}, QColor(qHash(QString(name)) | 0xff000000u)));
    }
};

TEST(GRVCheckBtnStates, PressMovesMixedToOnAndTogglesOtherwise)
{
    EXPECT_EQ(GRVCheckBtn::stateAfterPress(-1), 1);
    EXPECT_EQ(GRVCheckBtn::stateAfterPress(1), 0);
    EXPECT_EQ(GRVCheckBtn::stateAfterPress(0), 1);
    // Each state has to survive the trip to Qt::CheckState and back.
    for (const int state : {-1, 0, 1}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(GRVCheckBtn::fromCheckState(GRVCheckBtn::toCheckState(state)), state);
    }
    // The round trip alone would also pass if two states were swapped in both directions, so the
    // mixed state is pinned to its Qt value here.
    EXPECT_EQ(GRVCheckBtn::toCheckState(-1), Qt::PartiallyChecked);
}

TEST_F(CheckBoxes, CheckButtonShowsItsDefaultPicturesPerState)
{
    auto *box = new GRVCheckBtn(window.get());
    struct Case
    {
        int state;
        const char *picture;
    };
    for (const Case c : {Case{0, "box_default1"}, Case{1, "box_select1"}, Case{-1, "box_mix_select1"}}) {
        SCOPED_TRACE(c.picture);
        box->setState(c.state);
        // Copies of a pixmap share its cache key, so equal keys show that the button holds the
        // store's own picture and not merely one that looks the same.
        EXPECT_EQ(box->currentImage().cacheKey(), ImageStore::shared().named(c.picture).cacheKey());
    }
}

TEST_F(CheckBoxes, CheckButtonActsOnThePress)
{
    auto *box = new GRVCheckBtn(window.get());
    box->setGeometry(10, 10, 14, 14);
    QList<int> statesSeen;
    // The state is read while the signal is being sent, which proves that it changes before
    // receivers run.
    QObject::connect(box, &QAbstractButton::clicked, [&] { statesSeen.append(box->state()); });
    show();
    box->setState(-1);
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    // Checked before the release: the press alone has already moved -1 to 1 and sent the signal.
    EXPECT_EQ(statesSeen, QList<int>{1});
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    // The first release added nothing, and the second press moved 1 to 0. Acting on the release as
    // well would give more than two entries.
    EXPECT_EQ(statesSeen, (QList<int>{1, 0}));
}

TEST_F(CheckBoxes, DisabledCheckButtonIgnoresPressesUnlessItIsTheBackupSettingButton)
{
    auto *box = new GRVCheckBtn(window.get());
    box->setGeometry(10, 10, 14, 14);
    QSignalSpy spy(box, &QAbstractButton::clicked);
    show();
    box->setEnabled(false);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(box->state(), 0);

    // With this flag set, the disabled button sends its signal but does not advance: the count
    // goes from 0 to 1 while the state stays 0.
    box->setIsbackUpsettingBtn(true);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(box->state(), 0);
}

TEST_F(CheckBoxes, CheckButtonWithoutMixedStateTurnsMixedIntoOn)
{
    // This constructor gets two pictures and none for mixed, so the button refuses that state and
    // stores -1 as 1.
    auto *box = new GRVCheckBtn(solidPixmap({14, 14}, Qt::blue), solidPixmap({14, 14}, Qt::white), window.get());
    EXPECT_FALSE(box->allowsMixedState());
    box->setState(-1);
    EXPECT_EQ(box->state(), 1);
}

TEST(GRVSelectedAllBtnNames, PictureNamePerStateAndHold)
{
    struct Case
    {
        int state;
        bool held;
        QString name;
    };
    // While held, the name for the state gets a "2" at its end. A state outside the three, such as
    // 7, is treated as on.
    const Case cases[] = {
        {0, false, "sel-none"}, {-1, false, "sel-half"}, {1, false, "sel-true"},
        {0, true, "sel-none2"}, {-1, true, "sel-half2"}, {1, true, "sel-true2"},
        {7, false, "sel-true"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(GRVSelectedAllBtn::highlightImageName(c.state, c.held, "sel-none", "sel-half", "sel-true"), c.name);
    }
    // An empty name stays empty even while held; the suffix is not added to nothing.
    EXPECT_EQ(GRVSelectedAllBtn::highlightImageName(0, true, QString(), QString(), QString()), QString());
}

TEST_F(CheckBoxes, SelectAllAdvancesAndActsOnlyOnAReleaseInside)
{
    auto *all = new GRVSelectedAllBtn(QRect(10, 10, 14, 14), window.get());
    all->setEmptyImgName("sel-none");
    all->setHalfBtnImgName("sel-half");
    all->setSelectedAllImgName("sel-true");
    QList<int> statesSeen;
    QObject::connect(all, &QAbstractButton::clicked, [&] { statesSeen.append(all->buttonType()); });
    show();

    all->setButtonType(-1);
    QTest::mousePress(all, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(all->ishight());
    // The press changes the look and not the state: still mixed, now with the held name. The step
    // to 1 comes with the release, before the signal goes out.
    EXPECT_EQ(all->highlightImageName(), QString("sel-half2"));
    QTest::mouseRelease(all, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(statesSeen, QList<int>{1});
    EXPECT_EQ(all->highlightImageName(), QString("sel-true"));

    // For this 14 x 14 button the release lands at (34, 34), well clear of its edge.
    pressAndRelease(all, outside(all));
    EXPECT_EQ(all->buttonType(), 1) << "a release outside sends nothing and so changes nothing";
    EXPECT_EQ(statesSeen, QList<int>{1});
}

TEST_F(CheckBoxes, SelectAllWithoutNamesDrawsOnlyWhite)
{
    auto *all = new GRVSelectedAllBtn(QRect(0, 0, 14, 14), window.get());
    const QImage face = all->grab().toImage();
    // Two opposite corners and the middle of the 14 x 14 face stand for the whole of it.
    for (const QPoint p : {QPoint(0, 0), QPoint(7, 7), QPoint(13, 13)})
        EXPECT_EQ(face.pixelColor(p), QColor(Qt::white));
}

TEST(GRVCheckBoxCellFace, PicturePerStateAndSelection)
{
    using Role = GRVCheckBoxCell::ImageRole;
    struct Case
    {
        int state;
        bool selected;
        QString name;
    };
    const Case cases[] = {
        {1, false, "sel-true"}, {1, true, "box_sel2"},   {0, false, "sel-none"},
        {0, true, "box_none2"}, {-1, false, "sel-half"}, {-1, true, "sel-half2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(GRVCheckBoxCell::defaultImageName(GRVCheckBoxCell::imageFor(c.state, c.selected)), c.name);
    }
    // An unknown state gives no picture here, unlike the select-all button, which takes it for on.
    EXPECT_EQ(GRVCheckBoxCell::imageFor(5, false), Role::None);
    // The 14-wide box is centred in the 40-wide cell, (40 - 14) / 2 = 13, and sits one pixel below
    // the exact middle, 30 + 8 + 1 = 39. With the flag set it touches the right edge, 40 - 14 =
    // 26.
    EXPECT_EQ(GRVCheckBoxCell::boxRect(QRect(0, 30, 40, 30), false), QRect(13, 39, 14, 14));
    EXPECT_EQ(GRVCheckBoxCell::boxRect(QRect(0, 30, 40, 30), true), QRect(26, 39, 14, 14));
}

TEST_F(CheckBoxes, CellDrawsTheSelectedRowPicture)
{
    QStandardItemModel model(2, 1);
    // Both rows are checked, so the selection is the one thing that can make their pictures
    // differ.
    for (int row = 0; row < 2; ++row) {
        auto *item = new QStandardItem;
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
        model.setItem(row, 0, item);
    }
    auto *table = new QTableView(window.get());
    table->setGeometry(0, 0, 200, 120);
    table->setModel(&model);
    auto *cell = new GRVCheckBoxCell(table);
    // The view does not take ownership of a delegate; the table frees this one because it is its
    // parent.
    table->setItemDelegate(cell);
    table->selectRow(1);
    show();
    const QImage shot = table->viewport()->grab().toImage();
    const auto centreOf = [&](int row) {
        const QRect box = GRVCheckBoxCell::boxRect(table->visualRect(model.index(row, 0)), false);
        return shot.pixelColor(box.center());
    };
    EXPECT_EQ(centreOf(0), ImageStore::shared().named("sel-true").toImage().pixelColor(7, 7));
    EXPECT_EQ(centreOf(1), ImageStore::shared().named("box_sel2").toImage().pixelColor(7, 7));
}

TEST_F(CheckBoxes, CellTogglesOnlyOnItsBox)
{
    QStandardItemModel model(1, 1);
    auto *item = new QStandardItem;
    item->setCheckable(true);
    item->setCheckState(Qt::PartiallyChecked);
    model.setItem(0, 0, item);
    auto *table = new QTableView(window.get());
    table->setGeometry(0, 0, 200, 120);
    table->setModel(&model);
    table->setColumnWidth(0, 100);
    table->setItemDelegate(new GRVCheckBoxCell(table));
    show();
    const QRect cell = table->visualRect(model.index(0, 0));
    // Two pixels in from the corner is inside the cell but outside the centred box, so the state
    // must not move.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(2, 2));
    EXPECT_EQ(item->checkState(), Qt::PartiallyChecked);
    const QPoint box = GRVCheckBoxCell::boxRect(cell, false).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(item->checkState(), Qt::Checked);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(item->checkState(), Qt::Unchecked);
}

} // namespace
