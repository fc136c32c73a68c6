#include "library/narration/voice_list_refresh.hpp"

#include <system_error>
#include <utility>

#include "core/files.hpp"
#include "core/jobs.hpp"
#include "core/json/json_reader.hpp"
#include "core/json/json_writer.hpp"
#include "core/log.hpp"
#include "core/project_error.hpp"
#include "net/backend.hpp"
#include "library/voices/my_voice.hpp"

namespace kr::library {

namespace fs = std::filesystem;

namespace {

constexpr auto kRefreshGap = std::chrono::seconds(60);
constexpr std::uint64_t kListTimeLimitSeconds = 15;

}  // namespace

std::optional<fs::path> voice_catalog_path() {
  auto folder = voice_previews_folder();
  if (!folder) return std::nullopt;
  return *folder / "voice-catalog.json";
}

void voice_list_refresh_job(std::optional<fs::path> path, speech::CloudVoiceCatalogue& catalogue) {
  const auto log = core::logger("kr_library::narration");
  core::Json body = core::Json::object();
  body["action"] = "list";
  auto reply = net::call_backend_function("voice", body, kListTimeLimitSeconds);
  if (!reply) {
    log->info("voice list not loaded: {}", reply.error());
    return;
  }
  // Written as it came, once the catalogue has taken it.
  std::string text = core::write_json_compact(*reply);
  if (!speech::apply_backend_voice_list(std::move(*reply), catalogue)) {
    log->warn("the backend's voice list lacks the core voices; keeping the current list");
    return;
  }
  if (!path) return;
  std::error_code ignored;
  fs::create_directories(path->parent_path(), ignored);
  if (auto written = core::atomic_write(*path, text); !written) {
    log->debug("the voice list was not saved: {}", core::project_error_display(written.error()));
  }
}

VoiceListRefresher::VoiceListRefresher(speech::CloudVoiceCatalogue& catalogue, Clock now)
    : catalogue_(catalogue), now_(std::move(now)) {}

VoiceListRefresher::~VoiceListRefresher() { wait(); }

bool VoiceListRefresher::spawn() {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  if (last_start_ && (now < *last_start_ || now - *last_start_ < kRefreshGap)) return false;
  last_start_ = now;
  // The refresh before ended long ago (its request has 15 s); join it to
  // keep one thread at most.
  if (thread_.joinable()) thread_.join();
  thread_ = core::spawn_named("voice-list", [path = voice_catalog_path(), &catalogue = catalogue_] {
    voice_list_refresh_job(path, catalogue);
  });
  return true;
}

void VoiceListRefresher::wait() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) thread_.join();
}

VoiceListRefresher& process_voice_list_refresher() {
  static VoiceListRefresher* refresher = new VoiceListRefresher(speech::process_cloud_voices());
  return *refresher;
}

bool spawn_voice_list_refresh(VoiceListRefresher& refresher) { return refresher.spawn(); }

void load_cached_voice_catalog(VoiceListRefresher& refresher) {
  if (auto path = voice_catalog_path()) {
    if (auto text = core::read_file(*path)) {
      if (auto value = core::parse_json(*text)) speech::apply_backend_voice_list(std::move(*value), refresher.catalogue());
    }
  }
  refresher.spawn();
}

void load_cached_voice_catalog_once() {
  static std::once_flag once;
  std::call_once(once, [] { load_cached_voice_catalog(); });
}

}  // namespace kr::library
