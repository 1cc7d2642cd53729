#pragma once

#include <QString>

// A file chosen for an import that the import leaves out before its run (the page found it is
// not a picture it can read), and why, as the run's result names it.
struct GRVLeftOutFile
{
    QString name;
    QString reason;
};
