#pragma once
// The progress value a page shares with its running download: one 32-bit
// float, stored and loaded as one atomic word. The page stores -1 (no size
// known yet) before it starts the job; the job stores the fraction received,
// from 0 to 1; readers use at most 1.

#include <atomic>

namespace kr::core {

using ProgressCell = std::atomic<float>;

}  // namespace kr::core
