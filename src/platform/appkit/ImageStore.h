#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The one place the interface finds its pictures by name. A name resolves, in this order, to an
// image inserted in code, then "<root>/<name>.svg", "<root>/<name>.png" or "<root>/<name>" (names
// may carry their own extension) in each search root; the default root is the compiled-in
// resource folder ":/images". Found images are cached. A name with no picture gives a small
// drawn placeholder (so a missing file shows up in review) or, with Missing::Nothing, a null
// pixmap, which the controls draw as nothing. The empty name never resolves.
//
// State images are named from one base name by fixed suffixes; the static helpers below build
// those names so every control spells them the same way.
//
// Pixmaps live on the GUI thread: use the store from the GUI thread only.
class ImageStore
{
public:
    enum class Missing { Placeholder, Nothing };
    enum class Slice { Left, Middle, Right };

    static ImageStore &shared();

    ImageStore();

    QPixmap named(const QString &name) const;
    // True when a real picture (file or inserted image) exists for the name.
    bool contains(const QString &name) const;

    void setSearchRoots(const QStringList &roots);
    QStringList searchRoots() const { return m_roots; }
    void setMissingPolicy(Missing policy);
    Missing missingPolicy() const { return m_missing; }
    // Registers an in-memory picture under a name; it wins over files of the same name.
    void insert(const QString &name, const QPixmap &pixmap);
    // Forgets inserted pictures and the cache.
    void clear();

    // "N-hover", "N-click".
    static QString hoverName(const QString &base);
    static QString clickName(const QString &base);
    // "N1".."N4" (any digit is accepted; the meaning of each digit is the control's).
    static QString numberedName(const QString &base, int digit);
    // "N_left", "N_min", "N_right" followed by the state digit (1 normal, 2 hover, 3 pressed,
    // 4 disabled); digit 0 gives the slice name without a digit.
    static QString sliceName(const QString &base, Slice slice, int digit);

    // Size in device-independent pixels, the size a picture is drawn at "naturally".
    static QSize naturalSize(const QPixmap &pixmap);

    // Draws the placeholder used for a missing picture.
    static QPixmap placeholder(const QString &name);

private:
    QPixmap load(const QString &name) const;

    QStringList m_roots;
    Missing m_missing = Missing::Placeholder;
    QHash<QString, QPixmap> m_inserted;
    mutable QHash<QString, QPixmap> m_cache;
};
