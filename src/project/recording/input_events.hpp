#pragma once
// The input event files of a recording session: the pointer's moves, the
// mouse clicks and the keystrokes, each a JSON array of event objects.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/project_error.hpp"
#include "core/result.hpp"
#include "project/recording/compact_values.hpp"
#include "project/record.hpp"
#include "project/recording/recorder.hpp"

namespace kr::project {

// One event, with its keys as the recorder wrote them; texts are stored as
// they stand. A long recording holds hundreds of thousands of these, so the
// fields use the compact types of compact_values.hpp.
struct InputEvent {
  SharedText type;  // the kind of event, such as "mouseMoved"; any text
  double processTimeMs = 0;  // on the recorder's process clock
  double unixTimeMs = 0;     // since the Unix epoch
  OptionalF64 x;             // the pointer position
  OptionalF64 y;
  TextList activeModifiers;  // the modifier keys held, in file order
  OptionalText cursorId;     // the cursor shown (cursors.json)
  OptionalText button;
  OptionalText character;    // the typed text
  std::optional<std::uint32_t> keyCode;
  std::optional<bool> isARepeat;
  OptionalF64 caretX;        // the text caret at a keystroke
  OptionalF64 caretY;
  JsonMap extra;             // every other key, in file order

  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// The events of one session's three files, each list in file order.
struct SessionInputEvents {
  std::vector<InputEvent> mouse_moves;
  std::vector<InputEvent> mouse_clicks;
  std::vector<InputEvent> keystrokes;
};

// What an event file's text gives.
struct ParsedInputEvents {
  std::vector<InputEvent> events;
  // The text ended inside the array (a recording that stopped before the file
  // was finished): `events` holds the complete events before the cut.
  bool cut_short = false;
};

// Parses the text of an event file: a JSON array of event objects, nothing but
// white space after it. One bad event fails the whole text; only a text that
// ends before the array is closed keeps the complete events before the end.
// Errors carry line and column.
Result<ParsedInputEvents, core::JsonError> parse_input_events(std::string_view text);

// Reads one event file. A file that cannot be read (a link, anything but a
// regular file, more than core::kJsonFileLimit bytes) or is not valid UTF-8
// gives Io with its path, text that does not parse gives Json with its path.
// A file cut short yields its complete events, with a warning in the log.
Result<std::vector<InputEvent>, core::ProjectError> read_input_event_file(const std::filesystem::path& path);

// Reads the event file `name` in `recording_folder`. No name, a path that does
// not exist, and a name that does not stay inside the folder (absolute, with a
// separator, "." or ".."; with a warning) give an empty list.
Result<std::vector<InputEvent>, core::ProjectError> read_optional_event_file(
    const std::filesystem::path& recording_folder, const std::optional<std::string>& name);

// Reads the session's moves, clicks and keystroke files, in this order; the
// first failure ends the call and drops what was read.
Result<SessionInputEvents, core::ProjectError> load_input_events(const std::filesystem::path& recording_folder,
                                                                 const RecorderSession& session);

}  // namespace kr::project
