#pragma once
#include "ThumbnailKey.h"
#include "ThumbnailMaker.h"

#include <GRVPhotoEntity.h>
#include <OperationQueue.h>

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

#include <memory>

class ThumbnailCache;

// Makes the thumbnails of one controller (grid, list, strip), at most width loads at once, in an
// operation queue of its own, so one controller's cancel never touches another's loads. The
// queues share one pool of threads that outlives the controllers: opening a page does not wait
// for a dozen threads to be made (each new thread also takes the processor from the window that
// asked). The finished QImage comes back by queued call, becomes a QPixmap in the device's
// ThumbnailCache, and thumbnailReady() names its key; the controller repaints that one row.
//
// - A key already cached or already being made is not loaded twice.
// - cancelWaiting() (the visible range moved) removes the loads not yet started; loads under
//   way finish, but their result is dropped unless the key was asked for again.
// - reset() (refresh, device gone) starts a new generation: every earlier result is dropped.
// - Destroying the loader never waits for a device read: running loads finish on their own
//   threads and find nobody to deliver to.
class ThumbnailLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kGridWidth = 15;
    static constexpr int kListWidth = 6;
    static constexpr int kStripWidth = 3;

    ThumbnailLoader(ThumbnailContext context, std::shared_ptr<ThumbnailCache> cache, int width,
                    QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    // The cache key of a record: for a device photo its full path with the record's key, UUID
    // and date (what tells a picture from an earlier one of that name); for a host file its
    // path.
    static ThumbnailKey cacheKey(const GRVPhotoEntity &record, bool hostFile = false);
    // The device path of a record's key (ThumbnailCache::dropPicturesAt).
    static QString devicePathOf(const GRVPhotoEntity &record);
    ThumbnailKey keyOf(const GRVPhotoEntity &record) const { return cacheKey(record, m_context.isImportloadImg); }

    // Asks for the record's thumbnail (and its "icloud" test). No-op when cached or under way.
    void load(const GRVPhotoEntityPtr &record);
    void cancelWaiting();
    void reset();

    ThumbnailCache &cache() const { return *m_cache; }
    std::shared_ptr<ThumbnailCache> sharedCache() const { return m_cache; }
    const ThumbnailContext &context() const { return m_context; }
    void setLimits(const ThumbnailLimits &limits) { m_limits = limits; }
    // Loads asked for and not yet delivered, dropped or cancelled.
    int pendingCount() const { return int(m_jobs.size()); }
    bool isInCloud(const ThumbnailKey &key) const { return m_inCloud.contains(key); }

Q_SIGNALS:
    void thumbnailReady(const ThumbnailKey &key);
    // The picture could not be made; asked for again it is tried again.
    void thumbnailFailed(const ThumbnailKey &key);
    void inCloudFound(const ThumbnailKey &key);
    // pendingCount() dropped to 0.
    void idle();

private:
    struct Job;
    struct Link;
    struct Result
    {
        QImage image;
        bool inCloud = false;
    };
    void finish(const std::shared_ptr<Job> &job, const Result &result);

    ThumbnailContext m_context;
    ThumbnailLimits m_limits;
    std::shared_ptr<ThumbnailCache> m_cache;
    OperationQueue m_queue;
    std::shared_ptr<Link> m_link;
    QHash<ThumbnailKey, std::shared_ptr<Job>> m_jobs;
    QSet<ThumbnailKey> m_inCloud;
    quint64 m_generation = 0;
};
