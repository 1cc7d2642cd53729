#pragma once
#include "GRVPanelCode.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

// What a photo-sync run uses of the in-window dialog on its page: the confirmation panel with
// its texts and the panel codes. The interface layer
// makes it for a page (the host) and a delegate whose removePhoto and cancelBtnOperation slots
// get the user's answer. Calls come on the GUI thread; the dialog may be destroyed on any.
class GRVOperationDialog
{
public:
    using Maker = std::function<std::unique_ptr<GRVOperationDialog>(QObject *page, QObject *delegate)>;

    virtual ~GRVOperationDialog() = default;

    // loadViewController on the page with this panel code.
    virtual void loadViewType(GRVPanelCode code) = 0;
    // The confirmation panel: message, cancel (-> cancelBtnOperation), confirm (-> removePhoto).
    virtual void showCleanBeforeStatus2(const QString &message, const QString &cancelTitle, const QString &cleanTitle) = 0;

    // The interface layer installs its maker at start-up. Without one (a program without
    // windows) nothing can be asked, and runs that must ask change nothing.
    static void setMaker(Maker maker);
    // A dialog for the page, or none when no maker is installed or it made none.
    static std::unique_ptr<GRVOperationDialog> make(QObject *page, QObject *delegate);
};
