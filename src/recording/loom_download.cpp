#include "recording/loom_download.hpp"

#include <fcntl.h>

#include <algorithm>
#include <set>
#include <system_error>

#include "core/files.hpp"
#include "core/log.hpp"
#include "core/posix_file.hpp"
#include "core/utf8.hpp"
#include "media/probe.hpp"
#include "net/url.hpp"
#include "platform/process.hpp"
#include "recording/ffmpeg_tools.hpp"
#include "recording/hls_playlist.hpp"
#include "recording/loom_lookup.hpp"
#include "recording/video_probe.hpp"

namespace kr::recording {
namespace {

constexpr std::size_t kDirectBuffer = 256 * 1024;
constexpr std::size_t kSegmentBuffer = 64 * 1024;
constexpr std::size_t kPlaylistLimit = 10 * 1024 * 1024;
constexpr double kFilesShare = 0.95;

constexpr std::string_view kStoppedBeforeEnd = "The download from Loom stopped before the end. Try again.";
constexpr std::string_view kNotAWholeVideo =
    "What Loom sent is not a whole video: the download stopped before the end or holds something else. Try again.";
constexpr std::string_view kEmptyPlaylist = "Loom's playlist for this video is empty.";
constexpr std::string_view kRefusedPlaylist = "Loom's playlist for this video could not be read.";

const std::shared_ptr<spdlog::logger>& log() {
  static const auto logger = core::logger("kr_recording::loom");
  return logger;
}

RecordingError cancelled() { return RecordingError::capture("cancelled"); }

RecordingError refused(std::string_view what, int status) {
  return RecordingError::capture("Loom refused " + std::string(what) + " (" + std::to_string(status) +
                                 "). Try again in a moment.");
}

RecordingError part_too_large() {
  return RecordingError::capture("A part of the Loom video is larger than " + core::size_limit_text(kLoomPartLimit) +
                                 ", more than a part of a video holds. Try again.");
}

RecordingError too_large(std::uint64_t limit) {
  return RecordingError::capture("The Loom video is larger than " + core::size_limit_text(limit) +
                                 ", the most Kestrova imports.");
}

// The requests of a download: the service's settings, and a floor under the
// speed, since a video has no time limit as a whole.
net::ClientSettings download_client_settings(const LoomSettings& settings) {
  net::ClientSettings client = loom_client_settings();
  client.low_speed = net::download_low_speed(settings.low_speed_period);
  return client;
}

// A file written from the start, replacing what was there.
class OutputFile {
 public:
  static Result<OutputFile, std::error_code> create(const std::filesystem::path& path) {
    KR_TRY_ASSIGN(core::FileDescriptor file, core::FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC));
    return OutputFile(std::move(file));
  }

