/*
 * Keeps one process-wide dialog maker behind a mutex, for make to call on demand.
 */
#include "GRVOperationDialog.h"

#include <mutex>

namespace {
std::mutex &makerMutex()
{
    static std::mutex mutex;
    return mutex;
}
GRVOperationDialog::Maker &maker()
{
    static GRVOperationDialog::Maker m;
    return m;
}
} // namespace

void GRVOperationDialog::setMaker(Maker m)
{
    std::lock_guard lock(makerMutex());
    maker() = std::move(m);
}

std::unique_ptr<GRVOperationDialog> GRVOperationDialog::make(QObject *page, QObject *delegate)
{
    Maker m;
    {
        // Only the copy is locked; the maker runs unlocked and may itself call setMaker.
        std::lock_guard lock(makerMutex());
        m = maker();
    }
    return m ? m(page, delegate) : nullptr;
}
