#pragma once
// The import page in the real main window: opened from its navigation button, pictures chosen.
#include <GRVImportViewController.h>
#include <GRVMainWindowBar.h>
#include <GRVMainWindowController.h>

#include <QSignalSpy>
#include <QStringList>

namespace pagestest {

// Presses the Import navigation button and chooses these pictures, their walk done; with a
// destination, picks it in the window's destination pop-up as well. The page, or null when any
// step did not come about in time.
inline GRVImportViewController *importPageWithPictures(GRVMainWindowController &controller, const QStringList &paths,
                                                       const QString &destination = {})
{
    if (!controller.signTwoBtn())
        return nullptr;
    auto *import = dynamic_cast<GRVImportViewController *>(controller.importView());
    if (!import)
        return nullptr;
    QSignalSpy walked(import, &GRVImportViewController::walkFinished);
    if (!import->chooseItems(paths) || !walked.wait(60000) || import->chooseImageAry() != paths)
        return nullptr;
    if (!destination.isEmpty()) {
        const int entry = controller.getPopUpButton()->indexOfTitle(destination);
        if (entry < 0)
            return nullptr;
        controller.doPopUpBtn(entry);
    }
    return import;
}

}   // namespace pagestest
