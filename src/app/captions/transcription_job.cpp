#include "app/captions/transcription_job.hpp"
#include "app/captions/transcription_stage.hpp"
#include "app/editor/editor_state.hpp"

#include <memory>
#include <utility>
#include <variant>

#include "core/jobs.hpp"
#include "session/caption_layers.hpp"

namespace kr::app {

namespace {

speech::WhisperModelSize model_size(std::uint8_t model) {
  return model == 1 ? speech::WhisperModelSize::Small : speech::WhisperModelSize::Base;
}

// Stores the job's outcome and lets go of its ends; after a success the
// caption lines come from the transcripts just written.
void finish_job(EditorState& editor, Result<std::uint64_t, std::string> outcome) {
  TranscriptionPanelState& state = editor.transcription;
  const bool succeeded = outcome.has_value();
  state.last_result = std::move(outcome);
  state.job.reset();
  if (!succeeded) return;
  session::EditSession& session = editor.session;
  session.captions = session::build_captions(session.package, session.sources, session.segments, &session.transcripts);
  editor.rendered_preview_time.reset();
}

}  // namespace

void start_transcription(TranscriptionPanelState& state, const std::filesystem::path& package_folder) {
  start_transcription(state, package_folder, transcription_language(state.language));
}

void start_transcription(TranscriptionPanelState& state, const std::filesystem::path& package_folder,
                         std::optional<std::string> language) {
  if (state.job) return;
  // Its progress (a model's download too) shows at the editor's pace, its
  // end at once.
  auto [sender, receiver] = core::make_channel<speech::TranscriptionEvent>(core::Wakes::GuiWhenClosed);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  speech::TranscriptionOptions options;
  options.size = model_size(state.model);
  options.language = std::move(language);
  // A thread that cannot start drops the sender with the body: the poll then
  // sees the channel closed and ends the job.
  core::spawn_detached("transcription", [folder = package_folder, options = std::move(options),
                                         cancel = std::shared_ptr<const std::atomic<bool>>(cancel),
                                         events = std::move(sender), settings = state.settings]() mutable {
    speech::transcription_worker(std::move(folder), std::move(options), std::move(cancel), std::move(events),
                                 std::move(settings));
  });
  state.job = TranscriptionPanelState::Running{std::move(receiver), std::move(cancel)};
  state.progress = speech::TranscriptionPreparing{};
  state.last_result.reset();
}

void cancel_transcription(TranscriptionPanelState& state) {
  if (state.job) state.job->cancel->store(true);
}

bool poll_transcription_job(EditorState& editor) {
  TranscriptionPanelState& state = editor.transcription;
  if (!state.job && state.requested) {
    std::optional<std::string> language = std::move(*state.requested);
    state.requested.reset();
    start_transcription(state, editor.package_path(), std::move(language));
  }
  if (!state.job) return false;
  for (;;) {
    core::Received<speech::TranscriptionEvent> received = state.job->events.try_recv();
    if (received.status == core::RecvStatus::Empty) return true;
    if (received.status == core::RecvStatus::Closed) {
      finish_job(editor, fail(std::string(kTranscriptionStopped)));
      return false;
    }
    speech::TranscriptionEvent& event = *received.value;
    if (auto* done = std::get_if<speech::TranscriptionDone>(&event)) {
      finish_job(editor, std::move(done->outcome));
      return false;
    }
    std::visit(
        [&](auto& report) {
          using T = std::decay_t<decltype(report)>;
          if constexpr (!std::is_same_v<T, speech::TranscriptionDone>) state.progress = std::move(report);
        },
        event);
  }
}

std::optional<TranscriptionResultLine> transcription_result_line(const TranscriptionPanelState& state) {
  if (!state.last_result) return std::nullopt;
  const Result<std::uint64_t, std::string>& result = *state.last_result;
  if (result && *result == 0) return TranscriptionResultLine{"No speech was found in the microphone recording or voice-overs.", false};
  if (result) return TranscriptionResultLine{"Transcribed " + std::to_string(*result) + " words.", false};
  if (result.error() == "cancelled") return TranscriptionResultLine{"Cancelled.", false};
  // An error that is a sentence of its own (a model download's) stands alone.
  const std::string& error = result.error();
  if (!error.empty() && error.front() >= 'A' && error.front() <= 'Z') return TranscriptionResultLine{error, true};
  return TranscriptionResultLine{"Transcription failed: " + error, true};
}

}  // namespace kr::app
