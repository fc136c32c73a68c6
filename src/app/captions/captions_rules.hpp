#pragma once
// What the Captions tab shows and what its controls write, without drawing:
// which sections the open project gets, the style choices (the option shown
// selected and what a pick writes into `CaptionsConfig`), and the caption
// export. Each `*_choice` gives the index of the option shown selected among
// the labels beside it; each `pick_*` writes the option at an index (the
// caller wraps it in one undoable edit). GUI thread only.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dialogs.hpp"
#include "project/config/captions.hpp"

namespace kr::app {

struct EditorState;

// What the tab offers for the open project:
//  - Nothing: no microphone session and no voice-over (only a hint);
//  - NarrationOnly: no microphone, every voice-over synthesised narration
//    (a hint, then the style section when there are captions);
//  - Transcribe: the transcript section (and the style section when there
//    are captions).
enum class CaptionsOffer { Nothing, NarrationOnly, Transcribe };
struct CaptionsView {
  CaptionsOffer offer = CaptionsOffer::Nothing;
  bool has_captions = false;  // the session's caption lines are not empty
};
// The microphone counts when the recording metadata has a "microphone"
// recorder with at least one session.
CaptionsView captions_view(const EditorState& editor);

// Generate's save first: saves with feedback (preview refresh on) when the
// project needs saving and its package folder can still be read; then
// starts the job on the package folder.
void generate_transcript(EditorState& editor);

// "Style": Boxed (0), Highlight (1).
inline constexpr std::array<std::string_view, 2> kCaptionStyleLabels = {"Boxed", "Highlight"};
std::size_t caption_style_choice(const project::CaptionsConfig& captions);
// Highlight: `krStyle` "highlight", font "heavy", colour white, centred,
// line by line. Boxed: `krStyle` removed, a "heavy" font back to
// "sans-serif".
void pick_caption_style(project::CaptionsConfig& captions, std::size_t index);

// "Font style": Sans, Bold, Serif, Mono.
inline constexpr std::array<std::string_view, 4> kCaptionFontLabels = {"Sans", "Bold", "Serif", "Mono"};
std::size_t caption_font_choice(const project::CaptionsConfig& captions);
void pick_caption_font(project::CaptionsConfig& captions, std::size_t index);

// "Color" (boxed style): Light, Dark (exactly when the text is "#000000").
inline constexpr std::array<std::string_view, 2> kCaptionColorLabels = {"Light", "Dark"};
std::size_t caption_color_choice(const project::CaptionsConfig& captions);
void pick_caption_color(project::CaptionsConfig& captions, std::size_t index);

// "Highlight" (highlight style): the entry whose colour text equals
// `krHighlightColor` exactly, Red for none.
inline constexpr std::array<std::string_view, 4> kHighlightLabels = {"Red", "Yellow", "Green", "Blue"};
inline constexpr std::array<std::string_view, 4> kHighlightColors = {"#fa4a32", "#ffd60a", "#32d74b", "#0a84ff"};
std::size_t highlight_color_choice(const project::CaptionsConfig& captions);
void pick_highlight_color(project::CaptionsConfig& captions, std::size_t index);

// "Highlight as": Text (the value removed), Box (true).
inline constexpr std::array<std::string_view, 2> kHighlightAsLabels = {"Text", "Box"};
std::size_t highlight_as_choice(const project::CaptionsConfig& captions);
void pick_highlight_as(project::CaptionsConfig& captions, std::size_t index);

// "Position": Top, Center, Bottom at y 0, 0.5, 1 (x 0.5); within 0.01 of
// 0 or 0.5 shows Top or Center, anything else Bottom.
inline constexpr std::array<std::string_view, 3> kCaptionPositionLabels = {"Top", "Center", "Bottom"};
std::size_t caption_position_choice(const project::CaptionsConfig& captions);
void pick_caption_position(project::CaptionsConfig& captions, std::size_t index);

// "Word reveal": Line by line, Word by word (exactly "word-by-word").
inline constexpr std::array<std::string_view, 2> kWordRevealLabels = {"Line by line", "Word by word"};
std::size_t word_reveal_choice(const project::CaptionsConfig& captions);
void pick_word_reveal(project::CaptionsConfig& captions, std::size_t index);
// Line growth shows only while the reveal is word by word.
bool line_growth_shown(const project::CaptionsConfig& captions);

// "Line growth": Full line (anything else), Expanding, Centered.
inline constexpr std::array<std::string_view, 3> kLineGrowthLabels = {"Full line", "Expanding", "Centered"};
std::size_t line_growth_choice(const project::CaptionsConfig& captions);
void pick_line_growth(project::CaptionsConfig& captions, std::size_t index);

// "Word animation": Appear (anything else), Fade in, Slide in.
inline constexpr std::array<std::string_view, 3> kWordAnimationLabels = {"Appear", "Fade in", "Slide in"};
std::size_t word_animation_choice(const project::CaptionsConfig& captions);
void pick_word_animation(project::CaptionsConfig& captions, std::size_t index);

// "Caption size" runs from 0.05 to 0.125, reset to 0.05.
inline constexpr double kCaptionSizeMin = 0.05;
inline constexpr double kCaptionSizeMax = 0.125;

// True when the file name's extension (the text after a last dot that is not
// its first character) is "vtt" in any letter case: the export is WebVTT,
// else SubRip.
bool caption_export_is_vtt(const std::filesystem::path& path);

// "Export captions": asks `dialogs` for a file ("{project name}.srt"; filters
// SubRip, WebVTT) and writes the session's caption lines there in the format
// its name gives, through a temporary file renamed over it, so a failure
// keeps the old file. Notices "Saved {file name}" or "Could not save
// captions: {reason}"; a cancelled dialog does nothing. Edits nothing, no
// undo step.
void export_captions(EditorState& editor, platform::Dialogs& dialogs);

}  // namespace kr::app
