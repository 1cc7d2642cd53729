#pragma once

// How the process's heap behaves over many plug-ins of large devices. A device's library model,
// its records and its thumbnails are made and dropped on worker threads, so their memory sits in
// those threads' allocator arenas. By default the allocator keeps an arena's free top in place
// when it is below a threshold that grows with the largest block ever freed (a window's backing
// store raises it to megabytes), and it makes up to eight arenas per core: every plug-in then
// leaves another arena with megabytes of free but resident memory, and resident memory climbs
// with each replug while the live heap stays flat.
namespace ProcessMemory {

// Fixed thresholds, so a freed arena top goes back to the system, and a few arenas shared by
// the worker threads. Idempotent; call it early, before the worker threads start (arenas made
// before it keep their number).
void tuneAllocator();

// Hands the free pages of every arena back to the system.
void returnFreedMemory();

} // namespace ProcessMemory
