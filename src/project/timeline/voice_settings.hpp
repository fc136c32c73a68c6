#pragma once
// The narration settings a voice-over take keeps in its `source` value: the
// local voice of a synthesised take, and for an enhanced take the enhancement
// and the file it was recorded under.
//
// `source` is any JSON value, kept as read. For the program's own takes it is
// an object with `type` ("kokoro" for a synthesised take, "microphone" when
// the program makes the object itself) and, as set here:
//   voiceId     the local voice of a "kokoro" take
//   krEnhanced  while an enhanced file plays: the text the enhancement
//               reported (a cloud voice id for a re-voiced take)
//   krOriginal  while an enhanced file plays: the file name before the first
//               enhancement
// A key whose value is not a string counts as absent. `fileName` always names
// the file that plays. Every other key of the object keeps its value and
// place, apart from the swap that a removal makes (JsonMap::swap_remove).
//
// Each operation comes in two forms: over a VoiceOver, and over its
// `fileName` and `source` members. Results that are strings borrow from them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "project/document/items.hpp"
#include "project/record.hpp"

namespace kr::project {

// `voiceId` when `type` is exactly "kokoro"; otherwise none.
std::optional<std::string_view> voice_over_tts_voice_id(const Json& source);

// `krEnhanced`, when set.
std::optional<std::string_view> voice_over_enhanced_file(const Json& source);

// `krOriginal` when set, otherwise `file_name`.
std::string_view voice_over_original_file(const std::string& file_name, const Json& source);

// Goes back to the recorded file: `file_name` becomes the original file, and
// `krEnhanced` and `krOriginal` are removed (whatever they hold). A source
// that is not an object is left alone.
void voice_over_revert_enhancement(std::string& file_name, Json& source);

// Plays `new_file_name`, made by the enhancement `enhancement`: the recorded
// file name (the one kept in `krOriginal` when set, so a second enhancement
// keeps the first recording) goes to `krOriginal`, `enhancement` to
// `krEnhanced`. A source that is not an object is first replaced by
// {"type": "microphone"}.
void voice_over_apply_enhanced(std::string& file_name, Json& source, std::string new_file_name,
                               std::string enhancement);

inline std::optional<std::string_view> voice_over_tts_voice_id(const VoiceOver& take) {
  return voice_over_tts_voice_id(take.source);
}
inline std::optional<std::string_view> voice_over_enhanced_file(const VoiceOver& take) {
  return voice_over_enhanced_file(take.source);
}
inline std::string_view voice_over_original_file(const VoiceOver& take) {
  return voice_over_original_file(take.fileName, take.source);
}
inline void voice_over_revert_enhancement(VoiceOver& take) {
  voice_over_revert_enhancement(take.fileName, take.source);
}
inline void voice_over_apply_enhanced(VoiceOver& take, std::string new_file_name,
                                      std::string enhancement) {
  voice_over_apply_enhanced(take.fileName, take.source, std::move(new_file_name),
                            std::move(enhancement));
}

}  // namespace kr::project
