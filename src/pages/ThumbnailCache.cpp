/*
 * Holds thumbnails in a QCache whose cost is counted in bytes, so the least recently used ones go
 * first when the limit is reached. A registry shares one cache per device key among all who ask,
 * and lets go of it when the device's disconnect is announced.
 */
#include "ThumbnailCache.h"

#include "PagesLog.h"

#include <DeviceNotifications.h>
#include <NotificationCenter.h>
#include <UserDefaults.h>

#include <QHash>

ThumbnailCache::ThumbnailCache(qint64 limitBytes)
{
    m_cache.setMaxCost(qMax<qint64>(0, limitBytes));
}

qint64 ThumbnailCache::limitFromDefaults()
{
    bool ok = false;
    const int mb = UserDefaults::standardUserDefaults().objectForKey(kLimitKey).toInt(&ok);
    // A missing, non-numeric or non-positive setting falls back to the default. Widening comes
    // before multiplying, since 2048 MiB is already too much for a 32-bit int.
    return qint64(ok && mb > 0 ? mb : kDefaultLimitMB) * 1024 * 1024;
}

namespace {

QHash<QString, std::shared_ptr<ThumbnailCache>> &registry()
{
    static QHash<QString, std::shared_ptr<ThumbnailCache>> caches;
    // Subscribes once, on the first use of the registry; before that there is no cache to drop.
    static const bool observing = [] {
        NotificationCenter::defaultCenter().addObserver(DeviceNotification::DeviceDisConnected, [](const Notification &n) {
            ThumbnailCache::dropDevice(n.object.toString());
        });
        return true;
    }();
    Q_UNUSED(observing);
    return caches;
}

} // namespace

std::shared_ptr<ThumbnailCache> ThumbnailCache::forDevice(const QString &uniqueKey)
{
    auto &caches = registry();
    // The lookup itself inserts an empty entry, which is filled below. A changed limit setting
    // therefore affects only caches made later.
    auto &cache = caches[uniqueKey];
    if (!cache)
        cache = std::make_shared<ThumbnailCache>(limitFromDefaults());
    return cache;
}

void ThumbnailCache::dropDevice(const QString &uniqueKey)
{
    // Controllers still holding the cache keep it until they go.
    registry().remove(uniqueKey);
}

QPixmap ThumbnailCache::object(const ThumbnailKey &key) const
{
    const QPixmap *p = m_cache.object(key);
    // The copy shares its pixels, so it is cheap, and it stays valid if the entry is evicted.
    return p ? *p : QPixmap();
}

qint64 ThumbnailCache::costOf(const QPixmap &pixmap)
{
    // Depth is in bits: 100 x 100 at 32 bits costs 40000 bytes.
    return qint64(pixmap.width()) * pixmap.height() * qMax(1, pixmap.depth()) / 8;
}

void ThumbnailCache::insert(const ThumbnailKey &key, const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    // QCache owns the new pixmap and deletes it at once if it alone costs more than the limit.
    m_cache.insert(key, new QPixmap(pixmap), costOf(pixmap));
    m_peak = qMax(m_peak, qint64(m_cache.totalCost()));
}

void ThumbnailCache::dropPicturesAt(const QSet<QString> &devicePaths)
{
    if (devicePaths.isEmpty())
        return;
    // keys() returns a separate list, so removing entries inside the loop does not disturb it.
    for (const ThumbnailKey &key : m_cache.keys()) {
        if (!key.hostFile && devicePaths.contains(key.path))
            m_cache.remove(key);
    }
}
