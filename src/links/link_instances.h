// The number the next link takes as its instance ID; one counter for the process.
#pragma once

#include <atomic>
#include <cstdint>

namespace process {
inline std::atomic<std::uint32_t> instanceCounter{0};
} // namespace process
