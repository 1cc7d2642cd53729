/*
 * Puts off asking the device for a thumbnail path or file size until a getter needs it, and opens
 * the record's properties to callers by name. Installing a lookup raises a bit in m_pending; the
 * getter that finds it calls resolve(), which stores the result and lowers the bit. Access by name
 * runs through the same getters and setters, so reading by name can also ask the device.
 */
#include "GRVPhotoEntity.h"

#include "GRVDeviceLookup.h"

#include <QHash>
#include <QPainter>
#include <functional>

GRVPhotoEntity::GRVPhotoEntity() = default;

QImage GRVPhotoEntity::placeholderImage()
{
    static const QImage image = [] {
        // A suffix that cannot be loaded gives a null image, so the next one is tried before
        // drawing.
        for (const char *suffix : {".svg", ".png"}) {
            QImage named(QStringLiteral(":/images/") + placeholderImageName() + QLatin1String(suffix));
            if (!named.isNull())
                return named;
        }
        // A grey square with a lighter frame: readable without fonts or a display.
        QImage drawn(140, 140, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(QColor(0xec, 0xef, 0xf2));
        QPainter painter(&drawn);
        painter.setPen(QPen(QColor(0xb7, 0xbe, 0xc6), 4));
        painter.drawRect(34, 42, 72, 56);
        return drawn;
    }();
    return image;
}
GRVPhotoEntity::~GRVPhotoEntity() = default;

QString GRVPhotoEntity::thumbPath() const
{
    if (m_pending.load(std::memory_order_acquire) & PendingThumb)
        resolve(PendingThumb);
    return m_thumbPath;
}

void GRVPhotoEntity::setThumbPath(const QString &value)
{
    m_thumbPath = value;
    // Lowers one bit and keeps the rest: 3 becomes 2, so a size lookup stays pending. The value is
    // written first, so a thread that sees the bit down also sees the value.
    m_pending.fetch_and(quint8(~PendingThumb), std::memory_order_release);
}

qint64 GRVPhotoEntity::photoSize() const
{
    if (m_pending.load(std::memory_order_acquire) & PendingSize)
        resolve(PendingSize);
    return m_photoSize;
}

void GRVPhotoEntity::setPhotoSize(qint64 value)
{
    m_photoSize = value;
    m_pending.fetch_and(quint8(~PendingSize), std::memory_order_release);
}

GRVPhotoEntity::Extra &GRVPhotoEntity::extra()
{
    // Writing even a default value allocates the part; reading never does.
    if (!m_extra)
        m_extra = std::make_unique<Extra>();
    return *m_extra;
}

void GRVPhotoEntity::setThumbPathLookup(std::shared_ptr<GRVDeviceLookup> lookup, bool stemJpg)
{
    // Both lookups share this pointer, so the later install call decides which object answers. It
    // is stored before the bit that sends readers to it.
    m_lookup = std::move(lookup);
    m_pending.fetch_or(quint8(PendingThumb | (stemJpg ? ThumbFromStem : 0)), std::memory_order_release);
}

void GRVPhotoEntity::setPhotoSizeLookup(std::shared_ptr<GRVDeviceLookup> lookup)
{
    m_lookup = std::move(lookup);
    m_pending.fetch_or(PendingSize, std::memory_order_release);
}

void GRVPhotoEntity::resolve(Pending which) const
{
    if (!m_lookup)
        return;
    std::lock_guard lock(m_lookup->mutex());
    if (!(m_pending.load(std::memory_order_acquire) & which))
        return;   // another thread got there first
    if (which == PendingThumb) {
        QString name = m_photoName;
        if (m_pending.load(std::memory_order_acquire) & ThumbFromStem) {
            // Only the last dot counts: "a.b.MOV" gives "a.b.JPG", and "a" gives "a.JPG".
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            name = (dot < 0 ? name : name.left(dot)) + QStringLiteral(".JPG");
        }
        m_thumbPath = m_lookup->firstEntryPath(QStringLiteral("PhotoData/Thumbnails/V2/") + m_photoPath + QLatin1Char('/') + name);
    } else if (const auto length = m_lookup->fileLength(m_photoPath + QLatin1Char('/') + m_photoName)) {
        m_photoSize = *length;
    }
    // Lowered even when no length came back: m_photoSize then keeps its earlier value and the
    // device is not asked again.
    m_pending.fetch_and(quint8(~which), std::memory_order_release);
}

namespace {
using Setter = std::function<void(GRVPhotoEntity &, const QVariant &)>;
using Getter = std::function<QVariant(const GRVPhotoEntity &)>;

template<typename T>
QVariant boxed(const T &value)
{
    return QVariant::fromValue(value);
}
// Null becomes an invalid QVariant while "" stays a valid one, so callers by name can still tell
// none from empty.
QVariant boxed(const QString &value) { return value.isNull() ? QVariant() : QVariant(value); }
QVariant boxed(const QByteArray &value) { return value.isNull() ? QVariant() : QVariant(value); }
QVariant boxed(const QDateTime &value) { return value.isValid() ? QVariant(value) : QVariant(); }
QVariant boxed(const QImage &value) { return value.isNull() ? QVariant() : QVariant::fromValue(value); }

struct Accessors
{
    Setter set;
    Getter get;
};

const QHash<QString, Accessors> &accessorTable()
{
    static const QHash<QString, Accessors> table = [] {
        QHash<QString, Accessors> t;
// The key is the getter's name. A value that does not convert writes the type's own default, not
// the property's: an invalid QVariant sets photoType to 0, not 1.
#define GRV_TABLE_ENTRY(type, getter, setter, def)                                                \
    t.insert(QStringLiteral(#getter),                                                             \
             Accessors{[](GRVPhotoEntity &e, const QVariant &v) { e.setter(v.value<type>()); },   \
                       [](const GRVPhotoEntity &e) { return boxed(e.getter()); }});
        GRV_PHOTO_ENTITY_PROPERTIES(GRV_TABLE_ENTRY)
        GRV_PHOTO_ENTITY_EXTRA_PROPERTIES(GRV_TABLE_ENTRY)
#undef GRV_TABLE_ENTRY
        t.insert(QStringLiteral("thumbPath"),
                 Accessors{[](GRVPhotoEntity &e, const QVariant &v) { e.setThumbPath(v.toString()); },
                           [](const GRVPhotoEntity &e) { return boxed(e.thumbPath()); }});
        t.insert(QStringLiteral("photoSize"),
                 Accessors{[](GRVPhotoEntity &e, const QVariant &v) { e.setPhotoSize(v.toLongLong()); },
                           [](const GRVPhotoEntity &e) { return boxed(e.photoSize()); }});
        return t;
    }();
    return table;
}
} // namespace

bool GRVPhotoEntity::hasAttribute(const QString &name) const
{
    return accessorTable().contains(name);
}

bool GRVPhotoEntity::setAttributeValue(const QString &name, const QVariant &value)
{
    const auto it = accessorTable().constFind(name);
    if (it == accessorTable().cend())
        return false;
    it->set(*this, value);
    // True means the name is known, not that the value converted.
    return true;
}

QVariant GRVPhotoEntity::attributeValue(const QString &name) const
{
    const auto it = accessorTable().constFind(name);
    // An unknown name and a null value both come back invalid; hasAttribute() tells them apart.
    return it == accessorTable().cend() ? QVariant() : it->get(*this);
}
