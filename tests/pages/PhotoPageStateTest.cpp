/*
 * Checks PhotoPageState by itself, with no window or device: a test builds a fresh state, moves it
 * with tab clicks, view codes, list mode or a refresh, and reads back the view, the tabs, the
 * divider limits and the busy flag. A click also returns a TabClick telling the caller what to do,
 * so the tests check both that answer and the state left behind. The table tests reach an opened
 * album or burst through the Albums tab first and setCurentView second. The tool bar functions are
 * static and turn one arrangement into another, so their test feeds results forward.
 */
#include <PhotoPageState.h>

#include <gtest/gtest.h>

using State = PhotoPageState;
using Tab = PhotoPageState::Tab;

namespace {

TEST(PhotoPageState, StartsOnTheCameraRollGrid)
{
    State state;
    EXPECT_EQ(state.curentView(), State::kCameraRoll);
    EXPECT_FALSE(state.isListView());
    EXPECT_TRUE(state.isTabDown(Tab::CameraRoll));
    EXPECT_FALSE(state.isTabDown(Tab::PhotoLibrary));
    EXPECT_FALSE(state.isTabDown(Tab::Albums));
}

TEST(PhotoPageState, TabWhileBusyChangesNothingAndTheTabPopsBackUp)
{
    for (Tab tab : {Tab::CameraRoll, Tab::PhotoLibrary, Tab::Albums}) {
        SCOPED_TRACE(int(tab));
        State state;
        // The refresh is never ended here, so the click below meets a busy state; without it this
        // would be an ordinary accepted click.
        ASSERT_TRUE(state.beginRefresh());
        const State::TabClick click = state.clickTab(tab);
        EXPECT_FALSE(click.accepted);
        EXPECT_FALSE(click.rebuild);
        EXPECT_EQ(state.curentView(), State::kCameraRoll);
        EXPECT_TRUE(state.isTabDown(Tab::CameraRoll));
        // Expected true for the camera roll alone: a refused click on Albums must not leave that
        // button pressed beside the tab of the page still shown.
        EXPECT_EQ(state.isTabDown(tab), tab == Tab::CameraRoll);
    }
}

TEST(PhotoPageState, SecondClickOnTheShownTabKeepsTheControllerButRelaysTheToolBar)
{
    State state;
    // A new state already shows the camera roll, so this first click counts as a click on the
    // shown tab.
    const State::TabClick click = state.clickTab(Tab::CameraRoll);
    EXPECT_TRUE(click.accepted);
    EXPECT_FALSE(click.rebuild);
    EXPECT_TRUE(click.relayPhotoToolBar);
}

TEST(PhotoPageState, TabsMoveBetweenCategories)
{
    State state;
    State::TabClick click = state.clickTab(Tab::PhotoLibrary);
    EXPECT_TRUE(click.rebuild);
    EXPECT_EQ(state.curentView(), State::kPhotoLibrary);
    EXPECT_TRUE(state.isTabDown(Tab::PhotoLibrary));
    EXPECT_FALSE(state.isTabDown(Tab::CameraRoll));

    click = state.clickTab(Tab::Albums);
    EXPECT_TRUE(click.enterAlbums);
    EXPECT_TRUE(click.rebuild);
    EXPECT_TRUE(click.hideQuickList);
    EXPECT_EQ(state.curentView(), State::kAlbums);
    EXPECT_FALSE(state.isTabDown(Tab::PhotoLibrary));
    EXPECT_TRUE(state.isTabDown(Tab::Albums));
}

TEST(PhotoPageState, AlbumsTabOnTheAlbumsPageOnlyHidesTheQuickList)
{
    State state;
    state.clickTab(Tab::Albums);
    const State::TabClick again = state.clickTab(Tab::Albums);
    EXPECT_TRUE(again.accepted);
    EXPECT_FALSE(again.enterAlbums);
    EXPECT_FALSE(again.rebuild);
    EXPECT_TRUE(again.hideQuickList);
    EXPECT_EQ(state.curentView(), State::kAlbums);
}

TEST(PhotoPageState, AlbumsTabFromAnOpenedAlbumKeepsTheListButton)
{
    State state;
    state.clickTab(Tab::Albums);
    // Opens an album without a tab click, so the next Albums click meets kAlbum, not kAlbums, and
    // must not lead back to the list of albums.
    state.setCurentView(State::kAlbum);
    // The albums page is shown, no photo tab is down: the tab is ignored.
    EXPECT_FALSE(state.clickTab(Tab::Albums).enterAlbums);
    EXPECT_EQ(state.curentView(), State::kAlbum);
}

TEST(PhotoPageState, UnknownViewCodesAreIgnored)
{
    State state;
    using V = GRVViewCode;
    // One state serves the whole loop, so a code that slipped through would show at once and in
    // the rounds after it.
    for (V code : {V::PhotoJunkTrash, V::PhotoStream, V::ImportFiles, V::ConvertAlbums, V::ConvertAlbum}) {
        state.setCurentView(code);
        EXPECT_EQ(state.curentView(), State::kCameraRoll) << static_cast<int>(code);
    }
    // A known code still gets through, which proves the setter does not simply ignore everything.
    state.setCurentView(State::kBursts);
    EXPECT_EQ(state.curentView(), State::kBursts);
}

TEST(PhotoPageState, ListOrGridRebuildsCategoriesAndRedrawsOpenedAlbums)
{
    struct Case
    {
        GRVViewCode view;
        State::ListSwitch expected;
    } cases[] = {
        {State::kCameraRoll, State::ListSwitch::Rebuild},
        {State::kPhotoLibrary, State::ListSwitch::Rebuild},
        {State::kBurst, State::ListSwitch::RedrawAlbum},
        {State::kAlbum, State::ListSwitch::RedrawAlbum},
        {State::kAlbums, State::ListSwitch::Nothing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.view));
        // A new state is in grid mode, so false sets what is already set; the answer must depend
        // on the view alone, not on whether the mode changed.
        for (bool list : {true, false}) {
            State state;
            if (c.view == State::kPhotoLibrary)
                state.clickTab(Tab::PhotoLibrary);
            else if (c.view != State::kCameraRoll) {
                state.clickTab(Tab::Albums);
                state.setCurentView(c.view);
            }
            EXPECT_EQ(state.setListView(list), c.expected);
            // The mode is stored even where the answer is Nothing, as on the albums page.
            EXPECT_EQ(state.isListView(), list);
        }
    }
}

