#pragma once

#include <QString>
#include <QUrl>

// What the shell asks of the desktop: open a web page in the user's browser and show a file
// in the file manager. Tests hand in a fake; GRVSystemDesktop is the real one.
class GRVDesktop
{
public:
    virtual ~GRVDesktop() = default;

    // Opens an http or https address in the default browser; false when refused or not opened.
    virtual bool openURL(const QUrl &url) = 0;
    // What became of a request to show a file.
    enum class Reveal {
        NoFile,   // nothing is there to show
        AskedFileManager,   // the file manager was asked to select it; should it decline, its
                            // folder is opened instead, later
        FolderOpened,   // no file manager could be asked: the file's folder was opened
        NotShown,   // neither a file manager nor a folder window could be reached
    };
    // Shows the file selected in the file manager (or at least its folder).
    virtual Reveal revealFile(const QString &path) = 0;

    // Only web addresses leave the program: http or https with a host.
    static bool isWebAddress(const QUrl &url);
};
