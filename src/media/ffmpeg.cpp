#include "media/ffmpeg.hpp"

#include <cstdlib>

#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/utf8.hpp"

namespace kr::media {
namespace {

namespace fs = std::filesystem;

// An existing regular file, links followed (a folder, a FIFO or a device
// does not count).
bool regular_file_exists(const fs::path& path) {
  if (path.empty()) return false;
  const auto info = core::file_status(path);
  return info && info->is_regular();
}

std::optional<std::string> environment_text(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<fs::path> locate_tool_in(const ToolSearch& search) {
  if (search.override_value && regular_file_exists(*search.override_value)) return fs::path(*search.override_value);
  if (search.program_dir) {
    for (std::string_view folder : kToolFoldersBesideProgram) {
      fs::path candidate = *search.program_dir / folder / search.name;
      if (regular_file_exists(candidate)) return candidate;
    }
  }
  if (search.search_path) {
    if (auto found = platform::find_executable_on_path(search.name, *search.search_path)) return found;
  }
  for (const fs::path& folder : search.fixed_dirs) {
    fs::path candidate = folder / search.name;
    if (regular_file_exists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> locate_tool(std::string_view name, std::string_view override_var) {
  ToolSearch search;
  search.name = std::string(name);
  search.override_value = environment_text(override_var);
  if (search.override_value && !core::is_valid_utf8(*search.override_value)) search.override_value.reset();
  if (auto self = platform::current_executable()) search.program_dir = self->parent_path();
  search.search_path = environment_text("PATH");
  auto found = locate_tool_in(search);
  auto log = core::logger("kr_media::ffmpeg");
  if (found) log->debug("{} found at {}", name, found->string());
  else log->debug("{} not found", name);
  return found;
}

const std::optional<fs::path>& OnceLocation::get() {
  if (ready_.load(std::memory_order_acquire)) return value_;
  std::lock_guard lock(mutex_);
  if (!ready_.load(std::memory_order_relaxed)) {
    value_ = locate_();
    ready_.store(true, std::memory_order_release);
  }
  return value_;
}

void OnceLocation::forget() {
  std::lock_guard lock(mutex_);
  ready_.store(false, std::memory_order_release);
  value_.reset();
}

namespace {
OnceLocation& ffmpeg_once() {
  static OnceLocation once([] { return locate_tool("ffmpeg", "KR_FFMPEG"); });
  return once;
}
OnceLocation& ffprobe_once() {
  static OnceLocation once([] { return locate_tool("ffprobe", "KR_FFPROBE"); });
  return once;
}
}  // namespace

const std::optional<fs::path>& ffmpeg_location() { return ffmpeg_once().get(); }
const std::optional<fs::path>& ffprobe_location() { return ffprobe_once().get(); }

platform::Command ffmpeg_command_for(const fs::path& ffmpeg) {
  platform::Command command(ffmpeg);
  command.no_console_window = true;
  command.args_from({"-hide_banner", "-nostdin", "-loglevel", "error"});
  return command;
}

Result<platform::Command, MediaError> ffmpeg_base_command() {
  const auto& location = ffmpeg_location();
  if (!location) return fail(MediaError::ffmpeg_not_found(MediaTool::Ffmpeg));
  return ffmpeg_command_for(*location);
}

namespace {
// The second word of a line, words being the runs between Unicode white space.
std::optional<std::string_view> second_word(std::string_view line) {
  int index = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t start = i;
    if (core::is_unicode_white_space(core::next_code_point(line, i))) continue;
    std::size_t end = i;
    while (end < line.size()) {
      std::size_t next = end;
      if (core::is_unicode_white_space(core::next_code_point(line, next))) break;
      end = next;
    }
    if (++index == 2) return line.substr(start, end - start);
    i = end;
  }
  return std::nullopt;
}
}  // namespace

std::string_view listing_flag(FfmpegListing listing) {
  switch (listing) {
    case FfmpegListing::Encoders: return "-encoders";
    case FfmpegListing::Filters: return "-filters";
    case FfmpegListing::Devices: return "-devices";
  }
  return {};
}

bool listing_names(std::string_view listing, std::string_view name) {
  std::size_t line_start = 0;
  while (line_start < listing.size()) {
    std::size_t line_end = listing.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = listing.size();
    std::string_view line = listing.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (second_word(line) == name) return true;
  }
  return false;
}

const std::string& FfmpegCapabilities::listing(FfmpegListing which) {
  Listing& listing = listings_[static_cast<std::size_t>(which)];
  if (listing.ready.load(std::memory_order_acquire)) return listing.text;
  std::lock_guard lock(listing.mutex);
  if (listing.ready.load(std::memory_order_relaxed)) return listing.text;
  listing.text.clear();
  if (auto command = base_command_()) {
    command->arg(std::string(listing_flag(which)));
    auto out = platform::run_to_completion(*command, {.time_limit = kShortRunLimit});
    if (out) listing.text = core::utf8_lossy(out->stdout_bytes);
    else core::logger("kr_media::ffmpeg")->warn("ffmpeg {} could not run: {}", listing_flag(which), out.error().message());
  }
  listing.ready.store(true, std::memory_order_release);
  return listing.text;
}

bool FfmpegCapabilities::lists(FfmpegListing which, std::string_view name) {
  return listing_names(listing(which), name);
}

bool FfmpegCapabilities::encoder_works(std::string_view encoder, std::string_view pixel_format) {
  std::string key = std::string(encoder) + "/" + std::string(pixel_format);
  {
    std::lock_guard lock(cache_mutex_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  }
  bool works = false;
  if (lists(FfmpegListing::Encoders, encoder)) {
    if (auto command = base_command_()) {
      command->args_from({"-f", "lavfi", "-i", "color=c=gray:s=64x64:d=0.1", "-c:v"});
      command->arg(std::string(encoder));
      command->arg("-pix_fmt");
      command->arg(std::string(pixel_format));
      command->args_from({"-f", "null", "-"});
      if (auto child = platform::Process::spawn(*command)) {
        auto status = child->wait_for(kShortRunLimit);
        works = status && *status && (*status)->success();
        // A test that ran out of time is killed when `child` goes.
      }
    }
  }
  core::logger("kr_media::ffmpeg")->debug("encoder test {}: {}", key, works);
  std::lock_guard lock(cache_mutex_);
  cache_[key] = works;
  return works;
}

void FfmpegCapabilities::forget() {
  for (Listing& listing : listings_) {
    std::lock_guard lock(listing.mutex);
    listing.ready.store(false, std::memory_order_release);
    listing.text.clear();
  }
  std::lock_guard lock(cache_mutex_);
  cache_.clear();
}

FfmpegCapabilities& process_ffmpeg_capabilities() {
  static FfmpegCapabilities capabilities([] { return ffmpeg_base_command(); });
  return capabilities;
}

bool ffmpeg_lists(FfmpegListing listing, std::string_view name) {
  return process_ffmpeg_capabilities().lists(listing, name);
}

bool encoder_listed(std::string_view name) { return ffmpeg_lists(FfmpegListing::Encoders, name); }

bool encoder_works(std::string_view encoder, std::string_view pixel_format) {
  return process_ffmpeg_capabilities().encoder_works(encoder, pixel_format);
}

void reset_media_tools_for_testing() {
  ffmpeg_once().forget();
  ffprobe_once().forget();
  process_ffmpeg_capabilities().forget();
}

Result<fs::path, MediaError> media_input_path(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return fail(MediaError::io_error(ec));
  if (const auto info = core::file_status(absolute); info && !info->is_regular())
    return fail(MediaError::probe(path.string() + " is not a regular file"));
  return absolute;
}

std::vector<std::string> input_file_options(const fs::path& input, InputOrigin origin) {
  std::vector<std::string> options{"-protocol_whitelist", "file"};
  if (origin == InputOrigin::OwnRecording && input.extension() == ".m3u8") {
    options.push_back("-allowed_extensions");
    options.push_back("ALL");
  }
  return options;
}

std::string failed_status_text(const platform::ExitStatus& status, bool timed_out) {
  if (timed_out) return "no result within " + std::to_string(kShortRunLimit.count()) + " s";
  return status.text();
}

}  // namespace kr::media
