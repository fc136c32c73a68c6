#include "export/export_details.hpp"

#include <utility>

#include "engine/video_details.hpp"
#include "net/agent_settings.hpp"
#include "export/side_files.hpp"
#include "platform/paths.hpp"

namespace kr::export_ {

std::string load_agent_model_setting(const std::optional<std::filesystem::path>& config) {
  if (!config) return net::AgentSettings{}.model;
  return net::load_agent_settings(*config / net::kAgentSettingsFileName).model;
}

Result<VideoDetails> UnavailableDetailsModel::write_details(const ExportDetailsSource&, std::string_view) {
  return fail(Error{"The hosted model is not available in this build."});
}

void export_details_worker(core::Sender<VideoDetails> details, ExportDetailsSource source, DetailsModel& model,
                           const std::optional<std::filesystem::path>& config) {
  const std::string setting = load_agent_model_setting(config);
  VideoDetails written;
  if (auto answered = model.write_details(source, setting)) {
    written = std::move(*answered);
    written.from_model = true;
  } else {
    written = engine::local_video_details(details_source_text(source));
    written.from_model = false;
  }
  // False when the worker is gone; the details are then lost, as meant.
  details.send(std::move(written));
}

void export_details_worker(core::Sender<VideoDetails> details, ExportDetailsSource source) {
  UnavailableDetailsModel model;
  export_details_worker(std::move(details), std::move(source), model, platform::user_folders().config);
}

}  // namespace kr::export_