TEST(PhotoPageState, DividerLimits)
{
    struct Case
    {
        // Only the quick list outside the albums page gives a movable divider, from 212 to 450;
        // the other three rows pin it at 490.
        bool quickList;
        bool albums;
        int position, minimum, maximum;
    } cases[] = {
        {true, false, 450, 212, 450},
        {false, false, 490, 490, 490},
        {true, true, 490, 490, 490},
        {false, true, 490, 490, 490},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.quickList << c.albums);
        State state;
        state.setIsQuickList(c.quickList);
        if (c.albums)
            state.clickTab(Tab::Albums);
        EXPECT_EQ(state.dividerPosition(), c.position);
        EXPECT_EQ(state.dividerMinimum(), c.minimum);
        EXPECT_EQ(state.dividerMaximum(), c.maximum);
        // 100 and 520 lie outside every row's range: the first row gives 212 and 450, the pinned
        // rows give 490 for both.
        EXPECT_EQ(state.clampDivider(100), c.minimum);
        EXPECT_EQ(state.clampDivider(520), c.maximum);
        EXPECT_EQ(state.panesResizeWithSplitView(), !c.albums);
    }
    State state;
    state.setIsQuickList(true);
    // A position inside 212 to 450 comes back unchanged.
    EXPECT_EQ(state.clampDivider(300), 300);
}

