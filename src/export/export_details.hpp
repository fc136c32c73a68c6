#pragma once
// The "export-details" thread: while a video renders, it asks the hosted
// model for the video's published details (a title, a description and tags)
// and hands them to the export worker. When the model cannot be asked,
// fails or answers with something unusable, the details are made locally
// from the transcript and the chapters, without telling anyone: nothing here
// is reported or logged.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/jobs.hpp"
#include "core/result.hpp"
#include "export/export_records.hpp"

namespace kr::export_ {

// The model setting of the agent settings file "agent.json" in the config
// folder `config` (`platform::user_folders().config`): its "model" text as
// `load_agent_settings` reads it; "auto" without a folder.
std::string load_agent_model_setting(const std::optional<std::filesystem::path>& config);

// The hosted model that writes a video's details: details marked
// `from_model`, or an error sentence (no backend, a network or HTTP error, a
// refused, cut-off or unreadable answer).
class DetailsModel {
 public:
  virtual ~DetailsModel() = default;
  virtual Result<VideoDetails> write_details(const ExportDetailsSource& source, std::string_view model_setting) = 0;
};

// The model of a build without an agent client: always "not available", so
// local details follow at once.
class UnavailableDetailsModel final : public DetailsModel {
 public:
  Result<VideoDetails> write_details(const ExportDetailsSource& source, std::string_view model_setting) override;
};

// The thread's body: the model's details (the model chosen by the setting of
// "agent.json" in `config`), else local ones (`from_model` false), sent once
// on `details`. A send to a worker that stopped waiting drops them.
void export_details_worker(core::Sender<VideoDetails> details, ExportDetailsSource source, DetailsModel& model,
                           const std::optional<std::filesystem::path>& config);
// The same with the model of this build and the user's config folder.
void export_details_worker(core::Sender<VideoDetails> details, ExportDetailsSource source);

}  // namespace kr::export_
