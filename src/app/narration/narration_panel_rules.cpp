#include "app/narration/narration_panel_rules.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_state.hpp"
#include "audio/audio_decoders.hpp"
#include "core/utf8.hpp"
#include "library/narration/narration_read.hpp"
#include "library/narration/narration_takes.hpp"
#include "library/narration/voice_list_refresh.hpp"
#include "library/voices/my_voice.hpp"
#include "project/timeline/voice_settings.hpp"
#include "speech/model_files.hpp"

namespace kr::app {

namespace {

bool has_native_voices(const std::vector<speech::CloudVoiceRef>& voices) {
  return std::any_of(voices.begin(), voices.end(), [](const auto& v) { return v->language.has_value(); });
}

std::string first_cloud_voice(const std::optional<std::string>& code, const speech::CloudVoiceCatalogue& catalogue) {
  const auto offered = speech::cloud_voices_for_language(code, catalogue);
  if (!offered.empty()) return offered.front()->id;
  const speech::CloudVoiceList builtin = speech::builtin_cloud_voices();
  return builtin->empty() ? std::string(kDefaultNarrationVoice) : builtin->front()->id;
}

}  // namespace

std::string narration_voice_id(const project::AudioConfig& audio, const speech::CloudVoiceCatalogue& catalogue) {
  if (!audio.krNarrationVoice) return std::string(kDefaultNarrationVoice);
  const std::string& stored = *audio.krNarrationVoice;
  if (speech::find_local_voice(stored) != nullptr) return stored;
  if (library::is_own_voice_id(stored)) {
    if (library::find_my_voice(stored)) return stored;
  } else if (speech::find_cloud_voice(stored, catalogue)) {
    return stored;
  }
  return std::string(kDefaultNarrationVoice);
}

bool is_cloud_voice(std::string_view voice, const speech::CloudVoiceCatalogue& catalogue) {
  return speech::find_cloud_voice(voice, catalogue) != nullptr;
}

double stored_narration_speed(double value) { return std::round(value * 20.0) / 20.0; }

std::string narration_language_name(const std::optional<std::string>& code) {
  if (!code) return "English";
  const speech::VoiceLanguage* language = speech::find_voice_language(*code);
  return language != nullptr ? std::string(language->name) : *code;
}

LanguagePick narration_language_pick(std::string_view current_voice, std::string_view picked_code,
                                     const speech::CloudVoiceCatalogue& catalogue) {
  LanguagePick pick;
  pick.language = library::stored_narration_language(picked_code);
  const speech::CloudVoiceRef current = speech::find_cloud_voice(current_voice, catalogue);
  const std::optional<std::string> tag = current ? current->language : std::nullopt;
  bool change = false;
  if (!pick.language) {
    change = tag.has_value();
  } else if (has_native_voices(speech::cloud_voices_for_language(pick.language, catalogue))) {
    change = tag != pick.language;
  } else {
    change = tag.has_value() && tag != pick.language;
  }
  if (change) pick.voice = first_cloud_voice(pick.language, catalogue);
  return pick;
}

void pick_narration_language(EditorState& editor, std::string_view picked_code,
                             const speech::CloudVoiceCatalogue& catalogue) {
  library::spawn_voice_list_refresh();
  project::AudioConfig& audio = editor.session.package.project.config.audio;
  LanguagePick pick = narration_language_pick(narration_voice_id(audio, catalogue), picked_code, catalogue);
  undoable_edit(editor, [&] {
    audio.krNarrationLanguage = std::move(pick.language);
    if (pick.voice) audio.krNarrationVoice = std::move(pick.voice);
  });
}

void pick_narration_voice(EditorState& editor, std::string voice) {
  undoable_edit(editor, [&] { editor.session.package.project.config.audio.krNarrationVoice = std::move(voice); });
}

bool picker_shows_cloud(const VoiceEngineChoice* remembered, std::string_view current,
                        const speech::CloudVoiceCatalogue& catalogue) {
  if (remembered != nullptr && remembered->voice == current) return remembered->cloud;
  return is_cloud_voice(current, catalogue);
}

std::string engine_switch_voice(bool cloud, const std::optional<std::string>& language,
                                const speech::CloudVoiceCatalogue& catalogue) {
  return cloud ? first_cloud_voice(language, catalogue) : std::string(kDefaultNarrationVoice);
}

std::string narration_language_hint(const std::optional<std::string>& code,
                                    const speech::CloudVoiceCatalogue& catalogue) {
  if (!code) return "Write the script in the language it should be read in; ElevenLabs reads 90+ languages.";
  const std::string name = narration_language_name(code);
  if (has_native_voices(speech::cloud_voices_for_language(code, catalogue))) {
    return fmt::format("Write the script in {0}: these native {0} narrators read it as written, not translated.",
                       name);
  }
  return fmt::format(
      "Write the script in {0}: the voices read the script as written, not translated. There are no native {0} "
      "narrators yet; these voices read {0} with a natural {0} accent.",
      name);
}

std::vector<std::string> narration_engine_hints(std::string_view voice, const std::optional<std::string>& code,
                                                const speech::CloudVoiceCatalogue& catalogue) {
  if (const speech::CloudVoiceRef cloud = speech::find_cloud_voice(voice, catalogue)) {
    return {fmt::format("{}, {}. Studio quality, read online: about 8 credits per 1,000 characters (around 7 a "
                        "minute), from the credits you share with the agent.",
                        cloud->name, cloud->description)};
  }
  std::vector<std::string> hints;
  if (library::is_own_voice_id(voice)) {
    hints.push_back(fmt::format("{}: your own voice, free and private, read on this computer by Chatterbox Turbo.",
                                library::my_voice_label(voice)));
  } else {
    hints.emplace_back("Free and private: read on this computer, works offline.");
  }
  if (code) {
    hints.push_back(fmt::format("The voices on this computer read English. Switch to ElevenLabs to narrate in {}.",
                                narration_language_name(code)));
  }
  return hints;
}

namespace {

// Model files are still coming in toward a known total.
bool fetching_model_files(const library::NarrationJob& job) {
  return job.progress && job.progress->total && job.progress->done < *job.progress->total;
}

}  // namespace

bool narration_job_downloading(const library::NarrationJob& job) {
  if (!library::narration_job_running(job)) return false;
  return job.activity == library::NarrationActivity::ModelDownload || fetching_model_files(job);
}

std::optional<std::string> narration_status_text(const library::NarrationJob& job) {
  if (!library::narration_job_running(job)) return std::nullopt;
  if (fetching_model_files(job)) {
    const std::uint64_t total = *job.progress->total;
    const double percent = 100.0 * static_cast<double>(job.progress->done) / static_cast<double>(total);
    const std::string of = total >= 500'000 ? " of " + speech::megabytes_text(total) : std::string();
    return fmt::format("Downloading the voice model… {:.0f}%{}", percent, of);
  }
  switch (job.activity) {
    case library::NarrationActivity::ModelDownload: return "Downloading the voice model…";
    case library::NarrationActivity::Preview: return "Preparing the preview…";
    case library::NarrationActivity::Reading: break;
  }
  if (job.take_count == 1) {
    return job.all_cloud ? "ElevenLabs is reading the narration…" : "Reading the narration…";
  }
  return job.all_cloud ? fmt::format("ElevenLabs is reading {} takes…", job.take_count)
                       : fmt::format("Reading {} takes…", job.take_count);
}

std::optional<float> narration_status_bar(const library::NarrationJob& job) {
  if (!library::narration_job_running(job) || !job.progress || !job.progress->total) return std::nullopt;
  const bool download = job.activity == library::NarrationActivity::ModelDownload;
  if (!download && !fetching_model_files(job)) return std::nullopt;
  const double total = std::max(static_cast<double>(*job.progress->total), 1.0);
  return static_cast<float>(std::min(1.0, static_cast<double>(job.progress->done) / total));
}

StatusRowPlace narration_status_place(const library::NarrationJob& job,
                                      const std::optional<std::string>& selected_voice_over) {
  if (!library::narration_job_running(job)) return StatusRowPlace::Nowhere;
  if (narration_job_downloading(job)) return StatusRowPlace::VoiceModel;
  if (job.activity == library::NarrationActivity::Reading && job.busy_take_id &&
      job.busy_take_id == selected_voice_over) {
    return StatusRowPlace::Nowhere;
  }
  if (job.activity == library::NarrationActivity::Preview) return StatusRowPlace::Preview;
  if (job.take_count == 1 && !job.busy_take_id) return StatusRowPlace::ReadButton;
  return StatusRowPlace::Takes;
}

bool take_status_row_shown(const library::NarrationJob& job, std::string_view take_id) {
  return library::narration_job_running(job) && job.activity != library::NarrationActivity::ModelDownload &&
         job.busy_take_id == take_id && !fetching_model_files(job);
}

std::optional<engine::VoiceOverPlacement> selected_take_placement(EditorState& editor) {
  if (!editor.selected_voice_over) return std::nullopt;
  if (const project::Scene* scene = first_scene(editor)) {
    for (engine::VoiceOverPlacement& placement : engine::voice_over_placements(*scene, editor.session.segments)) {
      if (placement.id == *editor.selected_voice_over) return std::move(placement);
    }
  }
  editor.selected_voice_over.reset();
  return std::nullopt;
}

project::VoiceOver* find_take(EditorState& editor, std::string_view id) {
  project::Scene* scene = first_scene(editor);
  if (scene == nullptr) return nullptr;
  const auto found = std::find_if(scene->voiceOvers.begin(), scene->voiceOvers.end(),
                                  [&](const project::VoiceOver& take) { return take.id == id; });
  return found == scene->voiceOvers.end() ? nullptr : &*found;
}

std::string take_script(const project::VoiceOver& take) {
  if (!project::voice_over_tts_voice_id(take) || !take.source.is_object()) return {};
  const auto found = take.source.find("text");
  if (found == take.source.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

std::vector<library::TakeToReread> narration_takes(const std::vector<project::VoiceOver>& voice_overs) {
  std::vector<library::TakeToReread> takes;
  for (const project::VoiceOver& take : voice_overs) {
    const std::optional<std::string_view> voice = project::voice_over_tts_voice_id(take);
    if (!voice || !take.source.is_object()) continue;
    const auto text = take.source.find("text");
    if (text == take.source.end() || !text->is_string()) continue;
    takes.push_back({take.id, std::string(*voice), text->get<std::string>(), take.sourceStartMs});
  }
  return takes;
}

std::string narration_takes_hint(const std::vector<library::TakeToReread>& takes, std::string_view voice,
                                 const speech::CloudVoiceCatalogue& catalogue) {
  const std::size_t n = takes.size();
  const auto m = static_cast<std::size_t>(
      std::count_if(takes.begin(), takes.end(), [&](const auto& take) { return take.voice != voice; }));
  if (m > 0) return fmt::format("{} of {} takes use another voice.", m, n);
  return fmt::format("{} take{} read by {}. Select one on the timeline to change its script or voice.", n,
                     n == 1 ? "" : "s", library::narration_voice_label(voice, catalogue));
}

void sync_take_script(EditorState& editor, const project::VoiceOver& take) {
  TakeScriptBuffer& buffer = editor.take_script;
  if (buffer.take_id == take.id) return;
  buffer.take_id = take.id;
  buffer.text = take_script(take);
}

std::string enhance_status_text(const std::optional<std::string>& voice,
                                const std::optional<library::EnhanceProgress>& progress,
                                const speech::CloudVoiceCatalogue& catalogue) {
  std::string text;
  if (voice) {
    const speech::CloudVoiceRef found = speech::find_cloud_voice(*voice, catalogue);
    text = "ElevenLabs is re-voicing it as " + (found ? found->name : std::string("another voice")) + "…";
  } else {
    text = "ElevenLabs is cleaning up the voice-over…";
  }
  if (progress && progress->total > 1) {
    text += fmt::format(" {} of {}", std::min(progress->done + 1, progress->total), progress->total);
  }
  return text;
}

std::string narration_result_notice(const std::vector<library::NarrationTake>& takes, std::size_t applied) {
  const auto read_again = static_cast<std::size_t>(
      std::count_if(takes.begin(), takes.end(), [](const library::NarrationTake& take) { return take.replaces.has_value(); }));
  if (read_again == 0) return "Added the narration";
  // Every take that is not read again is added, so what falls short of the
  // count are re-read takes whose voice-overs were deleted meanwhile.
  const std::size_t kept = applied - (takes.size() - read_again);
  if (kept == 0) return "The take was deleted while it was being read";
  if (kept == 1) return "Read the take again";
  return fmt::format("Read {} narration takes again", kept);
}

void poll_narration(EditorState& editor) {
  std::optional<std::vector<library::NarrationTake>> takes = library::poll_narration_job(editor.narration);
  if (!takes || takes->empty()) return;
  project::Scene* scene = first_scene(editor);
  if (scene == nullptr) return;
  project::Scene changed = *scene;
  const std::vector<std::string> ids = library::apply_narration_takes(changed, *takes);
  show_notice(editor, narration_result_notice(*takes, ids.size()));
  if (ids.empty()) return;
  undoable_edit(editor, [&] { *first_scene(editor) = std::move(changed); });
  select_voice_over(editor, ids.back());
  audio::audio_decode_voice_overs(editor.audio, editor.session);
}

}  // namespace kr::app
