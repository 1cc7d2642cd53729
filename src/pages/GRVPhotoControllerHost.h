#pragma once
#include <GRVPhotoEntity.h>

#include <QString>

// What a photo grid or list asks of the page that shows it (the photo page, the convert page).
// The controllers never know which page they sit in; the page implements this.
class GRVPhotoControllerHost
{
public:
    virtual ~GRVPhotoControllerHost() = default;

    // The select-all box: 1 every record checked (also for none at all), -1 some, 0 none.
    virtual void changeSelectBtnCheckState(int state) = 0;
    // Context menu "Select all" (1) / "Deselect all" (0): the page decides what that covers.
    virtual void memuChangeSelectBtnCheckState(int state) = 0;
    virtual void deleted() = 0;
    virtual void relodData() = 0;    // photo page refresh
    virtual void reloadData() = 0;   // convert page refresh
    virtual void exportToMac() = 0;
    virtual void convertToMac() = 0;
    // Export of the given records into a host folder (the drag-out's target).
    virtual void toMac(const QString &folder, const GRVPhotoList &records) = 0;
    // Show the preview window on entity, paging through photos (no videos). The page owns the
    // window, so a grid that goes away never leaves one behind.
    virtual void showPhotoPreview(const GRVPhotoList &photos, const GRVPhotoEntityPtr &entity) = 0;
};
