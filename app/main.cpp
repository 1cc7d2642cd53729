// CorvoPhoto: the application's entry.
#include "GRVAppDelegate.h"
#include "GRVAppWindowSide.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Closing the main window quits.
    QApplication::setQuitOnLastWindowClosed(GRVAppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    GRVAppDelegate delegate;
    delegate.awakeFromNib();
    GRVAppWindowSide windows(delegate);
    windows.attach();
    if (!delegate.applicationDidFinishLaunching())
        return 1;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    return app.exec();
}
