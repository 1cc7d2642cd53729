/*
 * Keeps notices by device key in one process-wide store behind a mutex: leave appends to a key's
 * list, and take removes the list as it returns it, so a second take gets an empty one.
 */
#include "GRVRunNotices.h"

GRVRunNotices &GRVRunNotices::singleton()
{
    static GRVRunNotices notices;
    return notices;
}

void GRVRunNotices::leave(const QString &iPodKey, GRVRunNotice notice)
{
    if (iPodKey.isEmpty() || (notice.text.isEmpty() && !notice.settle))
        return;
    std::lock_guard lock(m_mutex);
    m_notices[iPodKey].append(std::move(notice));
}

QList<GRVRunNotice> GRVRunNotices::take(const QString &iPodKey)
{
    std::lock_guard lock(m_mutex);
    return m_notices.take(iPodKey);
}

bool GRVRunNotices::has(const QString &iPodKey)
{
    std::lock_guard lock(m_mutex);
    return m_notices.contains(iPodKey);
}
