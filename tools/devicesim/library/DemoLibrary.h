#pragma once
#include "PhotoLibraryGenerator.h"

#include <QString>

namespace photolibgen {

// The demo library a run serves, kept between runs.
//
// prepareDemoLibrary(mediaDir) keeps the library in mediaDir when it is the demo library exactly
// as it was written: the record beside the folder (demoRecordPath) names this generator's demo
// for the same system version and lists every file with its size and time, and the folder holds
// just those. Otherwise it writes the library afresh, into an empty folder or over one its record
// says was written here (a run that deleted or imported photos, or an unfinished write). A folder
// holding anything else is refused and left as it is.
enum class DemoPreparation { Kept, Written, Failed };
DemoPreparation prepareDemoLibrary(const QString &mediaDir, const QString &iosVersion, const DemoProgress &progress,
                                   QString *error);
QString demoRecordPath(const QString &mediaDir);

} // namespace photolibgen
