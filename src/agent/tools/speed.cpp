#include "agent/tools/speed.hpp"

#include <cmath>
#include <string>

#include "agent/tools/clock_text.hpp"
#include "agent/tools/dispatch.hpp"
#include "engine/slice_edit.hpp"
#include "engine/timeline.hpp"
#include "core/number_text.hpp"

namespace kr::agent {
namespace {

constexpr double kSlowestSpeed = 0.25;
constexpr double kFastestSpeed = 16;
// How far a slice edge may lie from the range's end and still count as on it.
constexpr double kEdgeSlackMs = 1;

double first_scene_length(const std::vector<project::Scene>& scenes) {
  if (scenes.empty()) return 0;
  return engine::timeline_segments(scenes.front().slices).output_length_ms();
}

}  // namespace

ToolAnswer set_range_speed(std::vector<project::Scene>& scenes, double start_ms, double end_ms,
                           double speed) {
  const double length = first_scene_length(scenes);
  const double start = std::fmin(std::fmax(start_ms, 0.0), length);
  const double end = std::fmin(std::fmax(end_ms, 0.0), length);
  if (!(end - start >= 1)) {
    return fail("the range is empty or outside the video (" + format_clock_ms(length) + " long)");
  }
  const double s = std::fmin(std::fmax(speed, kSlowestSpeed), kFastestSpeed);

  project::Scene& scene = scenes.front();
  engine::SliceList slices =
      engine::split_slices_at(engine::split_slices_at(scene.slices, end), start);
  for (const engine::Segment& segment : engine::timeline_segments(slices)) {
    if (segment.output_start_ms >= start - kEdgeSlackMs &&
        segment.output_end_ms <= end + kEdgeSlackMs) {
      // What engine::set_slice_speed writes, without copying the list per
      // slice.
      slices[segment.slice_index].timeScale = 1 / s;
    }
  }
  scene.slices = std::move(slices);

  const double new_length = engine::timeline_segments(scene.slices).output_length_ms();
  return tool_edit(core::Json{{"durationMs", whole_ms_value(new_length)}},
                   "Speed " + core::format_times(s) + " for " + format_clock_ms(start) +
                       " \u2013 " + format_clock_ms(end));
}

ToolAnswer set_speed_tool(ToolContext& context, const core::Json& input) {
  KR_TRY_ASSIGN(const SpeedInput given, read_speed_input(input));
  return set_range_speed(context.project.scenes, given.start_ms, given.end_ms, given.speed);
}

}  // namespace kr::agent
