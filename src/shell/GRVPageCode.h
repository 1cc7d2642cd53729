#pragma once

// The main window's pages (its swicthView), in the order of the navigation buttons.
enum class GRVPageCode : int {
    Photo = 0,
    Import = 1,
    Convert = 2,
    PhotoJunk = 3,
};
