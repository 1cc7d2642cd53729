#pragma once

#include <cstddef>

namespace devicesim::io {

// Blocking socket helpers. Both return false when the peer closed the connection,
// the socket was shut down (detach, stop) or any other error occurred.
[[nodiscard]] bool readExact(int fd, void *buffer, std::size_t length);
[[nodiscard]] bool writeAll(int fd, const void *buffer, std::size_t length);

// Wakes every thread blocked on fd; the descriptor itself stays open until its owner
// closes it, so its number cannot be reused under a concurrent shutdown.
void shutdownSocket(int fd);

} // namespace devicesim::io
