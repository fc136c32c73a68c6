#include "app/captions/captions_rules.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "app/captions/transcription_job.hpp"
#include "app/editor/editor_save.hpp"
#include "app/editor/editor_state.hpp"
#include "core/files.hpp"
#include "core/index_of.hpp"
#include "core/unicode_case.hpp"
#include "core/utf8.hpp"
#include "engine/subtitles.hpp"
#include "project/timeline/voice_settings.hpp"

namespace kr::app {

namespace fs = std::filesystem;

namespace {

bool has_microphone_session(const EditorState& editor) {
  const auto& recording = editor.session.package.recording;
  if (!recording) return false;
  return std::any_of(recording->recorders.begin(), recording->recorders.end(), [](const project::Recorder& r) {
    return r.type == "microphone" && !r.sessions.empty();
  });
}

constexpr std::array<std::string_view, 4> kFonts = {"sans-serif", "heavy", "serif", "mono"};
constexpr std::array<std::string_view, 2> kReveals = {"line-by-line", "word-by-word"};
constexpr std::array<std::string_view, 3> kGrowths = {"entire-line", "left-anchored", "centered"};
constexpr std::array<std::string_view, 3> kEntrances = {"appear", "fade-in", "slide-in"};
constexpr std::array<double, 3> kPositions = {0.0, 0.5, 1.0};

}  // namespace

CaptionsView captions_view(const EditorState& editor) {
  CaptionsView view;
  view.has_captions = !editor.session.captions.lines.empty();
  bool any_voice_over = false;
  bool all_narration = true;
  for (const project::Scene& scene : editor.session.package.project.scenes) {
    for (const project::VoiceOver& take : scene.voiceOvers) {
      any_voice_over = true;
      if (!project::voice_over_tts_voice_id(take)) all_narration = false;
    }
  }
  if (has_microphone_session(editor) || (any_voice_over && !all_narration)) {
    view.offer = CaptionsOffer::Transcribe;
  } else if (any_voice_over) {
    view.offer = CaptionsOffer::NarrationOnly;
  }
  return view;
}

void generate_transcript(EditorState& editor) {
  std::error_code error;
  if (editor.needs_saving() && fs::status(editor.package_path(), error).type() != fs::file_type::not_found && !error) {
    editor_save_project(editor, SaveForm::WithFeedback);
  }
  start_transcription(editor.transcription, editor.package_path());
}

std::size_t caption_style_choice(const project::CaptionsConfig& captions) {
  return captions.krStyle == "highlight" ? 1 : 0;
}

void pick_caption_style(project::CaptionsConfig& captions, std::size_t index) {
  if (index == 1) {
    captions.krStyle = "highlight";
    captions.font = "heavy";
    captions.color = "#ffffff";
    captions.position01 = {0.5, 0.5};
    captions.wordsReveal = "line-by-line";
    return;
  }
  captions.krStyle.reset();
  if (captions.font == "heavy") captions.font = "sans-serif";
}

std::size_t caption_font_choice(const project::CaptionsConfig& captions) {
  return core::index_of(kFonts, captions.font).value_or(0);
}
void pick_caption_font(project::CaptionsConfig& captions, std::size_t index) {
  captions.font = std::string(kFonts.at(index));
}

std::size_t caption_color_choice(const project::CaptionsConfig& captions) {
  return captions.color == "#000000" ? 1 : 0;
}
void pick_caption_color(project::CaptionsConfig& captions, std::size_t index) {
  const bool dark = index == 1;
  captions.color = dark ? "#000000" : "#ffffff";
  captions.backgroundColor = dark ? "#ffffff" : "#000000";
}

std::size_t highlight_color_choice(const project::CaptionsConfig& captions) {
  return captions.krHighlightColor ? core::index_of(kHighlightColors, *captions.krHighlightColor).value_or(0) : 0;
}
void pick_highlight_color(project::CaptionsConfig& captions, std::size_t index) {
  captions.krHighlightColor = std::string(kHighlightColors.at(index));
}

std::size_t highlight_as_choice(const project::CaptionsConfig& captions) {
  return captions.krHighlightBox == true ? 1 : 0;
}
void pick_highlight_as(project::CaptionsConfig& captions, std::size_t index) {
  if (index == 1) captions.krHighlightBox = true;
  else captions.krHighlightBox.reset();
}

std::size_t caption_position_choice(const project::CaptionsConfig& captions) {
  const double y = captions.position01.y;
  if (std::abs(y) < 0.01) return 0;
  if (std::abs(y - 0.5) < 0.01) return 1;
  return 2;
}
void pick_caption_position(project::CaptionsConfig& captions, std::size_t index) {
  captions.position01 = {0.5, kPositions.at(index)};
}

std::size_t word_reveal_choice(const project::CaptionsConfig& captions) {
  return captions.wordsReveal == "word-by-word" ? 1 : 0;
}
void pick_word_reveal(project::CaptionsConfig& captions, std::size_t index) {
  captions.wordsReveal = std::string(kReveals.at(index));
}
bool line_growth_shown(const project::CaptionsConfig& captions) { return word_reveal_choice(captions) == 1; }

std::size_t line_growth_choice(const project::CaptionsConfig& captions) {
  return core::index_of(kGrowths, captions.lineGrowth).value_or(0);
}
void pick_line_growth(project::CaptionsConfig& captions, std::size_t index) {
  captions.lineGrowth = std::string(kGrowths.at(index));
}

std::size_t word_animation_choice(const project::CaptionsConfig& captions) {
  return core::index_of(kEntrances, captions.wordEntrance).value_or(0);
}
void pick_word_animation(project::CaptionsConfig& captions, std::size_t index) {
  captions.wordEntrance = std::string(kEntrances.at(index));
}

bool caption_export_is_vtt(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return core::ascii_iequals(std::string_view(name).substr(dot + 1), "vtt");
}

void export_captions(EditorState& editor, platform::Dialogs& dialogs) {
  platform::SaveFileDialog dialog;
  dialog.default_name = editor.session.package.project.name + ".srt";
  dialog.filters = {{"SubRip", {"srt"}}, {"WebVTT", {"vtt"}}};
  auto chosen = dialogs.save_file(dialog);
  if (!chosen) {
    show_notice(editor, "Could not save captions: " + chosen.error().text());
    return;
  }
  if (!*chosen) return;
  const fs::path& path = **chosen;
  const auto& lines = editor.session.captions.lines;
  const std::string text = caption_export_is_vtt(path) ? engine::subtitles_vtt(lines, editor.session.segments)
                                                       : engine::subtitles_srt(lines, editor.session.segments);
  if (auto written = core::atomic_write(path, text); !written) {
    show_notice(editor, "Could not save captions: " + written.error().display());
    return;
  }
  show_notice(editor, "Saved " + core::utf8_lossy(path.filename().string()));
}

}  // namespace kr::app
