/*
 * Exercises the bookkeeping of a transfer: the progress counters, the log of media and playlist
 * results, and the text shown for a result state. Each test builds its own counter, log or entry,
 * so nothing carries over between them. Within a test the order of calls matters, because later
 * records are judged against those already stored, and the resets are checked only after values
 * have been set.
 */
#include "GRVProgressCounter.h"
#include "GRVResultSingleton.h"
#include "GRVTransResultEntry.h"
#include "StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(GRVProgressCounterTest, CopyingTotalAndReset)
{
    GRVProgressCounter counter;
    counter.setPrepareTotalCount(10);
    counter.setPrepareTotalMediaCount(8);
    counter.setMediaCopyingTotalCount(5);
    // The expected total fits prepare total minus prepare media plus media to copy: 10 - 8 + 5 =
    // 7. Media are thus counted by the copying figure and not by the prepare figure.
    EXPECT_EQ(counter.copyingTotalCount(), 7);
    // Raises a count and sets a flag first, so that the zero and false expected after reInit prove
    // a reset and not just a fresh object.
    counter.addPrepareAnalysisSuccess();
    counter.setIsOutOfStorage(true);
    counter.reInit();
    EXPECT_EQ(counter.copyingTotalCount(), 0);
    EXPECT_EQ(counter.prepareAnalysisSuccessCount(), 0);
    EXPECT_FALSE(counter.isOutOfStorage());
}

TEST(GRVResultSingletonTest, PlaylistSuccessIsNeverDowngraded)
{
    GRVResultSingleton log;
    // Both spellings of the record method write to the same list. Once an item is stored with this
    // success key, a later failure for the same name neither changes it nor adds a second entry.
    log.recordMediaReult("a.jpg", 1, "MSG_PlaylistResult_Success", "ok");
    log.recordMediaResult("a.jpg", 3, "MSG_TranResult_Failed_Not_Existed");
    const auto entries = log.mediaResultInfoArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].resultState(), 1);
    EXPECT_EQ(entries[0].messageID(), QStringLiteral("MSG_PlaylistResult_Success"));
    // The stored reason is the localized text of the message key, not the "ok" passed in.
    EXPECT_EQ(entries[0].reason(), StringTable::localizedString("MSG_PlaylistResult_Success"));
}

TEST(GRVResultSingletonTest, OtherKeysAppendAndFilterBySuccess)
{
    GRVResultSingleton log;
    // With nothing logged, the filter returns an empty optional, not an empty list, so callers
    // must test it before dereferencing.
    EXPECT_FALSE(log.mediaTransSucceedArray().has_value());
    // With this key a repeated name is appended: a.jpg appears once with state 1 and once with
    // state 3. That makes three entries, two succeeded and one skipped.
    log.recordMediaResult("a.jpg", 1, "MSG_Transfer_Success");
    log.recordMediaResult("a.jpg", 3, "MSG_TranResult_Failed_Not_Existed");
    log.recordMediaResult("b.jpg", 1, "MSG_Transfer_Success");
    EXPECT_EQ(log.mediaResultInfoArray().size(), 3);
    EXPECT_EQ(log.mediaTransSucceedArray()->size(), 2);
    ASSERT_EQ(log.mediaTransSkippedArray()->size(), 1);
    EXPECT_EQ(log.mediaTransSkippedArray()->at(0).itemName(), QStringLiteral("a.jpg"));

    // The return value tells whether an entry with that name was found. b.jpg was logged third,
    // hence index 2 below.
    EXPECT_TRUE(log.changeItemStatus("b.jpg", 2, "MSG_X"));
    EXPECT_FALSE(log.changeItemStatus("zzz", 2, "MSG_X"));
    EXPECT_EQ(log.mediaResultInfoArray().at(2).resultState(), 2);

    // Playlist results are kept one per name, so the second call replaces K1 with K2.
    log.recordPlaylistReult("list", 2, "K1");
    log.recordPlaylistReult("list", 1, "K2");
    ASSERT_EQ(log.playlistResultInfoArray().size(), 1);
    EXPECT_EQ(log.playlistResultInfoArray().at(0).messageID(), QStringLiteral("K2"));

    log.addMediaFaildCount();
    log.reInit();
    EXPECT_TRUE(log.mediaResultInfoArray().isEmpty());
    EXPECT_EQ(log.mediaFaildCount(), 0);
}

TEST(GRVResultSingletonTest, ChangeCounterMovesOneCountBetweenStates)
{
    GRVResultSingleton log;
    // Starts at one so the move out of the failed state is visible: going from state 2 to 1 takes
    // failed from 1 to 0 and success from 0 to 1.
    log.setMediaFaildCount(1);
    const GRVTransResultEntry failed("a.jpg", 2, "MSG_X", "failed");
    log.changeCounter(failed, 2, "MSG_Transfer_Success"); // same state: nothing
    EXPECT_EQ(log.mediaFaildCount(), 1);
    log.changeCounter(failed, 1, "MSG_Transfer_Success");
    EXPECT_EQ(log.mediaFaildCount(), 0);
    EXPECT_EQ(log.mediaSuccessCount(), 1);
    log.changeChildCounter(5, "MSG_PlaylistResult_Exist");
    EXPECT_EQ(log.playlistExsitCount(), 1);
}

TEST(GRVTransResultEntryTest, StateTexts)
{
    const struct { int state; const char *key; } cases[] = {
        {1, "TransResDetail_State_Success"}, {2, "TransResDetail_State_Failed"},
        {3, "TransResDetail_State_Error"},   {4, "TransResDetail_State_Ignore"},
        {5, "TransResDetail_State_Exist"},   {6, "TransResDetail_State_NotExist"},
        {7, "TransResDetail_State_TransNotSupport"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        GRVTransResultEntry entry;
        entry.setResultState(c.state);
        EXPECT_EQ(entry.resultStateString(), StringTable::localizedString(c.key));
    }
    // 0 and 8 sit just outside the valid range of 1 to 7; such states yield no text at all instead
    // of a default.
    for (int outside : {0, 8, 9, -1}) {
        GRVTransResultEntry entry;
        entry.setResultState(outside);
        EXPECT_FALSE(entry.resultStateString().has_value()) << outside;
    }
}

} // namespace
