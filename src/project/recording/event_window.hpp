#pragma once
// The windowed reading of event files behind read_input_event_file, open to
// its tests: the file is read through a window of a few bytes' worth at a
// time instead of as one text.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "project/recording/input_events.hpp"

namespace kr::project::recording_detail {

// The window read_input_event_file uses.
inline constexpr std::size_t kEventWindow = 256 * 1024;

// The events of a complete, well-formed event file at `path`, read through a
// window of `window` bytes (an event longer than the window widens it). None
// for anything else: a file that does not read, does not parse or is cut
// short; the whole text then decides the outcome.
std::optional<std::vector<InputEvent>> read_events_windowed(const std::filesystem::path& path, std::size_t window);

// Files from this size on are read in chunks on several threads.
inline constexpr std::size_t kChunkedReadingFrom = std::size_t{1} << 20;

// The same events read in about `chunks` stretches of the file, each
// through a window of its own, on up to eight threads (the caller's among
// them) that each take the next stretch left: the file is cut at line starts
// that open an event. Gives the
// same as `read_events_windowed` for a complete, well-formed file whose
// events begin lines, and none for anything else (also, at times, for a
// well-formed file whose lines start inside events), with no error of its
// own: the whole text then decides.
std::optional<std::vector<InputEvent>> read_events_in_chunks(const std::filesystem::path& path, std::size_t chunks);

}  // namespace kr::project::recording_detail
