#pragma once

#include "ThumbnailKey.h"

#include <QCache>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <memory>

// Finished thumbnails of one device, bounded in bytes. Lives on the GUI thread (pixmaps);
// keyed by ThumbnailLoader::cacheKey(). Records never hold their thumbnail: whatever draws a
// record asks the cache and paints the placeholder on a miss.
class ThumbnailCache
{
public:
    // User default holding the limit in MiB for each device's cache.
    static inline const QString kLimitKey = QStringLiteral("ThumbnailCacheMB");
    static constexpr int kDefaultLimitMB = 256;

    explicit ThumbnailCache(qint64 limitBytes);

    // The cache of a device, made on first use with the limit of the user defaults; kept until
    // "Device_DisConnected" names the device. GUI thread only.
    static std::shared_ptr<ThumbnailCache> forDevice(const QString &uniqueKey);
    static void dropDevice(const QString &uniqueKey);
    static qint64 limitFromDefaults();

    // Null on a miss.
    QPixmap object(const ThumbnailKey &key) const;
    bool contains(const ThumbnailKey &key) const { return m_cache.contains(key); }
    void insert(const ThumbnailKey &key, const QPixmap &pixmap);
    void remove(const ThumbnailKey &key) { m_cache.remove(key); }
    // Drops every thumbnail made of a picture at these device paths: pictures deleted from the
    // device or replaced on it, whose names the device gives to other pictures.
    void dropPicturesAt(const QSet<QString> &devicePaths);
    void clear() { m_cache.clear(); }

    static qint64 costOf(const QPixmap &pixmap);
    qint64 totalBytes() const { return m_cache.totalCost(); }
    qint64 limitBytes() const { return m_cache.maxCost(); }
    // Evicts the least recently used thumbnails down to the new limit.
    void setLimitBytes(qint64 limit) { m_cache.setMaxCost(qMax<qint64>(0, limit)); }
    // Highest totalBytes() seen since creation.
    qint64 peakBytes() const { return m_peak; }
    int count() const { return int(m_cache.count()); }

private:
    QCache<ThumbnailKey, QPixmap> m_cache;
    qint64 m_peak = 0;
};
