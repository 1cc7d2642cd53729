#pragma once
#include "GRVTransResultEntry.h"

#include <QList>
#include <QString>

#include <mutex>
#include <optional>

// The result log of the current transfer: one entry per item, in a media list and a playlist
// list, with four counters each. One object for the process (tests build their own). Guarded
// by one lock: the run's worker records while the interface reads; lists are handed out as copies.
class GRVResultSingleton
{
public:
    static GRVResultSingleton &singleton();
    GRVResultSingleton() = default;

    void reInit();

    // Records with the localized text of the message key as the reason.
    void recordMediaResult(const QString &itemName, int resultStatus, const QString &messageID);
    // An existing entry of that name that carries the playlist-success message stays a success;
    // otherwise a new entry is appended. Counters are the caller's.
    void recordMediaReult(const QString &itemName, int resultStatus, const QString &messageID, const QString &reason);
    void recordPlaylistReult(const QString &itemName, int resultStatus, const QString &messageID);
    bool changeItemStatus(const QString &itemName, int resultStatus, const QString &messageID);
    void changeCounter(const GRVTransResultEntry &entry, int resultStatus, const QString &messageID);
    void changeChildCounter(int resultStatus, const QString &messageID);

    QList<GRVTransResultEntry> mediaResultInfoArray() const;
    QList<GRVTransResultEntry> playlistResultInfoArray() const;
    void setMediaResultInfoArray(const QList<GRVTransResultEntry> &list);
    void setPlaylistResultInfoArray(const QList<GRVTransResultEntry> &list);

    // Entries of state 1 / of any other state; nothing when the list is empty.
    std::optional<QList<GRVTransResultEntry>> mediaTransSucceedArray() const;
    std::optional<QList<GRVTransResultEntry>> playlistTransSucceedArray() const;
    std::optional<QList<GRVTransResultEntry>> mediaTransSkippedArray() const;
    std::optional<QList<GRVTransResultEntry>> playlistTransSkippedArray() const;

#define GRV_RESULT_COUNTER(getter, setter, adder)                     \
    int getter() const { std::lock_guard l(m_mutex); return m_##getter; } \
    void setter(int v) { std::lock_guard l(m_mutex); m_##getter = v; }    \
    void adder(int d = 1) { std::lock_guard l(m_mutex); m_##getter += d; }
    GRV_RESULT_COUNTER(mediaSuccessCount, setMediaSuccessCount, addMediaSuccessCount)
    GRV_RESULT_COUNTER(mediaExsitCount, setMediaExsitCount, addMediaExsitCount)
    GRV_RESULT_COUNTER(mediaFaildCount, setMediaFaildCount, addMediaFaildCount)
    GRV_RESULT_COUNTER(mediaIgnoreCount, setMediaIgnoreCount, addMediaIgnoreCount)
    GRV_RESULT_COUNTER(playlistSuccessCount, setPlaylistSuccessCount, addPlaylistSuccessCount)
    GRV_RESULT_COUNTER(playlistExsitCount, setPlaylistExsitCount, addPlaylistExsitCount)
    GRV_RESULT_COUNTER(playlistFaildCount, setPlaylistFaildCount, addPlaylistFaildCount)
    GRV_RESULT_COUNTER(playlistIgnoreCount, setPlaylistIgnoreCount, addPlaylistIgnoreCount)
#undef GRV_RESULT_COUNTER

private:
    int *counterFor(int state, bool playlist);
    static std::optional<QList<GRVTransResultEntry>> filtered(const QList<GRVTransResultEntry> &list, bool succeeded);

    mutable std::mutex m_mutex;
    QList<GRVTransResultEntry> m_media;
    QList<GRVTransResultEntry> m_playlist;
    int m_mediaSuccessCount = 0;
    int m_mediaExsitCount = 0;
    int m_mediaFaildCount = 0;
    int m_mediaIgnoreCount = 0;
    int m_playlistSuccessCount = 0;
    int m_playlistExsitCount = 0;
    int m_playlistFaildCount = 0;
    int m_playlistIgnoreCount = 0;
};
