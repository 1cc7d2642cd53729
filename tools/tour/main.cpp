// corvo-tour: the real main window over simulated devices with the demo library, one PNG per
// screen, for reviewing the look.
//
//   corvo-tour OUTPUT_FOLDER [--only TEXT]
//
// Runs on any Qt platform; offscreen (QT_QPA_PLATFORM=offscreen) needs no display. Exits with
// the number of failed steps (a screen that did not come, a blank picture).
#include "AtcServiceHost.h"
#include "GRVATHSync.h"
#include "GRVDesktop.h"
#include "GRVExpressBackupViewController.h"
#include "GRVImportViewController.h"
#include "GRVIpodPool.h"
#include "GRVMainWindow.h"
#include "GRVPageFactory.h"
#include "GRVPhotoClassViewController.h"
#include "GRVPhotoClean.h"
#include "GRVPhotoJunksCleanViewController.h"
#include "GRVRunOperationDialog.h"
#include "ProcessSignals.h"
#include "Simulator.h"
#include "StringTable.h"
#include "Tour.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {
class NoDesktop : public GRVDesktop
{
public:
    bool openURL(const QUrl &) override { return true; }
    Reveal revealFile(const QString &) override { return Reveal::NotShown; }
};
} // namespace

int main(int argc, char **argv)
{
    ProcessSignals::ignoreBrokenPipe();
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvo-tour OUTPUT_FOLDER [--only TEXT]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString only = argc >= 4 && QByteArray(argv[2]) == "--only" ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!QDir().mkpath(output)) {
        std::fprintf(stderr, "corvo-tour: cannot make %s\n", argv[1]);
        return 2;
    }

    // Everything the run writes stays in one temporary folder: the simulator's socket and
    // media, and the program's own folders.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;
    qputenv("CORVO_HOME", QDir(scratch.path()).filePath(QStringLiteral("home")).toLocal8Bit());
    int failures = 0;
    {
        devicesim::Simulator simulator(QDir(scratch.path()).filePath(QStringLiteral("usbmuxd.sock")));
        AtcServiceHost photoSync(simulator);   // the photo sync, for the import and delete screens
        // The demo devices take the tour's host token, which the program finds the way a user
        // gives it: a file named by the user default "HostGrappaPath".
        {
            const QByteArray token("tour-host-token");
            QFile file(QDir(scratch.path()).filePath(QStringLiteral("host-token")));
            if (!file.open(QIODevice::WriteOnly) || file.write(token) != token.size())
                return 2;
            AtcScenario scenario;
            scenario.grappa = token;
            photoSync.setDefaultScenario(scenario);
            UserDefaults::standardUserDefaults().setObject(file.fileName(), GRVATHSync::HostGrappaPathKey);
        }
        qputenv("USBMUXD_SOCKET_ADDRESS", simulator.usbmuxdAddress().toLocal8Bit());

        QApplication app(argc, argv);
        StringTable::loadLanguage(QStringLiteral("en"));
        GRVPageFactory::shared().setPhotoJunkPageMaker(
            [](const std::shared_ptr<GRVIPod> &ipod, GRVMainWindowDelegate *delegate) -> std::shared_ptr<GRVPhotoJunkPage> {
                return GRVPhotoJunksCleanViewController::initWithIpod(ipod, delegate);
            });
        NoDesktop desktop;
        GRVRunOperationDialog::install();
        GRVIpodPool::singleton().setFileWork(&GRVPhotoClean::finishFileWork);
        GRVPageFactory::shared().setPhotoPageMaker(&GRVPhotoClassViewController::make);
        GRVPageFactory::shared().setImportPageMaker(&GRVImportViewController::make);
        GRVPageFactory::shared().setConvertPageMaker(&GRVExpressBackupViewController::make);
        GRVMainWindow::Services services;
        services.desktop = &desktop;
        auto *window = new GRVMainWindow(services);
        window->setAnimated(false);
        TourContext context(*window, simulator, QDir(scratch.path()).filePath(QStringLiteral("media")), output);
        Tour tour;
        addAllSteps(tour);
        failures = tour.run(context, only);
        std::fprintf(stderr, "corvo-tour: %lld pictures in %s, %d failures\n", qlonglong(context.shots().size()),
                     qPrintable(output), failures);
        for (const QString &failure : context.failures())
            std::fprintf(stderr, "corvo-tour: FAILED %s\n", qPrintable(failure));
        std::fflush(stderr);
        // The device pool and its watcher live for the process; they must not outlive the
        // simulator they talk to, so the tour ends here, which runs no destructor: the scratch
        // folder (the devices' media, some 2 GB) is removed first.
        if (!scratch.remove())
            std::fprintf(stderr, "corvo-tour: could not remove %s\n", qPrintable(scratch.path()));
        std::fflush(stderr);
        _exit(failures > 0 ? 1 : 0);
    }
    return failures;
}
