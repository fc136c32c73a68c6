#include "app/agent/agent_run.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "agent/activity.hpp"
#include "agent/conversation.hpp"
#include "agent/tools/tool_context.hpp"
#include "audio/audio_player.hpp"
#include "core/json/json_value.hpp"
#include "core/number_text.hpp"
#include "core/utf8.hpp"
#include "engine/auto_zooms.hpp"
#include "library/narration/narration_read.hpp"
#include "platform/key_names.hpp"
#include "project/config/config.hpp"
#include "project/document/scene.hpp"
#include "session/session_queries.hpp"
#include "speech/model_files.hpp"
#include "app/agent/editor_agent_host.hpp"
#include "app/editor/editor_edit.hpp"
#include "app/editor/editor_open.hpp"
#include "app/editor/editor_state.hpp"

namespace kr::app {
namespace {

// The magnification of the automatic zooms the agent may add.
constexpr double kAgentAutoZoomLevel = 2;

// Whether the user's side of two projects is the same: name, configuration
// and scenes. Dates and the saver's metadata are left out, so an automatic
// save during a run is no hand edit.
bool same_project_content(const project::Project& a, const project::Project& b) {
  if (a.name != b.name || a.scenes.size() != b.scenes.size()) return false;
  if (!core::json_identical(project::serialize_config(a.config), project::serialize_config(b.config))) return false;
  for (std::size_t i = 0; i < a.scenes.size(); ++i) {
    if (!core::json_identical(project::serialize_scene(a.scenes[i]), project::serialize_scene(b.scenes[i]))) {
      return false;
    }
  }
  return true;
}

void add_entry(AgentPanel& panel, ChatEntry::Kind kind, std::string text, bool is_error = false) {
  panel.chat.push_back(ChatEntry{kind, std::move(text), is_error});
}

// The input log's activity, or none when it holds no key press, pointer
// position or press.
std::optional<agent::ActivitySections> recording_activity(const session::EditSession& session) {
  const engine::InputTimeline& input = session.input_timeline;
  std::vector<double> presses;
  for (const engine::ClickPoint& click : input.clicks) {
    if (click.down) presses.push_back(click.time_ms);
  }
  std::vector<double> positions;
  positions.reserve(input.mouse_points.size());
  for (const engine::MousePoint& point : input.mouse_points) positions.push_back(point.time_ms);
  if (input.key_down_times.empty() && presses.empty() && positions.empty()) return std::nullopt;
  return agent::find_activity_sections(input.key_down_times, presses, positions, session.sources.duration_ms);
}

agent::ToolContext tool_context_for(const EditorState& editor, const AgentPanel& panel) {
  const session::EditSession& session = editor.session;
  const project::Project& project = session.package.project;
  agent::ToolContext context;
  context.project = project;
  for (const engine::CaptionWord& word : session.captions.words) {
    context.transcript_words.push_back(agent::TranscriptWord{word.text, word.start_ms, word.end_ms});
  }
  context.auto_zoom_suggestions = engine::auto_zooms(session.input_timeline, session.sources.duration_ms,
                                                     kAgentAutoZoomLevel, project.config.zooms.krZoomOnTyping.value_or(true));
  if (!session.sources.microphone_files.empty()) context.recorded_tracks.push_back(project::AudioTrackKind::Microphone);
  if (!session.sources.system_audio_files.empty()) context.recorded_tracks.push_back(project::AudioTrackKind::SystemAudio);
  context.answer_snapshots = panel.answer_projects;
  context.activity = recording_activity(session);
  const auto [width, height] = session_picture_size_at(session, editor.playhead_ms);
  context.frame_size = agent::FrameSize{static_cast<double>(width), static_cast<double>(height)};
  return context;
}

// What the worker owns for the whole run.
struct RunInputs {
  agent::ToolContext context;
  core::Sender<agent::AgentEvent> events;
  agent::AgentClientSettings client;
  std::vector<core::Json> history;
  std::string request;
  std::string editor_text;
  std::shared_ptr<const std::atomic<bool>> stop;
  core::RepaintRequest repaint;
};

void agent_request_thread(RunInputs& inputs) {
  auto conversation = agent::run_agent_conversation(
      std::move(inputs.history), inputs.client, inputs.context, inputs.request, inputs.editor_text, *inputs.stop,
      [&](agent::AgentEvent event) {
        inputs.events.send(std::move(event));
        core::request_repaint(inputs.repaint);
      });
  // A panel that has gone no longer listens; the send then drops the value.
  inputs.events.send(agent::AgentEvent{agent::AgentEvent::Finished{std::move(conversation)}});
  core::request_repaint(inputs.repaint);
}

void apply_edited_project(EditorState& editor, AgentRun& run, project::Project edited) {
  AgentPanel& panel = editor.agent_panel;
  if (run.edited_by_hand) return;
  // A drag held right now is the user's edit: commit it before comparing,
  // so no stale before-state of the gesture lands over the agent's edit.
  end_continuous_edits(editor);
  project::Project& current = editor.session.package.project;
  if (!same_project_content(current, run.applied_project)) {
    run.edited_by_hand = true;
    run.stop->store(true);
    add_entry(panel, ChatEntry::Kind::Note, std::string(kStoppedForHandEdit));
    return;
  }
  if (!run.undo_step_taken) {
    // The run's one undo step returns to the project as the run found it.
    push_undo_step(editor);
    panel.answer_projects.push_back(std::make_shared<const project::Project>(run.start_project));
    run.undo_step_taken = true;
  }
  current = std::move(edited);
  editor_after_edit(editor);
  run.applied_project = current;
}

void seek_playhead(EditorState& editor, double ms) {
  const double end = editor.timeline_end_ms();
  const double to = std::isnan(ms) ? 0 : std::clamp(ms, 0.0, end);
  editor.playhead_ms = to;
  audio::player_seek(editor.audio, to);
}

void apply_event(EditorState& editor, AgentRun& run, agent::AgentEvent event) {
  AgentPanel& panel = editor.agent_panel;
  using E = agent::AgentEvent;
  std::visit(
      [&](auto&& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, E::Text>) {
          add_entry(panel, ChatEntry::Kind::Assistant, std::move(value.text));
        } else if constexpr (std::is_same_v<T, E::ToolDone>) {
          add_entry(panel, ChatEntry::Kind::ToolLine, std::move(value.line), value.failed);
        } else if constexpr (std::is_same_v<T, E::ProjectEdited>) {
          apply_edited_project(editor, run, std::move(value.project));
        } else if constexpr (std::is_same_v<T, E::Seek>) {
          seek_playhead(editor, value.ms);
        } else if constexpr (std::is_same_v<T, agent::PanelAction>) {
          if (value.kind == agent::PanelAction::Kind::OpenExport) {
            editor.export_panel.open = true;
          } else {
            editor.transcription.requested = value.language;
          }
        } else if constexpr (std::is_same_v<T, E::Notice>) {
          add_entry(panel, ChatEntry::Kind::Error, std::move(value.text));
        } else if constexpr (std::is_same_v<T, E::Finished>) {
          run.finished = std::move(value.conversation);
        }
        // Token counts are not shown.
      },
      std::move(event.value));
}

void end_run(EditorState& editor) {
  AgentPanel& panel = editor.agent_panel;
  AgentRun& run = *panel.run;
  if (run.finished) {
    panel.history = std::move(*run.finished);
  } else {
    add_entry(panel, ChatEntry::Kind::Error, std::string(kAgentStoppedUnexpectedly));
  }
  if (run.undo_step_taken && !run.edited_by_hand) {
    if (same_project_content(editor.session.package.project, run.start_project)) {
      // The run's edits came back to where it started: no step to undo.
      editor.undo_history.pop_back();
      panel.answer_projects.pop_back();
    } else {
      show_notice(editor, agent_edits_applied_notice());
    }
  }
  panel.run.reset();
}

std::string selection_text(const EditorState& editor) {
  if (editor.selected_cut && *editor.selected_cut < editor.session.segments.size()) {
    const engine::Segment& segment = editor.session.segments[*editor.selected_cut];
    return "clip " + std::to_string(*editor.selected_cut) + " (" + editor_clock_text(segment.output_start_ms) +
           " \xE2\x80\x93 " + editor_clock_text(segment.output_end_ms) + ")";
  }
  if (editor.selected_zoom) return "zoom " + *editor.selected_zoom;
  if (editor.selected_mask) return "mask " + *editor.selected_mask;
  if (editor.selected_voice_over) return "voice-over " + *editor.selected_voice_over;
  if (editor.selected_audio_clip) return "audio clip " + *editor.selected_audio_clip;
  if (editor.selected_music_clip) return "audio clip " + *editor.selected_music_clip;
  return "nothing";
}

std::string narrator_text(const project::Project& project, const speech::CloudVoiceCatalogue& catalogue) {
  const std::optional<std::string>& voice = project.config.audio.krNarrationVoice;
  if (!voice || voice->empty()) return {};
  const bool cloud = !library::is_own_voice_id(*voice) && speech::find_local_voice(*voice) == nullptr &&
                     speech::find_cloud_voice(*voice, catalogue) != nullptr;
  std::optional<std::string> code;
  if (cloud) {
    if (const speech::CloudVoiceRef found = speech::find_cloud_voice(*voice, catalogue); found->language) {
      code = found->language;
    }
  }
  if (!code) code = project::narration_language_code(project.config.audio);
  std::string language = "English";
  if (code) {
    const speech::VoiceLanguage* known = speech::find_voice_language(*code);
    language = known ? std::string(known->name) : *code;
  }
  return " Narration panel narrator: " + library::narration_voice_label(*voice, catalogue) + " (" + *voice +
         "), narrating in " + language + "; add_narration uses it when no voice is given. Write narration text in " +
         language + ".";
}

}  // namespace

