#pragma once
// A scripted AgentHost for tests: it records every call with its arguments
// and answers what the test scripted.
//
//   auto host = std::make_shared<kr::agent::testing::FakeHost>();
//   host->search_photos = [](std::string_view) { return kr::agent::TextResult<Json>(photos); };
//   host->grab_stills = FakeHost::answers<std::vector<JpegImage>>({stills, fail("no frame")});
//   context.host = host;
//   ... run the tool ...
//   EXPECT_EQ(host->call_texts(), (std::vector<std::string>{R"(host_search_photos {"query":"sea"})"}));
//
// Each operation has a handler member named after it (without "host_"); an
// operation whose handler is empty answers "FakeHost: nothing scripted for
// host_<name>", so a tool that calls the editor unexpectedly fails visibly.
// `host_options` answers `options` unless `options_handler` is set.
// `apply_preset` receives the project and may change it before answering, as
// the real host does. The log is guarded by a mutex; the handlers are set
// before the host is shared and run on the calling thread.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent/host.hpp"

namespace kr::agent::testing {

class FakeHost : public AgentHost {
 public:
  // One recorded call: the operation's name ("host_use_photo") and its
  // arguments as a JSON object (the project of apply_preset is left out).
  struct Call {
    std::string operation;
    core::Json arguments;
  };

  // A handler for any operation answering T: the scripted answers, one per
  // call in order; the last one also answers every later call.
  template <class T>
  static auto answers(std::vector<TextResult<T>> script) {
    auto queue = std::make_shared<std::deque<TextResult<T>>>(script.begin(), script.end());
    return [queue](auto&&...) -> TextResult<T> {
      if (queue->empty()) return fail(std::string("FakeHost: the script ran out"));
      TextResult<T> answer = queue->front();
      if (queue->size() > 1) queue->pop_front();
      return answer;
    };
  }

  core::Json options = core::Json::object();
  std::function<core::Json()> options_handler;
  std::function<TextResult<void>(std::string_view, project::Project&)> apply_preset;
  std::function<TextResult<core::Json>(std::string_view)> search_photos;
  std::function<TextResult<core::Json>(std::string_view)> use_photo;
  std::function<TextResult<core::Json>(std::string_view, bool)> search_music;
  std::function<TextResult<core::Json>(std::string_view)> use_music;
  std::function<TextResult<core::Json>(std::string_view, bool)> favorite_music;
  std::function<TextResult<std::string>(std::string_view)> import_audio;
  std::function<TextResult<std::string>(std::string_view)> import_file;
  std::function<TextResult<std::vector<MotionSection>>()> read_motion_frames;
  std::function<TextResult<std::vector<JpegImage>>(std::span<const double>)> grab_stills;
  std::function<TextResult<project::MediaItem>(std::string_view)> add_media_file;
  std::function<TextResult<NarrationTake>(std::string_view, std::string_view, double,
                                          std::optional<std::string_view>)>
      synthesize_narration;

  // Every call so far, oldest first.
  std::vector<Call> calls() const;
  // The calls as "operation {compact arguments}" lines.
  std::vector<std::string> call_texts() const;
  void clear_calls();

  core::Json host_options() override;
  TextResult<void> host_apply_preset(std::string_view name, project::Project& project) override;
  TextResult<core::Json> host_search_photos(std::string_view query) override;
  TextResult<core::Json> host_use_photo(std::string_view photo_id) override;
  TextResult<core::Json> host_search_music(std::string_view query, bool instrumental) override;
  TextResult<core::Json> host_use_music(std::string_view track_id) override;
  TextResult<core::Json> host_favorite_music(std::string_view track, bool favorite) override;
  TextResult<std::string> host_import_audio(std::string_view url) override;
  TextResult<std::string> host_import_file(std::string_view path) override;
  TextResult<std::vector<MotionSection>> host_read_motion_frames() override;
  TextResult<std::vector<JpegImage>> host_grab_stills(
      std::span<const double> source_times_ms) override;
  TextResult<project::MediaItem> host_add_media_file(std::string_view path) override;
  TextResult<NarrationTake> host_synthesize_narration(
      std::string_view text, std::string_view voice_id, double speed,
      std::optional<std::string_view> language) override;

 private:
  void record(std::string_view operation, core::Json arguments);

  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace kr::agent::testing