TEST(PhotoPageState, RefreshReloadsOneCategoryAndEndsOnTheAlbumsPageOutsideThePhotoCategories)
{
    struct Case
    {
        GRVViewCode view;
        State::Category category;
        // The view once the refresh has begun: an opened album or burst falls back to kAlbums,
        // while the photo categories stay where they are.
        GRVViewCode after;
    } cases[] = {
        {State::kCameraRoll, State::Category::CameraRoll, State::kCameraRoll},
        {State::kPhotoLibrary, State::Category::PhotoLibrary, State::kPhotoLibrary},
        {State::kAlbums, State::Category::Albums, State::kAlbums},
        {State::kAlbum, State::Category::Albums, State::kAlbums},
        {State::kBurst, State::Category::Albums, State::kAlbums},
        {State::kBursts, State::Category::Albums, State::kAlbums},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.view));
        State state;
        if (c.view == State::kPhotoLibrary)
            state.clickTab(Tab::PhotoLibrary);
        else if (c.view != State::kCameraRoll) {
            state.clickTab(Tab::Albums);
            state.setCurentView(c.view);
        }
        const auto category = state.beginRefresh();
        // Tests that a category is present before it is dereferenced; a refused refresh returns
        // none.
        ASSERT_TRUE(category);
        EXPECT_EQ(*category, c.category);
        // Checked before endRefresh, so the view has to change when the refresh begins, not when
        // it ends.
        EXPECT_EQ(state.curentView(), c.after);
        EXPECT_TRUE(state.isBusy());
        EXPECT_FALSE(state.beginRefresh()) << "a second refresh is refused";
        state.endRefresh();
        EXPECT_FALSE(state.isBusy());
    }
}

TEST(PhotoPageState, ToolBarArrangements)
{
    State::ToolBar bar;
    bar.back = QRect(0, 0, 40, 40);
    bar.refresh = QRect(60, 13, 14, 14);
    bar.trash = QRect(90, 13, 14, 14);
    bar.selectAll = QRect(120, 13, 14, 14);

    // With the back button hidden the row starts at 20, and each button follows the last one's
    // width of 14 and a gap of 8: 20, 42, 64.
    const State::ToolBar photo = State::photoTabToolBar(bar);
    EXPECT_TRUE(photo.backHidden);
    EXPECT_EQ(photo.refresh.x(), 20);
    EXPECT_EQ(photo.trash.x(), 20 + 14 + 8);
    EXPECT_EQ(photo.selectAll.x(), 42 + 14 + 8);
    EXPECT_FALSE(photo.listButtonsHidden);

    // The back button returns, so refresh moves right to 48, which equals the back button's width
    // of 40 plus 8.
    const State::ToolBar album = State::changeBtnRext(photo, State::kAlbum, true);
    EXPECT_FALSE(album.backHidden);
    EXPECT_EQ(album.refresh.x(), 48);
    EXPECT_TRUE(album.trashHidden);
    EXPECT_TRUE(album.selectAllHidden) << "list mode";
    EXPECT_TRUE(album.lineViewHidden) << "list mode";
    EXPECT_FALSE(State::changeBtnRext(photo, State::kAlbum, false).selectAllHidden);

    // Starts from the album arrangement, so it shows that the back button is hidden again and
    // refresh returns from 48 to 20.
    const State::ToolBar albums = State::changeBtnRext(album, State::kAlbums, false);
    EXPECT_TRUE(albums.backHidden);
    EXPECT_EQ(albums.refresh.x(), 20);
    EXPECT_TRUE(albums.selectAllHidden);
    EXPECT_TRUE(albums.hideQuickList);

    const State::ToolBar burst = State::changeBtnRext(photo, State::kBurst, false);
    EXPECT_FALSE(burst.selectAllHidden);
    EXPECT_TRUE(burst.listButtonsHidden);
    EXPECT_TRUE(burst.hideQuickList);

    // Other codes leave the tool bar as it is.
    const State::ToolBar same = State::changeBtnRext(photo, State::kCameraRoll, false);
    EXPECT_EQ(same.refresh, photo.refresh);
    EXPECT_EQ(same.backHidden, photo.backHidden);

    // On the albums page select all sits at 42, the place trash has in the photo arrangement.
    EXPECT_EQ(State::backViewToolBar(photo, State::kAlbums).selectAll.x(), 42);
    EXPECT_EQ(State::backViewToolBar(photo, State::kAlbum).refresh.x(), 48);
}

} // namespace
