#pragma once
#include "GRVPhotoControllerHost.h"

#include <GRVViewCode.h>

#include <QRect>

// What the albums page asks of the page that hosts it: the photo page (its albums are view
// code 32) or the convert page (70). The two hosts have different buttons for the same roles;
// each maps the roles onto its own.
class AlbumsHost : public GRVPhotoControllerHost
{
public:
    enum class Control {
        Back,          // back button
        BackLine,      // the line shown with the back button
        Refresh,       // refresh button
        SelectAll,     // select-all box
        ListButtons,   // the list and grid buttons
        Separator,     // separator line under the top bar
    };

    virtual void setControlHidden(Control control, bool hidden) = 0;
    virtual QRect controlFrame(Control control) const = 0;
    virtual void setControlFrame(Control control, const QRect &frame) = 0;
    // The photo page's two corner views: bottom line on or off. Nothing on the convert page.
    virtual void setHornBottomLines(bool on) { Q_UNUSED(on); }
    // The area an opened album's grid or list fills.
    virtual QRect topViewFrame() const = 0;
    // The list form is chosen.
    virtual bool isListView() const = 0;
    virtual void setCurentView(GRVViewCode view) = 0;
    // True hides the quick-list strip and its bottom-bar controls; false lets them show as the
    // device's setting says.
    virtual void setQuickList(bool hidden) = 0;
    virtual void removeSplitCollectionView() = 0;
    virtual void showQuickListView() = 0;
};