  Result<void, std::error_code> write(std::span<const std::byte> bytes) {
    return core::write_all(file_.get(),
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  Result<void, std::error_code> close() { return file_.close(); }

 private:
  explicit OutputFile(core::FileDescriptor file) : file_(std::move(file)) {}
  core::FileDescriptor file_;
};

// The error of a failed request: "cancelled" or "Could not reach Loom" with
// the failure's kind.
RecordingError request_failure(const net::TransportError& error) {
  if (error.kind == net::TransportKind::Cancelled) return cancelled();
  return could_not_reach_loom(error.kind_name());
}

// The error of a failed body read: a cut body stopped before the end, a
// cancel is "cancelled", anything else could not reach Loom for its reason.
RecordingError read_failure(const net::TransportError& error) {
  if (error.kind == net::TransportKind::BodyCut) return RecordingError::capture(std::string(kStoppedBeforeEnd));
  if (error.kind == net::TransportKind::Cancelled) return cancelled();
  return could_not_reach_loom(error.detail.empty() ? error.kind_name() : std::string_view(error.detail));
}

// The same for the video's own bytes, which may not go past `limit`.
RecordingError video_read_failure(const net::TransportError& error, std::uint64_t limit) {
  if (error.kind == net::TransportKind::BodyTooLarge) return too_large(limit);
  return read_failure(error);
}

net::Request download_request(std::string_view url, const std::optional<std::string>& cookie,
                              const std::atomic<bool>& cancel) {
  net::Request request = net::Request::get(std::string(url));
  request.header("Accept", "*/*");
  if (cookie) request.header("Cookie", *cookie);
  request.cancelled = [&cancel] { return cancel.load(std::memory_order_relaxed); };
  return request;
}

// Removes a folder with everything in it when the scope ends.
class RemovedAtEnd {
 public:
  explicit RemovedAtEnd(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~RemovedAtEnd() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

 private:
  std::filesystem::path folder_;
};

// The bytes an import may still take: the video's limit less what its files
// took so far.
struct ByteBudget {
  std::uint64_t limit = 0;
  std::uint64_t used = 0;
  std::uint64_t left() const { return limit - used; }
};

// Fetches one file of an HLS presentation into `path`, within `budget`.
Result<void, RecordingError> fetch_part(const net::Client& client, const PlaylistFile& file,
                                        const std::filesystem::path& path, const std::optional<std::string>& cookie,
                                        const std::atomic<bool>& cancel, std::vector<std::byte>& buffer,
                                        ByteBudget& budget) {
  auto response = client.send(download_request(file.url, cookie, cancel));
  if (!response) return fail(request_failure(response.error()));
  if (response->status() >= 400) return fail(refused("part of the video", response->status()));
  // A part is a few seconds of the video: one that goes on and on is no part.
  const bool part_bound = kLoomPartLimit < budget.left();
  response->limit_body(std::min(budget.left(), kLoomPartLimit));
  auto out = OutputFile::create(path);
  if (!out) return fail(RecordingError::io(path, out.error()));
  std::uint64_t total = 0;
  while (true) {
    auto count = response->read(buffer);
    if (!count && part_bound && count.error().kind == net::TransportKind::BodyTooLarge) return fail(part_too_large());
    if (!count) return fail(video_read_failure(count.error(), budget.limit));
    if (*count == 0) break;
    if (auto written = out->write(std::span(buffer).first(*count)); !written) {
      return fail(could_not_reach_loom(written.error().message()));
    }
    total += *count;
    budget.used += *count;
  }
  if (auto closed = out->close(); !closed) return fail(could_not_reach_loom(closed.error().message()));
  // A segment shorter than its announced length would make a shorter video
  // that looks complete.
  if (const auto length = response->content_length(); length && total < *length) {
    return fail(RecordingError::capture(std::string(kStoppedBeforeEnd)));
  }
  return {};
}

Result<void, RecordingError> run_remux(const std::vector<std::string>& inputs, const std::vector<PlaylistFile>& files,
                                       const std::filesystem::path& work, const std::filesystem::path& output) {
  KR_TRY_ASSIGN(const std::filesystem::path program, ffmpeg_path());
  std::error_code error;
  std::filesystem::path absolute_program = std::filesystem::absolute(program, error);
  if (error) absolute_program = program;
  const std::filesystem::path absolute_output = std::filesystem::absolute(output, error);
  if (error) return fail(RecordingError::io(output, error));

  platform::Command command(absolute_program);
  command.args = loom_remux_arguments(inputs, files, absolute_output);
  command.working_dir = work;
  command.no_console_window = true;
  auto finished = platform::run_to_completion(std::move(command));
  if (!finished) return fail(ffmpeg_capture_error(finished.error()));
  if (!finished->status.success()) {
    const std::string line = last_error_line(finished->stderr_bytes);
    log()->warn("[Loom] ffmpeg {}: {}", finished->status.text(), line);
    return fail(RecordingError::capture("Could not put the Loom video together: " + line));
  }
  return {};
}

}  // namespace

Result<void, RecordingError> loom_download_file(std::string_view url, const std::filesystem::path& output,
                                                const LoomProgress& progress, const std::atomic<bool>& cancel,
                                                const LoomSettings& settings) {
  log()->info("[Loom] downloading {}", net::url_for_log(url));
  const net::Client client(download_client_settings(settings));
  auto response = client.send(download_request(url, std::nullopt, cancel));
  if (!response) return fail(request_failure(response.error()));
  if (response->status() >= 400) return fail(refused("the download", response->status()));
  const std::uint64_t length = response->content_length().value_or(0);
  response->limit_body(settings.max_video_bytes);

  auto out = OutputFile::create(output);
  if (!out) return fail(RecordingError::io(output, out.error()));
  std::vector<std::byte> buffer(kDirectBuffer);
  std::uint64_t total = 0;
  while (true) {
    if (cancel.load(std::memory_order_relaxed)) return fail(cancelled());
    auto count = response->read(buffer);
    if (!count) return fail(video_read_failure(count.error(), settings.max_video_bytes));
    if (*count == 0) break;
    if (auto written = out->write(std::span(buffer).first(*count)); !written) {
      return fail(RecordingError::io(output, written.error()));
    }
    total += *count;
    if (length > 0 && progress) progress(std::min(1.0, static_cast<double>(total) / static_cast<double>(length)));
  }
  if (auto closed = out->close(); !closed) return fail(RecordingError::io(output, closed.error()));
  if (length > 0 && total < length) return fail(RecordingError::capture(std::string(kStoppedBeforeEnd)));
  // A server that closes early without having said the length, or sends
  // something after the video, sends what looks like a whole body.
  if (auto whole = check_whole_video(output); !whole) {
    log()->warn("[Loom] the download is no whole video: {}", whole.error());
    return fail(RecordingError::capture(std::string(kNotAWholeVideo)));
  }
  log()->info("[Loom] downloaded {} bytes", total);
  return {};
}

Result<std::string, RecordingError> loom_fetch_text(const net::Client& client, std::string_view url,
                                                    const std::optional<std::string>& cookie) {
  static const std::atomic<bool> never{false};
  auto response = client.send(download_request(url, cookie, never));
  if (!response) return fail(request_failure(response.error()));
  if (response->status() >= 400) return fail(refused("the download", response->status()));
  auto text = response->read_to_string(kPlaylistLimit);
  if (!text) return fail(read_failure(text.error()));
  return core::utf8_lossy(*text);
}

Result<void, RecordingError> loom_download_and_remux(std::string_view url, const std::filesystem::path& output,
                                                     const LoomProgress& progress, const std::atomic<bool>& cancel,
                                                     const LoomSettings& settings) {
  log()->info("[Loom] fetching the playlist {}", net::url_for_log(url));
  const net::Client client(download_client_settings(settings));
  // The signing cookie is meant for the host that signed the address; a
  // playlist may name other hosts, which must not receive it.
  const std::optional<std::string> cookie = cloudfront_cookie_header(url);
  const auto source_host = net::parse_url(url);
  const auto cookie_for = [&](std::string_view target) -> std::optional<std::string> {
    const auto parts = net::parse_url(target);
    if (!cookie || !source_host || !parts || parts->host != source_host->host) return std::nullopt;
    return cookie;
  };

  KR_TRY_ASSIGN(const std::string master, loom_fetch_text(client, url, cookie));
  const auto choice = read_master_playlist(master, url);
  std::vector<std::pair<std::string, std::string_view>> playlists = {{choice ? choice->video_url : std::string(url), "v"}};
  if (choice && choice->audio_url) playlists.emplace_back(*choice->audio_url, "a");

  const std::filesystem::path work = loom_work_folder(output);
  std::error_code error;
  std::filesystem::remove_all(work, error);
  if (std::filesystem::create_directories(work, error); error) return fail(RecordingError::io(work, error));
  const RemovedAtEnd remove_work(work);

  std::vector<std::string> inputs;
  std::vector<PlaylistFile> files;
  for (const auto& [playlist_url, prefix] : playlists) {
    std::string text;
    if (playlist_url == url) {
      text = master;
    } else {
      KR_TRY_ASSIGN(text, loom_fetch_text(client, playlist_url, cookie_for(playlist_url)));
    }
    auto localized = localize_media_playlist(text, playlist_url, prefix);
    if (!localized) {
      log()->warn("[Loom] refused the playlist {}: {}", net::url_for_log(playlist_url), localized.error());
      return fail(RecordingError::capture(std::string(kRefusedPlaylist)));
    }
    LocalizedPlaylist local = std::move(*localized);
    const std::string name = std::string(prefix) + ".m3u8";
    const std::filesystem::path path = work / name;
    auto out = OutputFile::create(path);
    if (!out) return fail(RecordingError::io(path, out.error()));
    if (auto written = out->write(std::as_bytes(std::span(local.text))); !written) {
      return fail(RecordingError::io(path, written.error()));
    }
    if (auto closed = out->close(); !closed) return fail(RecordingError::io(path, closed.error()));
    inputs.push_back(name);
    files.insert(files.end(), std::make_move_iterator(local.files.begin()), std::make_move_iterator(local.files.end()));
  }
  if (files.empty()) return fail(RecordingError::capture(std::string(kEmptyPlaylist)));

  log()->info("[Loom] fetching {} files", files.size());
  std::vector<std::byte> buffer(kSegmentBuffer);
  ByteBudget budget{settings.max_video_bytes};
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (cancel.load(std::memory_order_relaxed)) return fail(cancelled());
    KR_TRY(fetch_part(client, files[i], work / files[i].local_name, cookie_for(files[i].url), cancel, buffer, budget));
    if (progress) progress(static_cast<double>(i + 1) * kFilesShare / static_cast<double>(files.size()));
  }
  KR_TRY(run_remux(inputs, files, work, output));
  if (auto whole = check_whole_video(output); !whole) {
    log()->warn("[Loom] the video put together is not whole: {}", whole.error());
    return fail(RecordingError::capture(std::string(kNotAWholeVideo)));
  }
  log()->info("[Loom] remuxed into one video");
  return {};
}

Result<void, std::string> check_mp4_boxes(const std::filesystem::path& file) {
  auto opened = core::FileDescriptor::open(file, O_RDONLY);
  if (!opened) return fail("it cannot be opened: " + opened.error().message());
  const core::FileDescriptor& in = *opened;
  const auto status = core::file_status(in.get());
  if (!status) return fail(std::string("its size cannot be read"));
  const std::uint64_t size = status->size;
  std::uint64_t at = 0;
  int boxes = 0;
  bool media = false;
  while (at < size) {
    unsigned char head[16];
    const std::uint64_t want = std::min<std::uint64_t>(16, size - at);
    const auto got = want < 8 ? Result<std::size_t, std::error_code>(0)
                              : core::read_at(in.get(), std::span(reinterpret_cast<char*>(head), want), at);
    if (!got || *got != want)
      return fail("it ends inside a box header at byte " + std::to_string(at));
    std::uint64_t length = (std::uint64_t{head[0]} << 24) | (std::uint64_t{head[1]} << 16) |
                           (std::uint64_t{head[2]} << 8) | head[3];
    for (int i = 4; i < 8; ++i)
      if (head[i] < 0x20 || head[i] > 0x7e) return fail("something that is no box follows byte " + std::to_string(at));
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    if (length == 1) {
      if (want < 16) return fail("it ends inside a box header at byte " + std::to_string(at));
      length = 0;
      for (int i = 8; i < 16; ++i) length = (length << 8) | head[i];
      if (length < 16) return fail("the box at byte " + std::to_string(at) + " has no room for itself");
    } else if (length == 0) {
      length = size - at;  // the last box, to the end of the file
    } else if (length < 8) {
      return fail("the box at byte " + std::to_string(at) + " has no room for itself");
    }
    if (length > size - at)
      return fail("the box \"" + type + "\" at byte " + std::to_string(at) + " is cut short");
    if (boxes == 0 && type != "ftyp") return fail(std::string("it does not begin as an MP4 file"));
    if (type == "moov") media = true;
    at += length;
    ++boxes;
  }
  if (!media) return fail(std::string("it has no index of its media"));
  return {};
}

Result<void, std::string> check_whole_video(const std::filesystem::path& file) {
  KR_TRY(check_mp4_boxes(file));
  auto probe = ffprobe_json(file);
  if (!probe) return fail(probe.error().display());
  auto reaches = media::media_reaches_its_end(file, "v:0", probe->duration_ms);
  if (!reaches) return fail(reaches.error().display());
  if (!*reaches) return fail(std::string("its last second is missing"));
  return {};
}

std::filesystem::path loom_work_folder(const std::filesystem::path& output) {
  std::filesystem::path folder = output;
  folder.replace_extension("parts");
  return folder;
}

std::vector<std::string> loom_remux_arguments(const std::vector<std::string>& inputs,
                                              const std::vector<PlaylistFile>& files,
                                              const std::filesystem::path& output) {
  // The rewritten playlists name the fetched files only; should anything
  // else still reach ffmpeg, it may not fetch an address nor open a file of
  // another kind than those.
  std::set<std::string> extensions;
  for (const auto& file : files) extensions.insert(file.local_name.substr(file.local_name.rfind('.') + 1));
  std::string allowed;
  for (const auto& extension : extensions) allowed += (allowed.empty() ? "" : ",") + extension;
  std::vector<std::string> args = {"-y", "-nostdin", "-hide_banner", "-loglevel", "error"};
  for (const auto& input : inputs) {
    args.insert(args.end(), {"-protocol_whitelist", "file,crypto", "-allowed_extensions", allowed, "-i", input});
  }
  args.insert(args.end(), {"-map", "0:v:0", "-map", inputs.size() > 1 ? "1:a:0" : "0:a:0?", "-c", "copy", "-bsf:a",
                           "aac_adtstoasc", "-f", "mp4", "-movflags", "+faststart", output.string()});
  return args;
}

std::string last_error_line(std::string_view error_output) {
  const std::string text = core::utf8_lossy(error_output);
  if (text.empty()) return "ffmpeg failed";
  std::string_view rest = text;
  if (rest.ends_with('\n')) rest.remove_suffix(1);
  if (rest.ends_with('\r')) rest.remove_suffix(1);
  if (const auto newline = rest.rfind('\n'); newline != std::string_view::npos) rest.remove_prefix(newline + 1);
  if (rest.ends_with('\r')) rest.remove_suffix(1);
  return std::string(rest);
}

std::string sanitize_import_file_name(const std::optional<std::string>& title) {
  constexpr std::string_view kFallback = "Loom video";
  if (!title || title->empty()) return std::string(kFallback);
  const std::string valid = core::utf8_lossy(*title);
  std::string kept;
  for (std::size_t i = 0; i < valid.size();) {
    const char32_t c = core::next_code_point(valid, i);
    const bool control = c <= 0x1f || (c >= 0x7f && c <= 0x9f);
    if (control || std::u32string_view(U"?/\\*\"'`<>|:").find(c) != std::u32string_view::npos) continue;
    core::append_utf8(kept, c);
  }
  std::string_view name = core::trim_unicode_white_space(kept);
  while (name.ends_with('.')) name.remove_suffix(1);
  name = core::trim_unicode_white_space(name);
  std::size_t end = 0;
  for (int count = 0; count < 100 && end < name.size(); ++count) core::next_code_point(name, end);
  name = name.substr(0, end);
  return name.empty() ? std::string(kFallback) : std::string(name);
}

}  // namespace kr::recording
