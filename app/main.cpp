// CorvoPhoto: the application's entry.
#include "DeviceServices.h"
#include "GRVAppDelegate.h"
#include "GRVAppWindowSide.h"
#include "GRVExpressBackupViewController.h"
#include "GRVImportViewController.h"
#include "GRVIpodPool.h"
#include "GRVPageFactory.h"
#include "GRVPhotoClassViewController.h"
#include "GRVPhotoClean.h"
#include "GRVPhotoJunksCleanViewController.h"
#include "GRVRunOperationDialog.h"
#include "NotificationCenter.h"
#include "ProcessMemory.h"
#include "ProcessSignals.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QThreadPool>

int main(int argc, char **argv)
{
    ProcessSignals::ignoreBrokenPipe();
    // Before any thread starts, so that the workers share the few arenas it allows.
    ProcessMemory::tuneAllocator();
    QApplication app(argc, argv);
    // The end of the desktop session (SIGTERM) and Ctrl+C in a terminal quit as a confirmed quit
    // does: the running work stops, then everything below ends in order.
    ProcessSignals::quitOnTerminate(app);
    // "-Key value" on the command line sets a user default for this run only.
    UserDefaults::standardUserDefaults().setArgumentDomain(QCoreApplication::arguments());
    // Closing the main window quits.
    QApplication::setQuitOnLastWindowClosed(GRVAppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    // The device watcher and pool, owned here: they end when main() returns, after the window,
    // the delegate and the global pool's work (declared later, ended first), never in the exit
    // handlers.
    DeviceServices devices(NotificationCenter::defaultCenter());

    // The runs' own questions (damaged photos before a photo-sync change) use the in-window dialog.
    GRVRunOperationDialog::install();
    // A clean of a device's photos cut off after its commit is finished by the repair on the
    // device's next connect, with the cleaner's file work.
    GRVIpodPool::singleton().setFileWork(&GRVPhotoClean::finishFileWork);
    GRVPageFactory::shared().setPhotoPageMaker(&GRVPhotoClassViewController::make);
    GRVPageFactory::shared().setImportPageMaker(&GRVImportViewController::make);
    GRVPageFactory::shared().setConvertPageMaker(&GRVExpressBackupViewController::make);
    GRVPageFactory::shared().setPhotoJunkPageMaker(
        [](const std::shared_ptr<GRVIPod> &ipod, GRVMainWindowDelegate *window) -> std::shared_ptr<GRVPhotoJunkPage> {
            return GRVPhotoJunksCleanViewController::initWithIpod(ipod, window);
        });

    GRVAppDelegate delegate;
    delegate.awakeFromNib();
    GRVAppWindowSide windows(delegate);
    windows.attach();
    if (!delegate.applicationDidFinishLaunching())
        return 1;
    // The delegate quits by itself on the application's aboutToQuit: the running work stops, then
    // the temporary folder goes.
    const int status = app.exec();
    // Work handed to the global pool to wind down (closed views' thumbnail queues, device reads)
    // ends while the application and the process-wide services still exist.
    QThreadPool::globalInstance()->waitForDone(15000);
    return status;
}
