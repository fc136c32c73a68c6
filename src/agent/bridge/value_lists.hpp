#pragma once
// Small JSON values the agent's tools put into their schemas and results.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace kr::agent {

// The five camera layout kinds, in this order: "screen-only",
// "camera-overlay", "split-screen", "fullscreen-camera", "cutout-camera".
inline constexpr std::array<std::string_view, 5> kLayoutKindNames = {
    "screen-only", "camera-overlay", "split-screen", "fullscreen-camera", "cutout-camera"};

// kLayoutKindNames as a JSON array (the "enum" of a layout's "type" in the
// tools that add or change one).
core::Json layout_kind_values();

// An array of the given texts, in order.
core::Json json_array_from_strings(std::span<const std::string> texts);
// An array of copies of the given values, in order (number kinds kept).
core::Json json_array_from_values(std::span<const core::Json> values);

// One voice of the agent's option lists: its id and its display name.
struct VoiceNamePair {
  std::string voice;
  std::string name;
  std::size_t next = 0;  // the position after the entry it came from
};

// The first entry of `list` at or after position `from` that is an object
// whose "voice" and "name" members are both strings, or nothing when there
// is none. Other entries are passed over without error.
std::optional<VoiceNamePair> next_voice_name_pair(std::span<const core::Json> list,
                                                  std::size_t from);

}  // namespace kr::agent
