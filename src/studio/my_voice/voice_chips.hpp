#pragma once
// The my-voice panel's row of own voices: one chip per voice, each with a
// delete cross, and "Add a voice" at the end.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace kr::studio {

struct MyVoiceChips {
  bool enabled = true;  // off: the whole row is drawn disabled
  std::size_t selected = 0;
  std::span<const std::string_view> labels;
  bool job_running = false;  // a make-my-voice job runs
  bool form_open = false;    // the own-voice form is open
  bool* add = nullptr;       // set when "Add a voice" was clicked
};

struct MyVoiceChipClicks {
  std::optional<std::size_t> clicked;
  std::optional<std::size_t> deleted;
};

// The row across the available width; "Add a voice" waits while a job runs
// or the form is open.
MyVoiceChipClicks my_voice_chip_row(const MyVoiceChips& row);

}  // namespace kr::studio
