#pragma once
// Finding and running ffmpeg and ffprobe: the tool lookup, the command every
// ffmpeg run starts from, and what the installed ffmpeg offers (its encoder,
// filter and device listings, and which encoders work).

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "media/media_error.hpp"
#include "platform/process.hpp"

namespace kr::media {

// How long a short tool run (a probe, the encoder listing, an encoder test)
// may take before it is killed: a path that blocks ffmpeg must not hang the
// program.
inline constexpr std::chrono::seconds kShortRunLimit{30};

// Folders beside the running program where a bundled tool may sit, relative
// to the program's own folder, in the order they are tried.
inline constexpr std::string_view kToolFoldersBesideProgram[] = {
    "",
    "../Resources/bin/",
    "bin/",
    "../ffmpeg-static/windows-x86_64/",
    "../ffmpeg-static/linux-x86_64/",
    "../ffmpeg-static/arm64/",
    "../ffmpeg-static/x86_64/",
};

// Everything the tool lookup looks at, so that it can run on a made-up tree.
struct ToolSearch {
  std::string name;                                // the bare tool name, "ffmpeg"
  std::optional<std::string> override_value;       // the override variable's value
  std::optional<std::filesystem::path> program_dir;  // the running program's folder
  std::optional<std::string> search_path;          // the value of PATH
  std::vector<std::filesystem::path> fixed_dirs{"/opt/homebrew/bin", "/usr/local/bin"};
};

// Finds a tool; the first hit wins, and no problem on the way is reported:
// 1. the override, when it names an existing regular file (links followed);
// 2. the tool in each folder beside the program, in table order;
// 3. the first executable regular file of that name in the PATH folders;
// 4. the fixed folders, in order.
std::optional<std::filesystem::path> locate_tool_in(const ToolSearch& search);

// `locate_tool_in` with this process's environment: the variable
// `override_var` (taken only when it is valid UTF-8), the folder of the
// running program and PATH.
std::optional<std::filesystem::path> locate_tool(std::string_view name, std::string_view override_var);

// A location computed at most once. Concurrent first readers wait for the one
// lookup; later reads take no lock. An absent result is kept like a found one.
class OnceLocation {
 public:
  explicit OnceLocation(std::function<std::optional<std::filesystem::path>()> locate)
      : locate_(std::move(locate)) {}
  OnceLocation(const OnceLocation&) = delete;
  OnceLocation& operator=(const OnceLocation&) = delete;

  const std::optional<std::filesystem::path>& get();
  // Forgets the stored result so that the next `get` looks again. Only for
  // tests, while no other thread uses the location.
  void forget();

 private:
  std::function<std::optional<std::filesystem::path>()> locate_;
  std::mutex mutex_;
  std::atomic<bool> ready_{false};
  std::optional<std::filesystem::path> value_;
};

// The process-wide locations: `locate_tool("ffmpeg", "KR_FFMPEG")` and
// `locate_tool("ffprobe", "KR_FFPROBE")`, each looked up on first use.
const std::optional<std::filesystem::path>& ffmpeg_location();
const std::optional<std::filesystem::path>& ffprobe_location();

// A command for the given ffmpeg with the arguments every run shares
// ("-hide_banner", "-nostdin", "-loglevel", "error") and no console window.
// All three standard streams go to the null device until the caller says
// otherwise.
platform::Command ffmpeg_command_for(const std::filesystem::path& ffmpeg);

// `ffmpeg_command_for(ffmpeg_location())`, or FfmpegNotFound.
Result<platform::Command, MediaError> ffmpeg_base_command();

// The listings ffmpeg prints of what it offers, and the flag that asks for
// each ("-encoders", "-filters", "-devices").
enum class FfmpegListing { Encoders, Filters, Devices };
std::string_view listing_flag(FfmpegListing listing);

// True when a line of a listing has `name` as its second word (words
// separated by Unicode white space; exact and case-sensitive: "x11grab"
// matches " D  x11grab  X11 screen capture", a name found in another place of
// a line or merely beginning a longer word does not).
bool listing_names(std::string_view listing, std::string_view name);

// What an ffmpeg offers: its listings, and whether an encoder accepts a pixel
// format, each asked of ffmpeg at most once and then remembered.
class FfmpegCapabilities {
 public:
  using BaseCommand = std::function<Result<platform::Command, MediaError>()>;
  explicit FfmpegCapabilities(BaseCommand base_command) : base_command_(std::move(base_command)) {}
  FfmpegCapabilities(const FfmpegCapabilities&) = delete;
  FfmpegCapabilities& operator=(const FfmpegCapabilities&) = delete;

  // What ffmpeg printed for the listing's flag on its standard output
  // (lossily decoded; the exit status is not looked at), or "" when ffmpeg is
  // missing or could not run, so every question about it is answered no.
  // Got on first use; concurrent first askers wait for the one run.
  const std::string& listing(FfmpegListing listing);
  bool lists(FfmpegListing listing, std::string_view name);
  // Whether a short test encode of a grey 64 x 64 picture with `encoder` and
  // `pixel_format` succeeds. Never fails: every failure answers false, and
  // every answer is kept (two concurrent first askers may both test).
  bool encoder_works(std::string_view encoder, std::string_view pixel_format);

  // Forgets everything learnt. Only for tests, while no other thread asks.
  void forget();

 private:
  struct Listing {
    std::mutex mutex;
    std::atomic<bool> ready{false};
    std::string text;
  };
  BaseCommand base_command_;
  std::array<Listing, 3> listings_;
  std::mutex cache_mutex_;
  std::map<std::string, bool, std::less<>> cache_;
};

// The process-wide capabilities, asked with `ffmpeg_base_command`, and the
// questions asked of them.
FfmpegCapabilities& process_ffmpeg_capabilities();
bool ffmpeg_lists(FfmpegListing listing, std::string_view name);
bool encoder_listed(std::string_view name);  // ffmpeg_lists(FfmpegListing::Encoders, name)
bool encoder_works(std::string_view encoder, std::string_view pixel_format);

// Forgets the process-wide tool locations and encoder answers, so that a test
// can point KR_FFMPEG or KR_FFPROBE elsewhere. Only for tests, while no other
// thread uses the media tools.
void reset_media_tools_for_testing();

// The path a document names, made ready to hand to a tool: refused when it
// exists but is not a regular file (a FIFO or a device would block the tool
// forever, a folder is no media), and made absolute, so that ffmpeg never
// reads it as an option or as a protocol ("http:", "concat:"). A missing file
// passes: the tool itself reports it.
Result<std::filesystem::path, MediaError> media_input_path(const std::filesystem::path& path);

// Where an input file comes from.
enum class InputOrigin {
  Foreign,       // a document's or an imported file: held to ffmpeg's media extensions
  OwnRecording,  // a playlist the program recorded itself: segments of any extension
};

// The input options that go before "-i" (or before ffprobe's input): only
// local files may be opened, whatever the file holds (ffmpeg recognises a
// playlist by its content, also under another name, and would follow its
// links to any protocol); a playlist of the program's own recording (the
// extension exactly "m3u8") may also name segment files of any extension.
std::vector<std::string> input_file_options(const std::filesystem::path& input, InputOrigin origin);

// The text of a tool that ended without success, for FfmpegFailed: the exit
// status text, or the time limit when the tool had to be killed.
std::string failed_status_text(const platform::ExitStatus& status, bool timed_out);

}  // namespace kr::media
