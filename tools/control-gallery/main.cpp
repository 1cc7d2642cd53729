/*
 * Renders the control gallery into the one folder named on the command line and reports how many
 * pictures were written. Failures are listed on stderr. The exit code is 2 for wrong usage, 1 for
 * a folder or rendering failure and 0 otherwise.
 */
#include "Gallery.h"
#include "StringTable.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    // A review tool: without a display it renders offscreen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY")
        && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin in this constructor, so the variable above must be set before
    // it.
    QApplication app(argc, argv);
    StringTable::loadLanguage(QStringLiteral("en"));
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: control-gallery <output folder>\n";
        return 2;
    }
    QDir folder(args.at(1));
    if (!folder.mkpath(QStringLiteral("."))) {
        err << "control-gallery: cannot make the folder " << args.at(1) << "\n";
        return 1;
    }
    Gallery gallery(folder);
    const bool ok = gallery.renderAll();
    QTextStream(stdout) << "control-gallery: wrote " << gallery.written() << " pictures to "
                        << folder.absolutePath() << "\n";
    for (const QString &failure : gallery.failures())
        err << "control-gallery: " << failure << "\n";
    return ok ? 0 : 1;
}
