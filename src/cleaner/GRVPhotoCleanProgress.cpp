#include "GRVPhotoCleanImpl.h"

#include "GRVAbstractScanClean.h"
#include "GRVScanType.h"

// Progress by kind as the clean posts it, and the result as it stands.

void GRVPhotoClean::Impl::countKinds(bool cleanEdited)
{
    for (const GRVCleanItemResult &i : result->items)
        ++itemsOfKind[size_t(kindOf(i))];
    shownKind = cleanEdited ? 0 : 1;
}

void GRVPhotoClean::Impl::postProgress(int kind, qint64 freed, int count, bool always)
{
    const qsizetype stages = qsizetype(kStages) * itemsOfKind[size_t(kind)];
    const double rate = stages > 0 ? double(std::min(stagesDone[size_t(kind)], stages)) / double(stages) : 1.0;
    // A large clean moves its ring in thousandths: no flood of notifications for the page.
    const int permille = int(rate * 1000);
    if (kind != shownKind || (!always && permille == postedPermille[size_t(kind)]))
        return;
    postedPermille[size_t(kind)] = permille;
    GRVAbstractScanClean::postProgressClean(center, kind == 1 ? GRVScanTypePhotoTrash : GRVScanTypeEditerPhoto, count, freed,
                                            rate, currentStep);
}

void GRVPhotoClean::Impl::advance(const Work &w)
{
    const int kind = kindOf(result->items[w.index]);
    ++stagesDone[size_t(kind)];
    postProgress(kind, 0, 0, false);
}

void GRVPhotoClean::Impl::throughStage(int stage)
{
    for (int kind = 0; kind < 2; ++kind) {
        stagesDone[size_t(kind)] = std::max(stagesDone[size_t(kind)], qsizetype(stage) * itemsOfKind[size_t(kind)]);
        postProgress(kind, 0, 0, false);
    }
}

qint64 GRVPhotoClean::Impl::freedSoFar() const
{
    qint64 freed = 0;
    // Also what went from an item whose other files the device kept.
    for (const GRVCleanItemResult &i : result->items)
        freed += i.bytesFreed;
    return freed;
}

GRVCleanResultPtr GRVPhotoClean::Impl::snapshot() const
{
    auto copy = std::make_shared<GRVCleanResult>(*result);
    copy->bytesFreed = freedSoFar();
    return copy;
}
