/*
 * Stores one text per device key under a lock and hands it out once.
 */
#include "GRVRunNotices.h"

GRVRunNotices &GRVRunNotices::singleton()
{
    static GRVRunNotices notices;
    return notices;
}

void GRVRunNotices::leave(const QString &iPodKey, const QString &text)
{
    // An empty text leaves an earlier notice in place.
    if (iPodKey.isEmpty() || text.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    m_notices.insert(iPodKey, text);
}

std::optional<QString> GRVRunNotices::take(const QString &iPodKey)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_notices.find(iPodKey);
    if (it == m_notices.end())
        return std::nullopt;
    // Copied before erase, which invalidates the iterator.
    const QString text = it.value();
    m_notices.erase(it);
    return text;
}
