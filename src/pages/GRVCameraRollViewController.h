#pragma once
#include "GRVBaseViewController.h"

#include <OffGuiThread.h>
#include <RowRange.h>

#include <QStringList>

#include <memory>

class GRVCustomHeaderTableView;
class GRVNoDataView;
class GRVPhotoJunkScanResults;
class PhotoTableModel;
class QLabel;
class QMenu;
class QSortFilterProxyModel;
class ThumbnailLoader;

// The mode of a photo list, fixed when it is made (see GRVCameraRollViewController).
struct GRVPhotoListMode
{
    bool isImportTableView = false;
    // The import page's list of checked host paths; shared, edited on the GUI thread only.
    std::shared_ptr<QStringList> importChangeAry;
    bool isPhotoJunks = false;
    // Not owned; may be null (then no sizes are kept or posted).
    GRVPhotoJunkScanResults *junkResults = nullptr;

    static GRVPhotoListMode import(std::shared_ptr<QStringList> importChangeAry)
    {
        return {true, std::move(importChangeAry), false, nullptr};
    }
    static GRVPhotoListMode photoJunk(GRVPhotoJunkScanResults *results) { return {false, nullptr, true, results}; }
};

// The list (table) form of a set of photo records: check box, 62 x 62 thumbnail, name, time,
// size. One class, three modes fixed at creation:
//
// - ordinary (view codes 8, 29, 6 from the device model; 63, 14, 71 with the given records):
//   a row's check and its selection are one thing; every selection change posts
//   "Insert_Objects" ("TableViewPage", the strip takes the selection) and "Statistics_Count";
// - import (view code 19, ListMode::import): rows are the host files chosen on the import
//   page; rows cannot be selected, the check boxes alone decide and keep the page's shared
//   path list (importChangeAry) in step; posts "Statistics_Count" with the checked count;
// - photo-junk (view code 0, ListMode::photoJunk): rows cannot be selected; every check change
//   recomputes the trash scanner's checked size from scratch and posts "Statistics_Size".
//
// Return on the current row previews its photo (ordinary mode).
// Header clicks on "Name", "Time" and "Size" sort the view (a proxy), never the list given:
// the grid of the same category shares it. selectedItems() is the checked records in the
// order shown. A list that is empty when made shows "Show_NoPhotos_Txt" and stays unwired
// for its lifetime (isFree).
class GRVCameraRollViewController : public GRVBaseViewController
{
    Q_OBJECT

public:
    static constexpr GRVViewCode kImportView = GRVViewCode::ImportFiles;
    static constexpr GRVViewCode kPhotoJunkView = GRVViewCode::PhotoJunkTrash;

    using ListMode = GRVPhotoListMode;

    // The category of the device's model by view code (6, 8, 29).
    GRVCameraRollViewController(const std::shared_ptr<GRVInformation> &information, GRVViewCode currentView,
                                GRVPhotoControllerHost *delegate, QWidget *parent = nullptr);
    // The given records (63, 14, 71; 19 and 0 with their mode).
    GRVCameraRollViewController(GRVPhotoSource source, GRVPhotoListPtr items, GRVViewCode currentView,
                                GRVPhotoControllerHost *delegate, ListMode mode = {}, QWidget *parent = nullptr);
    ~GRVCameraRollViewController() override;

    // Import list (view code 19) over host files.
    static GRVCameraRollViewController *importList(GRVPhotoListPtr items, std::shared_ptr<QStringList> importChangeAry,
                                                   GRVPhotoControllerHost *delegate, QWidget *parent = nullptr);
    // Photo-junk list (view code 0) of a device's trashed photos.
    static GRVCameraRollViewController *photoJunkList(GRVPhotoSource source, GRVPhotoListPtr items,
                                                      GRVPhotoJunkScanResults *results, QWidget *parent = nullptr);

    bool isFree() const { return m_isFree; }
    bool isImportTableView() const { return m_mode.isImportTableView; }
    bool isPhotoJunks() const { return m_mode.isPhotoJunks; }
    std::shared_ptr<QStringList> importChangeAry() const { return m_mode.importChangeAry; }

    GRVCustomHeaderTableView *itemTableView() const { return m_table; }
    PhotoTableModel *model() const { return m_model; }
    QSortFilterProxyModel *sortModel() const { return m_proxy; }
    ThumbnailLoader *loader() const { return m_loader; }
    GRVNoDataView *noDataView() const { return m_noData; }
    // The count of the category's photos and videos above the list (ordinary mode); null in the
    // other modes and for an empty list.
    QLabel *titleLabel() const { return m_title; }
    QMenu *contextMenu() const { return m_menu; }

    // New rows (the import page after a walk): header from the checks, or 0 when empty.
    void reloadTableView(GRVPhotoListPtr items);
    // Header from the checks: 1 all, -1 some, 0 none; nothing for an empty list.
    void setTableViewHeaderImport();

    // GRVBaseViewController
    GRVPhotoList selectedItems() const override;
    // Selects exactly the checked rows.
    void setTableViewHeaderState() override;
    // The strip unchecked a record: deselect its row, header from the selection.
    void changeTableViewCheckState(const GRVPhotoEntityPtr &record) override;

    // A press on a row's check box (row as shown).
    void checkBoxClicked(int row);
    // A header click: sorts by "Name", "Time" or "Size", reversing on each further click.
    void didClickTableColumn(int column);
    // Return on a row (as shown): the preview of its photo among the list's photos, in the
    // order shown (videos have none).
    void previewRow(int row);

    // Context menu.
    void menuRefresh();
    void menuExport();
    void deleteMenu();
    void menuselectAll();
    void menuDeselectAll();
    void selectAll();
    void deselectAll();

    // The table's listener calls.
    Q_INVOKABLE void setAllselectState(int state);
    Q_INVOKABLE void loadingThumbnilImage(RowRange oldRows, RowRange newRows);

private:
    void setUp(GRVPhotoListPtr items);
    void setUpMenu();
    void changeChekState();
    int headerFromSelection() const;
    static int headerFor(int count, int rows);
    int checkedCount() const;
    void postJunkSize();
    void applyJunkSize(qint64 trash);
    void postCount(int count);
    int shownRow(int modelRow) const;
    int modelRow(int shownRow) const;

    ListMode m_mode;
    GRVCustomHeaderTableView *m_table = nullptr;
    PhotoTableModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    ThumbnailLoader *m_loader = nullptr;
    GRVNoDataView *m_noData = nullptr;
    QLabel *m_title = nullptr;
    QMenu *m_menu = nullptr;
    bool m_isFree = false;
    bool m_syncing = false;
    WorkGeneration m_junkSizeWork;   // the photo-junk figure being summed
};
