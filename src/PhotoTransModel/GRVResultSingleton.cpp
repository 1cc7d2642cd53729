/*
 * Keeps the outcomes of transferred items in two lists, with eight counters beside them, all under
 * m_mutex. The record methods and changeItemStatus touch the lists only; counters move through
 * changeCounter, changeChildCounter or the header's setters and adders, so a caller that records a
 * result must also adjust its counter. Readers get list copies, and the succeeded and skipped
 * views are filtered from such a copy after the lock is released.
 */
#include "GRVResultSingleton.h"

#include "GRVTransResultState.h"
#include "StringTable.h"

namespace {
const QString kPlaylistSuccess = QStringLiteral("MSG_PlaylistResult_Success");
}

GRVResultSingleton &GRVResultSingleton::singleton()
{
    static GRVResultSingleton log; // thread-safe first use
    return log;
}

void GRVResultSingleton::reInit()
{
    std::lock_guard l(m_mutex);
    m_media.clear();
    m_playlist.clear();
    m_mediaSuccessCount = m_mediaExsitCount = m_mediaFaildCount = m_mediaIgnoreCount = 0;
    m_playlistSuccessCount = m_playlistExsitCount = m_playlistFaildCount = m_playlistIgnoreCount = 0;
}

void GRVResultSingleton::recordMediaResult(const QString &itemName, int resultStatus, const QString &messageID)
{
    recordMediaReult(itemName, resultStatus, messageID, StringTable::localizedString(messageID));
}

void GRVResultSingleton::recordMediaReult(const QString &itemName, int resultStatus, const QString &messageID,
                                          const QString &reason)
{
    std::lock_guard l(m_mutex);
    for (GRVTransResultEntry &entry : m_media) {
        // Both name and message must match. An entry with the same name but another message is
        // left alone and a second one is appended, so names can repeat in m_media.
        if (entry.itemName() == itemName && entry.messageID() == kPlaylistSuccess) {
            // A playlist success stays a success whatever is recorded later for the same name.
            entry.setResultState(GRVTransResultStateSuccess);
            entry.setMessageID(kPlaylistSuccess);
            entry.setReason(StringTable::localizedString(kPlaylistSuccess));
            return;
        }
    }
    m_media.append(GRVTransResultEntry(itemName, resultStatus, messageID, reason));
}

// Unlike in the media list, a repeated name replaces its entry whole: recording "A" as failed and
// then as success leaves one entry, at its old position, with success.
void GRVResultSingleton::recordPlaylistReult(const QString &itemName, int resultStatus, const QString &messageID)
{
    const QString reason = StringTable::localizedString(messageID);
    std::lock_guard l(m_mutex);
    for (GRVTransResultEntry &entry : m_playlist) {
        if (entry.itemName() == itemName) {
            entry = GRVTransResultEntry(itemName, resultStatus, messageID, reason);
            return;
        }
    }
    m_playlist.append(GRVTransResultEntry(itemName, resultStatus, messageID, reason));
}

// Changes only the first media entry of that name; false means none was found and nothing changed.
bool GRVResultSingleton::changeItemStatus(const QString &itemName, int resultStatus, const QString &messageID)
{
    const QString reason = StringTable::localizedString(messageID);
    std::lock_guard l(m_mutex);
    for (GRVTransResultEntry &entry : m_media) {
        if (entry.itemName() == itemName) {
            entry.setResultState(resultStatus);
            entry.setReason(reason);
            entry.setMessageID(messageID);
            return true;
        }
    }
    return false;
}

// The pointer leads into guarded members, so callers hold m_mutex until they are done with it.
// States without a counter, such as the error state, give null.
int *GRVResultSingleton::counterFor(int state, bool playlist)
{
    switch (state) {
    case GRVTransResultStateSuccess: return playlist ? &m_playlistSuccessCount : &m_mediaSuccessCount;
    case GRVTransResultStateFailed: return playlist ? &m_playlistFaildCount : &m_mediaFaildCount;
    case GRVTransResultStateIgnore: return playlist ? &m_playlistIgnoreCount : &m_mediaIgnoreCount;
    case GRVTransResultStateExist: return playlist ? &m_playlistExsitCount : &m_mediaExsitCount;
    default: return nullptr;
    }
}

// Moves one count from the entry's state to resultStatus: failed to success takes 1 off a failed
// counter and adds 1 to a success counter. The entry must still hold its old state, since equal
// states return early.
void GRVResultSingleton::changeCounter(const GRVTransResultEntry &entry, int resultStatus, const QString &messageID)
{
    if (entry.resultState() == resultStatus)
        return;
    {
        std::lock_guard l(m_mutex);
        // The entry leaves its previous state: that state's counter goes down.
        if (int *counter = counterFor(entry.resultState(), entry.reason().contains(QLatin1String("Playlist"))))
            --*counter;
    }
    // Called after the block has released m_mutex: changeChildCounter locks it again, and one
    // thread must not lock a std::mutex twice.
    changeChildCounter(resultStatus, messageID);
}

void GRVResultSingleton::changeChildCounter(int resultStatus, const QString &messageID)
{
    std::lock_guard l(m_mutex);
    if (int *counter = counterFor(resultStatus, messageID.contains(QLatin1String("Playlist"))))
        ++*counter;
}

QList<GRVTransResultEntry> GRVResultSingleton::mediaResultInfoArray() const
{
    std::lock_guard l(m_mutex);
    return m_media;
}

QList<GRVTransResultEntry> GRVResultSingleton::playlistResultInfoArray() const
{
    std::lock_guard l(m_mutex);
    return m_playlist;
}

// Replaces the list only; the counters keep their values.
void GRVResultSingleton::setMediaResultInfoArray(const QList<GRVTransResultEntry> &list)
{
    std::lock_guard l(m_mutex);
    m_media = list;
}

void GRVResultSingleton::setPlaylistResultInfoArray(const QList<GRVTransResultEntry> &list)
{
    std::lock_guard l(m_mutex);
    m_playlist = list;
}

// An empty list gives nullopt, but a list without a match gives an empty list. With two successes
// and one failure, succeeded = true returns two entries and false returns one.
std::optional<QList<GRVTransResultEntry>> GRVResultSingleton::filtered(const QList<GRVTransResultEntry> &list,
                                                                        bool succeeded)
{
    if (list.isEmpty())
        return std::nullopt;
    QList<GRVTransResultEntry> out;
    for (const GRVTransResultEntry &entry : list) {
        if ((entry.resultState() == GRVTransResultStateSuccess) == succeeded)
            out.append(entry);
    }
    return out;
}

std::optional<QList<GRVTransResultEntry>> GRVResultSingleton::mediaTransSucceedArray() const
{
    // mediaResultInfoArray locks for itself, so m_mutex must not be held here.
    return filtered(mediaResultInfoArray(), true);
}

std::optional<QList<GRVTransResultEntry>> GRVResultSingleton::playlistTransSucceedArray() const
{
    return filtered(playlistResultInfoArray(), true);
}

std::optional<QList<GRVTransResultEntry>> GRVResultSingleton::mediaTransSkippedArray() const
{
    return filtered(mediaResultInfoArray(), false);
}

std::optional<QList<GRVTransResultEntry>> GRVResultSingleton::playlistTransSkippedArray() const
{
    return filtered(playlistResultInfoArray(), false);
}
