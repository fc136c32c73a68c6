#pragma once
// How much the recording's picture changes over a stretch of video time, as
// the motion measure finds it and the agent's motion tool reports it.

#include <cstdint>
#include <string_view>

namespace kr::agent {

// One byte, as measured: 0 nothing changed, 1 a few pixels in one place
// (typing), 2 changes over a large area (scrolling, switching windows).
enum class MotionLevel : std::uint8_t { Still = 0, Small = 1, Large = 2 };

// "still", "small" or "large": the words the model reads.
std::string_view motion_level_name(MotionLevel level);

// One stretch of the recording's video, in milliseconds of video (source)
// time. The sections of one measurement are in time order and leave no gap.
struct MotionSection {
  double start_ms = 0;
  double end_ms = 0;
  MotionLevel level = MotionLevel::Still;

  friend bool operator==(const MotionSection&, const MotionSection&) = default;
};

}  // namespace kr::agent
