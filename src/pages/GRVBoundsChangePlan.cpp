/*
 * Turns a scroll position into ranges of positions to load and release, using plain arithmetic on
 * rows of five.
 */
#include "GRVBoundsChangePlan.h"

#include <algorithm>

GRVBoundsChangePlan GRVBoundsChangePlan::make(int y, int documentHeight, int clipHeight, int count, int arranged)
{
    GRVBoundsChangePlan plan;
    plan.row = y / kRowHeight;
    plan.loadNextPage = y != 0 && y > documentHeight - clipHeight - 10;
    const int first = kColumns * plan.row;
    int end = 0;
    if (y == 0)
        end = count > 4 * kColumns ? 4 * kColumns : count;
    else if (y < documentHeight - clipHeight - 20)
        end = std::min(kColumns * (plan.row + 5), arranged);
    else
        end = std::min(count, arranged);
    // A range holds a start and a length, hence the subtraction. With y = 850, far from the end,
    // and 200 arranged, row is 5, first 25, end 50: load is {25, 25}.
    plan.load = y == 0 ? GRVVisibleRange{0, std::max(0, end)} : GRVVisibleRange{first, std::max(0, end - first)};
    // Rows 1 to 4 above the screen and 5 to 9 below it, each end included.
    for (const auto &[from, to] : {std::pair{plan.row - 4, plan.row - 1}, std::pair{plan.row + 5, plan.row + 9}}) {
        const int start = from * kColumns;
        const int last = std::min(to * kColumns, count - 1);
        if (start >= 0 && last >= start)
            plan.release.append({start, last - start + 1});
    }
    return plan;
}
