#pragma once

// What a page of the main window is doing. The window's navigation and close rules read it;
// the pages set it as their work starts and ends.
enum class GRVPageState : int {
    Idle = 0,
    Running = 1,    // transfer, scan or clean in progress
    Finished = 2,   // result shown
    Listed = 3,     // photo junk: junk found; import: the chosen files are listed
};