std::optional<std::string> agent_retry_text(const AgentRun& run, std::chrono::steady_clock::time_point now) {
  const std::int64_t until = run.retry_wait->until_ms.load();
  const std::int64_t at = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  if (until <= at) return std::nullopt;
  const std::int64_t seconds = (until - at + 999) / 1000;
  return std::string(run.retry_wait->busy.load() ? "The model is busy" : "No answer from the Kestrova server") +
         "; trying again in " + std::to_string(seconds) + " s";
}

const std::string& agent_edits_applied_notice() {
  static const std::string text =
      std::string("Agent edits applied \u00B7 ").append(platform::shortcut_name(platform::Shortcut::Undo)).append(" undoes them");
  return text;
}

AgentRun::AgentRun(project::Project start, core::Receiver<agent::AgentEvent> receiver)
    : start_project(std::move(start)), applied_project(start_project), events(std::move(receiver)) {}

AgentRun::~AgentRun() {
  stop->store(true);
  abandon->store(true);
  if (worker.joinable()) worker.join();
}

agent::Settings& agent_settings_file(AgentPanel& panel) {
  if (!panel.settings) panel.settings = agent::load_user_agent_settings();
  return *panel.settings;
}

void start_agent_request(EditorState& editor, const core::RepaintRequest& repaint, std::string request) {
  AgentPanel& panel = editor.agent_panel;
  const std::string text(core::trim_unicode_white_space(request));
  if (text.empty() || panel.run) return;
  const agent::Settings settings = agent_settings_file(panel);
  auto backend = panel.services.backend_config(settings);
  if (!backend) {
    add_entry(panel, ChatEntry::Kind::Error, std::move(backend.error()));
    return;
  }
  panel.prompt.clear();
  add_entry(panel, ChatEntry::Kind::User, text);

  auto [sender, receiver] = core::make_channel<agent::AgentEvent>();
  AgentRun& run = panel.run.emplace(editor.session.package.project, std::move(receiver));

  // The recording's activity and the zooms it suggests come from its input
  // events: read now when the project opened moments ago.
  editor_take_input_events(editor, true);
  agent::ToolContext context = tool_context_for(editor, panel);
  AgentHostContext host = agent_host_context(editor.session);
  host.repaint = repaint;
  host.abandon = run.abandon;
  context.host = build_agent_options(editor.session.package.project, std::move(host));
  agent::AgentClientSettings client{
      std::move(*backend), std::string(agent::resolve_model_id(agent::agent_model_setting(settings))),
      // The stop flag, which closing the editor also sets, ends the model
      // request in flight and the wait before a retry at once: Stop never
      // waits for a service that does not answer.
      agent::AgentCallControl{run.stop.get(), panel.services.retry_wait,
                              [shown = run.retry_wait, repaint](const agent::RetryNotice& notice) {
                                const auto until = std::chrono::steady_clock::now() + notice.wait;
                                shown->busy.store(notice.busy);
                                shown->until_ms.store(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          until.time_since_epoch())
                                                          .count());
                                core::request_repaint(repaint);
                              }}};
  auto inputs = std::make_shared<RunInputs>(RunInputs{std::move(context), std::move(sender), std::move(client),
                                                      panel.history, text, agent_editor_text(editor), run.stop,
                                                      repaint});
  try {
    run.worker = core::spawn_named(std::string(kAgentRunThread), [inputs] { agent_request_thread(*inputs); });
  } catch (const std::system_error& error) {
    panel.run.reset();
    add_entry(panel, ChatEntry::Kind::Error, "The agent could not start: " + std::string(error.what()) + ".");
  }
}

