// The one type for sizes, counts and offsets of bytes.
#pragma once

#include <cstdint>

namespace arraysrc {

/// Sizes and counts of input bytes: 64 bits on every platform and build, so
/// inputs over 2 GiB work everywhere (off_t is 32 bits on some).
using byte_count = std::int64_t;

}  // namespace arraysrc
