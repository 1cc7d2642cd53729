#pragma once

#include "GRVDesktop.h"

// The user's desktop: DesktopServices for web pages; the freedesktop file-manager interface
// on the session bus to select a file, its folder opened instead where no file manager
// answers (revealFile returns before that answer, with AskedFileManager), and nothing said when
// neither can be done: the caller's own message says where the file is. Needs a
// QGuiApplication; GUI thread only.
class GRVSystemDesktop : public GRVDesktop
{
public:
    bool openURL(const QUrl &url) override;
    Reveal revealFile(const QString &path) override;
};
