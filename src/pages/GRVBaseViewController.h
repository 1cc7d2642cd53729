#pragma once
#include "ThumbnailMaker.h"

#include <GRVInformation.h>
#include <GRVPhotoEntity.h>
#include <GRVPhotoSource.h>
#include <GRVViewCode.h>

#include <QByteArray>
#include <QWidget>

#include <optional>

class GRVPhotoControllerHost;

// The common base of the controllers that show a device's photos inside a page (grid, list,
// album tiles, albums page): the device, the records on show in display order, the view code,
// the page that hosts it. Pages and the quick-list strip reach any of them through this class
// without knowing whether it is a list or a grid.
class GRVBaseViewController : public QWidget
{
    Q_OBJECT

public:
    GRVBaseViewController(GRVPhotoSource source, GRVViewCode currentView, GRVPhotoControllerHost *delegate,
                          QWidget *parent = nullptr);
    ~GRVBaseViewController() override;

    const GRVPhotoSource &source() const { return m_source; }
    QString uniqueKey() const { return m_source.uniqueKey; }
    GRVPhotoControllerHost *delegate() const { return m_delegate; }
    void setDelegate(GRVPhotoControllerHost *delegate) { m_delegate = delegate; }

    GRVPhotoListPtr itemArray() const { return m_itemArray; }
    virtual void setItemArray(GRVPhotoListPtr items);
    GRVViewCode currentView() const { return m_currentView; }
    void setCurrentView(GRVViewCode view) { m_currentView = view; }
    GRVPhotoEntityPtr curPhotoEntity() const { return m_curPhotoEntity; }
    void setCurPhotoEntity(GRVPhotoEntityPtr entity) { m_curPhotoEntity = std::move(entity); }
    bool isImportloadImg() const { return m_isImportloadImg; }
    void setIsImportloadImg(bool host) { m_isImportloadImg = host; }

    // The chosen records (checkState set), in display order.
    virtual GRVPhotoList selectedItems() const;
    // Brings what is shown in line with the records' checks and reports the select-all state.
    virtual void setTableViewHeaderState() {}
    // A record's check was changed outside this controller (the strip's close button).
    virtual void changeTableViewCheckState(const GRVPhotoEntityPtr &record) { Q_UNUSED(record); }

    // Where this controller's thumbnails come from.
    ThumbnailContext thumbnailContext() const;
    // JPEG of the record's 140 x 140 thumbnail, or none. Reads the device: worker threads only.
    std::optional<QByteArray> createImageToTableView(const GRVPhotoEntity &record) const;

private:
    GRVPhotoSource m_source;
    GRVViewCode m_currentView = GRVViewCode::PhotoJunkTrash;
    GRVPhotoControllerHost *m_delegate = nullptr;
    GRVPhotoListPtr m_itemArray;
    GRVPhotoEntityPtr m_curPhotoEntity;
    bool m_isImportloadImg = false;
};
