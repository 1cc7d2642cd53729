#pragma once

#include <cstdint>

// Mouse state codes of the three-slice buttons and the device selector: four-letter codes
// packed into 32-bit integers.
enum GRVMouseStatus : std::int32_t {
    MouseOutside = 1836281716,  // 'msot': the mouse is outside (initial)
    MouseEntered = 1836279156,  // 'mset'
    MouseDown = 1836278894,     // 'msdn'
    MouseUp = 1836283248,       // 'msup'
};
