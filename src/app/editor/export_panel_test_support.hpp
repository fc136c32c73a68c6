#pragma once
// A stand-in export job for the export panel's tests: the test speaks the
// worker's messages itself.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "core/jobs.hpp"
#include "export/export_records.hpp"
#include "app/editor/export_panel_state.hpp"

namespace kr::app::testing {

// A job whose worker is the test: it speaks the messages itself.
struct FakeJob {
  core::Sender<export_::ExportProgress> worker;
  core::CancelFlag cancel;
};
inline FakeJob attach_job(ExportPanelState& panel) {
  auto [tx, rx] = core::make_channel<export_::ExportProgress>();
  core::CancelFlag cancel;
  panel.job.emplace(std::move(rx), std::thread{}, cancel);
  panel.started_at = std::chrono::steady_clock::now();
  return {std::move(tx), cancel};
}

inline export_::ExportFinished finished_with(std::filesystem::path video) { return export_::ExportFinished{std::move(video)}; }
inline export_::ExportFinished failed_with(std::string text) { return export_::ExportFinished{std::move(text)}; }

}  // namespace kr::app::testing