void apply_agent_events(EditorState& editor) {
  AgentPanel& panel = editor.agent_panel;
  while (panel.run) {
    core::Received<agent::AgentEvent> received = panel.run->events.try_recv();
    switch (received.status) {
      case core::RecvStatus::Value:
        apply_event(editor, *panel.run, std::move(*received.value));
        break;
      case core::RecvStatus::Empty:
        return;
      case core::RecvStatus::Closed:
        end_run(editor);
        return;
    }
  }
}

void open_agent_tab(EditorState& editor) {
  editor.sidebar_open = true;
  editor.sidebar_section = SidebarSection::Agent;
  editor.agent_panel.focus_prompt = true;
}

void stop_agent_run(AgentPanel& panel) {
  if (panel.run) panel.run->stop->store(true);
}

bool can_clear_agent_chat(const AgentPanel& panel) { return !panel.run && !panel.chat.empty(); }

void clear_agent_chat(AgentPanel& panel) {
  if (!can_clear_agent_chat(panel)) return;
  panel.history.clear();
  panel.answer_projects.clear();
  panel.chat.clear();
}

std::string_view model_choice(std::string_view setting) {
  const std::string_view trimmed = core::trim_unicode_white_space(setting);
  for (const agent::AgentModel& model : agent::agent_models()) {
    if (model.id == trimmed) return model.id;
  }
  return "auto";
}

