/*
 * Checks the list of connected devices: which entry is selected, which key is shown, and which
 * load outcome belongs to which key. A table of cases replays adds, loads, choices and removals on
 * a fresh list and then compares its whole state. The single tests after it cover what a key alone
 * cannot express, namely two entries with one key, an entry that left before its answer came, and
 * a load reported before its device arrived.
 */
#include "GRVDeviceList.h"
#include "GRVBaseInfo.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Each call makes a new object, so two entries with the same key can still be told apart by their
// pointers.
std::shared_ptr<GRVBaseInfo> entryOf(const QString &key)
{
    auto entry = std::make_shared<GRVBaseInfo>();
    entry->uniqueKey = key;
    entry->deviceName = key;
    return entry;
}

// One change of the list, as the window makes it.
struct Step
{
    enum Kind {
        Add,   // the device arrives (a key added again gets a second entry)
        Loaded,   // the library of the key's newest entry loaded
        Show,   // the user chose the key in the chooser
        Unplug,   // remove by key
        Eject,   // remove the key's newest entry
    };
    Kind kind;
    QString key;
};

// The steps run in order on an empty list, and the other fields describe the list after the last
// step.
struct ListCase
{
    const char *name;
    QList<Step> steps;
    QStringList listed;   // keys in list order
    QString selected;   // the selected entry's key; empty: none
    // The key on show, which can be empty while an entry is selected: a first arrival is selected
    // at once but not yet shown.
    QString shown;
    QString uniq;
    QStringList withResult;   // keys with a load outcome
    bool lastRemovalWasShown = false;
};

// GoogleTest finds this by its name and prints the row's name instead of the raw bytes of the
// struct.
void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeviceListTest : public ::testing::TestWithParam<ListCase>
{ };

TEST_P(DeviceListTest, KeepsEntriesSelectionAndLoadOutcomes)
{
    const ListCase &c = GetParam();
    GRVDeviceList list;
    // Overwritten by each removal, so only the last one is checked. Rows without a removal expect
    // its initial state, not shown.
    GRVDeviceList::Removal removal;
    for (const Step &step : c.steps) {
        switch (step.kind) {
        case Step::Add: list.add(entryOf(step.key)); break;
        case Step::Loaded:
            // The key doubles as the message, so an outcome stored under the wrong key is noticed
            // below.
            ASSERT_TRUE(list.setLoadResult(list.entryFor(step.key), {GRVPhotoLoadResult::Status::NoDatabase, step.key}));
            break;
        case Step::Show: list.select(list.entryFor(step.key)); break;
        case Step::Unplug: removal = list.remove(step.key); break;
        case Step::Eject: removal = list.remove(list.entryFor(step.key)); break;
        }
    }
    QStringList listed;
    // Counted from the entries' own flags and not through selectedEntry(), so a second entry left
    // selected by mistake would be found.
    int selectedCount = 0;
    for (const auto &entry : list.entries()) {
        listed << entry->uniqueKey;
        selectedCount += entry->isSelected ? 1 : 0;
    }
    EXPECT_EQ(listed, c.listed);
    const auto selected = list.selectedEntry();
    EXPECT_EQ(selected ? selected->uniqueKey : QString(), c.selected);
    EXPECT_EQ(selectedCount, c.selected.isEmpty() ? 0 : 1) << "one selected entry while any is listed";
    EXPECT_EQ(list.shownKey(), c.shown);
    EXPECT_EQ(list.uniqKey(), c.uniq);
    // Goes through the three keys the rows use, not just the expected ones, so an outcome that
    // outlived its device fails the test too.
    for (const QString &key : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        const auto result = list.loadResult(key);
        EXPECT_EQ(result.has_value(), c.withResult.contains(key)) << key.toStdString();
        if (result) {
            EXPECT_EQ(result->message, key) << "each key keeps its own outcome";
        }
    }
    EXPECT_EQ(removal.wasShown, c.lastRemovalWasShown);
}

