#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

// The check box of each list row: a 14 x 14 box centred in the cell (or at its right edge),
// drawn from six pictures by the row's check state (Qt::CheckStateRole) and whether the row
// is selected.
class GRVCheckBoxCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int boxSize = 14;
    enum class ImageRole { On, OnHighlight, Off, OffHighlight, Mixed, MixedHighlight, None };
    static ImageRole imageFor(int state, bool rowSelected);
    // Default picture name of a role.
    static QString defaultImageName(ImageRole role);
    // The box's square inside a cell rectangle.
    static QRect boxRect(const QRect &cell, bool outlineCheck);

    // Loads the six default pictures.
    explicit GRVCheckBoxCell(QObject *parent = nullptr);

    void setOnImage(const QPixmap &image) { m_images[int(ImageRole::On)] = image; }
    QPixmap onImage() const { return m_images[int(ImageRole::On)]; }
    void setOnhigHlightImage(const QPixmap &image) { m_images[int(ImageRole::OnHighlight)] = image; }
    QPixmap onhigHlightImage() const { return m_images[int(ImageRole::OnHighlight)]; }
    void setOffIMage(const QPixmap &image) { m_images[int(ImageRole::Off)] = image; }
    QPixmap offIMage() const { return m_images[int(ImageRole::Off)]; }
    void setOffhigHlightImage(const QPixmap &image) { m_images[int(ImageRole::OffHighlight)] = image; }
    QPixmap offhigHlightImage() const { return m_images[int(ImageRole::OffHighlight)]; }
    void setMixedImage(const QPixmap &image) { m_images[int(ImageRole::Mixed)] = image; }
    QPixmap mixedImage() const { return m_images[int(ImageRole::Mixed)]; }
    void setMixedHighlightImage(const QPixmap &image) { m_images[int(ImageRole::MixedHighlight)] = image; }
    QPixmap mixedHighlightImage() const { return m_images[int(ImageRole::MixedHighlight)]; }
    void setOutlineCheck(bool outline) { m_outlineCheck = outline; }
    bool outlineCheck() const { return m_outlineCheck; }

    QPixmap image(ImageRole role) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A left click released on the box of a user-checkable row moves its check state the way
    // the check button does (mixed and off to on, on to off).
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QPixmap m_images[6];
    bool m_outlineCheck = false;
};