std::string model_choice_label(std::string_view choice) {
  const std::optional<std::string_view> name = agent::agent_model_name(choice);
  if (choice == "auto" || !name) return "Auto";
  std::string_view label = *name;
  while (label.starts_with("Claude ")) label.remove_prefix(7);
  return std::string(label);
}

std::string model_choice_description(std::string_view choice) {
  if (choice == "auto") return model_choice_label(agent::kDefaultAgentModel) + ", the best value";
  if (choice.find("haiku") != std::string_view::npos) return "Quickest";
  if (choice.find("opus") != std::string_view::npos) return "Most capable";
  return "Everyday edits";
}

void pick_agent_model(AgentPanel& panel, std::string_view id) {
  agent::Settings& settings = agent_settings_file(panel);
  settings.model = std::string(id);
  if (auto saved = agent::save_user_agent_settings(settings); !saved) {
    add_entry(panel, ChatEntry::Kind::Error, std::string(kModelSaveFailed) + saved.error().text());
  }
}

std::string editor_clock_text(double ms) { return core::format_minutes_seconds(ms, 2); }

std::string agent_editor_text(const EditorState& editor, const speech::CloudVoiceCatalogue& catalogue) {
  const double playhead = editor.playhead_ms;
  std::string text = "Playhead at " + editor_clock_text(playhead) + " (" +
                     std::to_string(std::isfinite(playhead) ? std::llround(playhead) : 0LL) + " ms) of " +
                     editor_clock_text(editor.timeline_end_ms()) + ".";
  text += " Selected: " + selection_text(editor) + ".";
  text += narrator_text(editor.session.package.project, catalogue);
  return text;
}

}  // namespace kr::app