using S = Step;
// One case a row.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    GRVDeviceList, DeviceListTest,
    ::testing::Values(
        ListCase{"firstArrivalIsSelectedButShownOnlyOnceLoaded",
                 {{S::Add, "A"}, {S::Add, "B"}}, {"A", "B"}, "A", "", "", {}},
        ListCase{"outcomesKeptPerKey",
                 {{S::Add, "A"}, {S::Add, "B"}, {S::Loaded, "B"}, {S::Loaded, "A"}}, {"A", "B"}, "A", "", "",
                 {"A", "B"}},
        ListCase{"choosingSelectsOnlyTheChosen",
                 {{S::Add, "A"}, {S::Add, "B"}, {S::Show, "A"}, {S::Show, "B"}}, {"A", "B"}, "B", "B", "B", {}},
        ListCase{"unplugOfAHiddenDeviceKeepsTheShownOne",
                 {{S::Add, "A"}, {S::Add, "B"}, {S::Loaded, "A"}, {S::Loaded, "B"}, {S::Show, "A"}, {S::Unplug, "B"}},
                 {"A"}, "A", "A", "A", {"A"}},
        ListCase{"unplugOfTheShownDeviceShowsTheFirstLeft",
                 {{S::Add, "A"}, {S::Add, "B"}, {S::Add, "C"}, {S::Loaded, "C"}, {S::Show, "C"}, {S::Unplug, "C"}},
                 {"A", "B"}, "A", "A", "A", {}, true},
        ListCase{"ejectOfTheShownFirstDeviceShowsTheNext",
                 {{S::Add, "A"}, {S::Add, "B"}, {S::Loaded, "A"}, {S::Loaded, "B"}, {S::Show, "A"}, {S::Eject, "A"}},
                 {"B"}, "B", "B", "B", {"B"}, true},
        ListCase{"lastDeviceLeavingShowsNone",
                 {{S::Add, "A"}, {S::Loaded, "A"}, {S::Show, "A"}, {S::Unplug, "A"}}, {}, "", "", "", {}, true},
        ListCase{"unplugOfAnUnlistedKeyChangesNothing",
                 {{S::Add, "A"}, {S::Loaded, "A"}, {S::Show, "A"}, {S::Unplug, "C"}}, {"A"}, "A", "A", "A", {"A"}},
        ListCase{"replugStartsWithoutTheOldOutcome",
                 {{S::Add, "A"}, {S::Loaded, "A"}, {S::Show, "A"}, {S::Unplug, "A"}, {S::Add, "A"}}, {"A"}, "A", "", "",
                 {}, true}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(GRVDeviceListTest, AKeyAddedAgainIsFoundAsItsNewestEntry)
{
    GRVDeviceList list;
    const auto older = entryOf("A");
    const auto newer = entryOf("A");
    EXPECT_TRUE(list.add(older));
    // False says that the key was listed already. The entry is added all the same, and lookups by
    // key now find it.
    EXPECT_FALSE(list.add(newer));
    EXPECT_EQ(list.entryFor("A"), newer);
    EXPECT_EQ(list.selectedEntry(), older) << "the selection stays where it was";
}

TEST(GRVDeviceListTest, AnOutcomeForAnEntryThatLeftIsRefusedEvenWhenItsKeyIsBack)
{
    GRVDeviceList list;
    const auto before = entryOf("A");
    list.add(before);
    // The key leaves and comes back with another entry. Work begun for the first entry must be
    // matched by entry, since its key is valid again.
    list.remove(QStringLiteral("A"));
    const auto again = entryOf("A");
    list.add(again);
    EXPECT_FALSE(list.setLoadResult(before, GRVPhotoLoadResult::success()));
    EXPECT_FALSE(before->isLoadingCompleted);
    EXPECT_FALSE(list.loadResult("A").has_value());
    // Removing by entry must not fall back to the key, or a late eject would take away the device
    // that has just been plugged in again.
    EXPECT_EQ(list.remove(before).entry, nullptr) << "an eject answered after the entry left removes nothing";
    EXPECT_EQ(list.entries().size(), 1);

    EXPECT_TRUE(list.setLoadResult(again, GRVPhotoLoadResult::success()));
    EXPECT_TRUE(again->isLoadingCompleted);
    EXPECT_TRUE(list.loadResult("A").has_value());
}

TEST(GRVDeviceListTest, ALoadReportBeforeArrivalCountsOnceAndNotAfterAnUnplug)
{
    GRVDeviceList list;
    list.noteLoadedBeforeArrival("A");
    list.noteLoadedBeforeArrival("B");
    // B never became an entry, yet its unplug must still drop the early report, or the next B
    // would count as loaded.
    list.remove(QStringLiteral("B"));
    EXPECT_TRUE(list.takeLoadedBeforeArrival("A"));
    // Taking the report uses it up, so a second arrival of A has to be reported anew.
    EXPECT_FALSE(list.takeLoadedBeforeArrival("A"));
    EXPECT_FALSE(list.takeLoadedBeforeArrival("B")) << "the unplugged device's report is stale";
}

}   // namespace
