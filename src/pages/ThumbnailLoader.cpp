#include "ThumbnailLoader.h"

#include "ThumbnailCache.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QThreadPool>

#include <atomic>
#include <mutex>

struct ThumbnailLoader::Job
{
    enum State { Queued, Running, Cancelled };
    std::atomic<int> state{Queued};
    ThumbnailKey key;
    GRVPhotoEntityPtr record;
    quint64 generation = 0;
    bool wanted = true;   // GUI thread only
};

// The workers' way back: cleared when the loader goes, under the same lock they post under.
struct ThumbnailLoader::Link
{
    std::mutex mutex;
    ThumbnailLoader *owner = nullptr;
};

namespace {

// The threads every loader's queue runs on: enough for every controller on screen at once at
// its full width, made on demand and kept for the program's life (idle threads cost nothing but
// their stacks' addresses). The application waits for the loads still running when it ends, as
// for its global pool.
QThreadPool &sharedThreads()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("thumbnails"));
        p->setMaxThreadCount(2 * ThumbnailLoader::kGridWidth + ThumbnailLoader::kListWidth + ThumbnailLoader::kStripWidth);
        p->setExpiryTimeout(-1);
        qAddPostRoutine([] { sharedThreads().waitForDone(); });
        return p;
    }();
    return *pool;
}

}   // namespace

ThumbnailLoader::ThumbnailLoader(ThumbnailContext context, std::shared_ptr<ThumbnailCache> cache, int width, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_cache(std::move(cache))
    , m_queue(width, sharedThreads(), QStringLiteral("thumbnails"))
    , m_link(std::make_shared<Link>())
{
    m_link->owner = this;
}

ThumbnailLoader::~ThumbnailLoader()
{
    {
        std::lock_guard lock(m_link->mutex);
        m_link->owner = nullptr;
    }
    // Running loads finish on the shared threads and find nobody to deliver to.
    m_queue.cancelAllOperations();
}

QString ThumbnailLoader::devicePathOf(const GRVPhotoEntity &record)
{
    const QString path = record.allPath();
    return path.isEmpty() ? record.photoPath() + QLatin1Char('/') + record.photoName() : path;
}

ThumbnailKey ThumbnailLoader::cacheKey(const GRVPhotoEntity &record, bool hostFile)
{
    if (hostFile)
        return {devicePathOf(record), true, 0, {}, 0};
    return {devicePathOf(record), false, record.photoZpk(), record.photoUUIDString(), record.photoDateData()};
}

void ThumbnailLoader::load(const GRVPhotoEntityPtr &record)
{
    if (!record)
        return;
    const ThumbnailKey key = keyOf(*record);
    if (m_cache->contains(key))
        return;
    if (const auto it = m_jobs.constFind(key); it != m_jobs.cend() && (*it)->generation == m_generation) {
        (*it)->wanted = true;
        return;
    }
    auto job = std::make_shared<Job>();
    job->key = key;
    job->record = record;
    job->generation = m_generation;
    m_jobs.insert(key, job);
    m_queue.addOperation([job, link = m_link, context = m_context, limits = m_limits] {
        int expected = Job::Queued;
        if (!job->state.compare_exchange_strong(expected, Job::Running))
            return;
        Result result;
        result.image = ThumbnailMaker::makeThumbnail(*job->record, context, limits);
        result.inCloud = ThumbnailMaker::existsInCloud(*job->record, context);
        std::lock_guard lock(link->mutex);
        if (ThumbnailLoader *owner = link->owner)
            QMetaObject::invokeMethod(owner, [owner, job, result] { owner->finish(job, result); }, Qt::QueuedConnection);
    });
}

void ThumbnailLoader::cancelWaiting()
{
    m_queue.cancelAllOperations();
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        int expected = Job::Queued;
        if ((*it)->state.compare_exchange_strong(expected, Job::Cancelled)) {
            it = m_jobs.erase(it);
        } else {
            (*it)->wanted = false;
            ++it;
        }
    }
    if (m_jobs.isEmpty())
        Q_EMIT idle();
}

void ThumbnailLoader::reset()
{
    ++m_generation;
    cancelWaiting();
    m_inCloud.clear();
}

void ThumbnailLoader::finish(const std::shared_ptr<Job> &job, const Result &result)
{
    const auto it = m_jobs.constFind(job->key);
    if (it != m_jobs.cend() && *it == job)
        m_jobs.erase(it);
    const bool current = job->generation == m_generation && job->wanted;
    if (current) {
        if (result.inCloud) {
            m_inCloud.insert(job->key);
            Q_EMIT inCloudFound(job->key);
        }
        if (!result.image.isNull()) {
            m_cache->insert(job->key, QPixmap::fromImage(result.image));
            Q_EMIT thumbnailReady(job->key);
        } else {
            Q_EMIT thumbnailFailed(job->key);
        }
    }
    if (m_jobs.isEmpty())
        Q_EMIT idle();
}
