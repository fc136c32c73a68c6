#pragma once
// Keeping the cloud voice catalogue current: at start-up the copy of the
// backend's voice list that an earlier run saved is applied, then the
// backend is asked for the current list on a short-lived thread, which
// applies it and saves it for the next start. A refresh is also asked for
// after each change of the narration language, at most once a minute.
//
// Nothing here is shown to the user: a failed request keeps the catalogue
// and the saved copy as they are and only logs (target
// "kr_library::narration").

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "speech/cloud_voices.hpp"

namespace kr::library {

// The saved copy of the backend's list: "voice-catalog.json" in the
// `voice-previews` folder of the per-user cache folder; none without a cache
// folder. Nothing is created.
std::optional<std::filesystem::path> voice_catalog_path();

// Asks the backend's "voice" function for the list ({"action": "list"}, 15 s)
// and hands a reply to `apply_backend_voice_list`. A reply the catalogue took
// is saved to `path` (when given) as compact JSON through a temporary file
// renamed over it, creating its folder; failures to save are ignored. A reply
// without the core voices changes nothing and is not saved.
void voice_list_refresh_job(std::optional<std::filesystem::path> path,
                            speech::CloudVoiceCatalogue& catalogue = speech::process_cloud_voices());

// The refreshes of one catalogue: at most one started per 60 seconds of its
// clock. The program uses the process's (`process_voice_list_refresher`);
// tests make their own with a clock they move.
class VoiceListRefresher {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit VoiceListRefresher(speech::CloudVoiceCatalogue& catalogue,
                              Clock now = [] { return std::chrono::steady_clock::now(); });
  // Waits for a refresh still under way.
  ~VoiceListRefresher();
  VoiceListRefresher(const VoiceListRefresher&) = delete;
  VoiceListRefresher& operator=(const VoiceListRefresher&) = delete;

  // Starts `voice_list_refresh_job` with `voice_catalog_path()` on a thread
  // of its own and returns true, unless the last start was less than 60
  // seconds ago by the clock (or the clock reads earlier than it): then
  // nothing is started. A failed request does not shorten the wait. Returns
  // at once; any thread.
  bool spawn();

  // Waits until the refresh last started has ended (tests).
  void wait();

  speech::CloudVoiceCatalogue& catalogue() const { return catalogue_; }

 private:
  speech::CloudVoiceCatalogue& catalogue_;
  Clock now_;
  std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> last_start_;
  std::thread thread_;
};

// The refresher of the process's catalogue (never destroyed, so a refresh
// under way at exit does not hold the exit up).
VoiceListRefresher& process_voice_list_refresher();

// `refresher.spawn()`: the narration panel calls it after a language change.
bool spawn_voice_list_refresh(VoiceListRefresher& refresher = process_voice_list_refresher());

// Applies the saved copy of the list, when there is one that reads as JSON
// (anything else is passed over without a message), then starts a refresh.
void load_cached_voice_catalog(VoiceListRefresher& refresher = process_voice_list_refresher());

// `load_cached_voice_catalog` of the process, run once per process whoever
// calls it how often: the application's start-up.
void load_cached_voice_catalog_once();

}  // namespace kr::library
