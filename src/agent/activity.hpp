#pragma once
// The user's activity in a recording's input log: where they typed, when
// they pressed a mouse button, and where nothing happened at all. The agent
// panel computes it once per request (before the request's thread starts)
// and hands it to the tools in the request's ToolContext.

#include <span>

#include "agent/tools/sections.hpp"

namespace kr::agent {

// Typing, clicks and idle stretches of a recording `recording_end_ms` long,
// all in recording ms. The inputs may come in any order and are not changed.
//  - Typing: key presses at most 1500 ms apart form a stretch; a stretch of
//    at least 3 presses is reported from 200 ms before its first press (not
//    before 0) to 400 ms after its last (not after the recording's end).
//  - Clicks: every press time, sorted (non-finite ones included).
//  - Idle: between two finite events of any kind (and from 0 to the first,
//    from the last to the end) at least 2500 ms apart, the stretch from
//    500 ms after the earlier (from 0 at the start) to 500 ms before the
//    later (to the end at the end), when it is at least 1500 ms long.
// Sorting follows the IEEE total order, keeping equal values in input order.
ActivitySections find_activity_sections(std::span<const double> key_times, std::span<const double> press_times,
                                        std::span<const double> position_times, double recording_end_ms);

}  // namespace kr::agent
