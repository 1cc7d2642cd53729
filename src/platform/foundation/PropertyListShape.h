#pragma once

#include <QString>

#include <cstddef>
#include <optional>

// What a property list would become if parsed, measured without parsing it: how deeply it
// nests and how many values it unfolds into. libplist's binary reader, its free and our own
// conversion recurse once per level, and its binary reader copies an object once for every
// reference to it, so a small hostile list can exhaust the stack or the memory. Input from a
// device is measured here first and refused when it is out of bounds.
namespace PropertyListShape {

// Far deeper than anything a device or this program writes (a handful of levels).
inline constexpr int kMaxNestingDepth = 256;

// Nothing when the encoded list (XML or binary, told apart by the content) is within bounds;
// otherwise why it is refused (a binary list whose structure cannot be followed included).
[[nodiscard]] std::optional<QString> refusal(const char *data, std::size_t size);

} // namespace PropertyListShape
