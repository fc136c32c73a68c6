#include "media/ffmpeg.hpp"

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.hpp"
#include "media/media_test_support.hpp"
#include "media/probe.hpp"

namespace kr::media {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using kr::test::TempFolder;
using testing_support::write_script;

void touch_tool(const fs::path& path) {
  fs::create_directories(path.parent_path());
  write_script(path, "exit 0\n");
}

TEST(LocateTool, SearchOrderOnATemporaryTree) {
  struct Case {
    const char* name;
    std::vector<std::string> files;    // relative to the tree, made executable
    std::vector<std::string> folders;  // relative to the tree
    std::optional<std::string> override_value;  // relative to the tree
    std::vector<std::string> path_dirs;         // relative to the tree
    std::optional<std::string> expected;        // relative to the tree
  };
  const Case cases[] = {
      {"override file wins, whatever its name",
       {"custom-build", "app/ffmpeg", "p1/ffmpeg"}, {}, "custom-build", {"p1"}, "custom-build"},
      {"override folder is ignored", {"app/ffmpeg"}, {"dir"}, "dir", {}, "app/ffmpeg"},
      {"missing override is ignored", {"app/bin/ffmpeg"}, {}, "nothing-here", {}, "app/bin/ffmpeg"},
      {"program folder before its bin folder", {"app/ffmpeg", "app/bin/ffmpeg"}, {}, {}, {}, "app/ffmpeg"},
      {"../Resources/bin before bin", {"Resources/bin/ffmpeg", "app/bin/ffmpeg"}, {}, {}, {},
       "Resources/bin/ffmpeg"},
      {"bundled static builds in table order",
       {"ffmpeg-static/x86_64/ffmpeg", "ffmpeg-static/linux-x86_64/ffmpeg"}, {}, {}, {},
       "ffmpeg-static/linux-x86_64/ffmpeg"},
      {"a folder named ffmpeg beside the program is skipped", {"app/bin/ffmpeg"}, {"app/ffmpeg"}, {}, {},
       "app/bin/ffmpeg"},
      {"beside the program before the search path", {"app/bin/ffmpeg", "p1/ffmpeg"}, {}, {}, {"p1"},
       "app/bin/ffmpeg"},
      {"search path in order", {"p1/ffmpeg", "p2/ffmpeg"}, {}, {}, {"p2", "p1"}, "p2/ffmpeg"},
      {"search path before the fixed folders", {"p1/ffmpeg", "fixed1/ffmpeg"}, {}, {}, {"p1"}, "p1/ffmpeg"},
      {"fixed folders in order", {"fixed2/ffmpeg", "fixed1/ffmpeg"}, {}, {}, {}, "fixed1/ffmpeg"},
      {"nothing anywhere", {}, {"app/ffmpeg"}, {}, {"p1"}, std::nullopt},
  };
  for (const Case& c : cases) {
    TempFolder tree;
    fs::create_directories(tree / "app");
    for (const auto& f : c.files) touch_tool(tree / f);
    for (const auto& d : c.folders) fs::create_directories(tree / d);
    ToolSearch search;
    search.name = "ffmpeg";
    if (c.override_value) search.override_value = (tree / *c.override_value).string();
    search.program_dir = tree / "app";
    std::string path_var;
    for (const auto& d : c.path_dirs) path_var += (path_var.empty() ? "" : ":") + (tree / d).string();
    search.search_path = path_var;
    search.fixed_dirs = {tree / "fixed1", tree / "fixed2"};
    auto found = locate_tool_in(search);
    if (c.expected) {
      ASSERT_TRUE(found) << c.name;
      EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(tree / *c.expected)) << c.name;
    } else {
      EXPECT_FALSE(found) << c.name << ": " << found->string();
    }
  }
}

TEST(LocateTool, FindsTheSystemFfmpegWithoutAnySetting) {
  ScopedEnv no_override("KR_FFMPEG", std::nullopt);
  ScopedEnv no_probe_override("KR_FFPROBE", std::nullopt);
  EXPECT_EQ(locate_tool("ffmpeg", "KR_FFMPEG"), fs::path("/usr/bin/ffmpeg"));
  EXPECT_EQ(ffmpeg_location(), fs::path("/usr/bin/ffmpeg"));
  EXPECT_EQ(ffprobe_location(), fs::path("/usr/bin/ffprobe"));
}

TEST(LocateTool, LocationIsComputedOnceAndKeptEvenWhenAbsent) {
  std::atomic<int> calls{0};
  OnceLocation location([&] {
    ++calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the other readers pile up
    return std::optional<fs::path>{};
  });
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i) readers.emplace_back([&] { EXPECT_FALSE(location.get()); });
  for (auto& t : readers) t.join();
  EXPECT_FALSE(location.get());
  EXPECT_EQ(calls.load(), 1);
  location.forget();
  location.get();
  EXPECT_EQ(calls.load(), 2);
}

TEST(MediaTools, BaseCommandAndMissingTools) {
  {
    ScopedEnv override_env("KR_FFMPEG", "/usr/bin/ffmpeg");
    auto command = ffmpeg_base_command();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, fs::path("/usr/bin/ffmpeg"));
    EXPECT_EQ(command->args, (std::vector<std::string>{"-hide_banner", "-nostdin", "-loglevel", "error"}));
    EXPECT_TRUE(command->no_console_window);
    EXPECT_EQ(command->stdin_mode, platform::Stdio::Null);
  }
  if (fs::exists("/usr/local/bin/ffmpeg") || fs::exists("/usr/local/bin/ffprobe") ||
      fs::exists("/opt/homebrew/bin/ffprobe"))
    GTEST_SKIP() << "a copy in a fixed folder cannot be hidden";
  // Nothing on the search path: ffmpeg is missing, so every encoder answer is
  // false (and no process can be started for it).
  {
    ScopedEnv no_override("KR_FFMPEG", std::nullopt);
    ScopedEnv empty_path("PATH", "");
    EXPECT_EQ(ffmpeg_base_command().error(), MediaError::ffmpeg_not_found(MediaTool::Ffmpeg));
    EXPECT_FALSE(encoder_works("libx264", "yuv420p"));
    EXPECT_EQ(process_ffmpeg_capabilities().listing(FfmpegListing::Encoders), "");
    EXPECT_FALSE(ffmpeg_lists(FfmpegListing::Devices, "x11grab"));
  }
  // ffmpeg found, ffprobe missing: commands work, probes name ffprobe.
  {
    ScopedEnv ffmpeg_override("KR_FFMPEG", "/usr/bin/ffmpeg");
    ScopedEnv no_probe_override("KR_FFPROBE", std::nullopt);
    ScopedEnv empty_path("PATH", "");
    EXPECT_TRUE(ffmpeg_base_command());
    auto probed = probe_media("/nonexistent.mp4");
    ASSERT_FALSE(probed);
    EXPECT_EQ(probed.error().display(),
              "ffprobe not found. Install it (apt install ffmpeg) or set KR_FFPROBE=/path/to/ffprobe");
  }
}

TEST(MediaError, DisplayTexts) {
  EXPECT_EQ(MediaError::ffmpeg_not_found().display(),
            "ffmpeg not found. Install it (apt install ffmpeg) or set KR_FFMPEG=/path/to/ffmpeg");
  EXPECT_EQ(MediaError::ffmpeg_failed("exit code: 1", "bad input").display(),
            "ffmpeg failed (exit code: 1): bad input");
  EXPECT_EQ(MediaError::ffmpeg_failed("exit code: 1", " spaced \n").display(),
            "ffmpeg failed (exit code: 1):  spaced \n");
  EXPECT_EQ(MediaError::io_error(std::make_error_code(std::errc::broken_pipe)).display(), "I/O: Broken pipe");
  EXPECT_EQ(MediaError::probe("truncated frame from ffmpeg").display(), "probe: truncated frame from ffmpeg");
}

TEST(EncoderList, ListingNamesAnEncoderByItsSecondWord) {
  const std::string listing =
      "Encoders:\n"
      " V..... = Video\n"
      " ------\n"
      " V....D libx264              libx264 H.264 / AVC (codec h264)\r\n"
      "  V....D\t \u3000h264_vaapi   H.264/AVC (VAAPI) (codec h264)\n"
      " A....D aac                  AAC (Advanced Audio Coding) mentions-only\n"
      "onlyword\n"
      "firstword-only second";
  struct Case {
    const char* name;
    bool listed;
  };
  for (const Case& c : {Case{"libx264", true}, Case{"h264_vaapi", true}, Case{"aac", true},
                        Case{"LIBX264", false}, Case{"mentions-only", false}, Case{"V....D", false},
                        Case{"onlyword", false}, Case{"firstword-only", false}, Case{"second", true},
                        Case{"Video", false}, Case{"=", true}, Case{"", false}}) {
    EXPECT_EQ(listing_names(listing, c.name), c.listed) << c.name;
  }
}

// Lines of a log file: one a tool run.
int line_count(const fs::path& log) {
  std::ifstream in(log);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

TEST(FfmpegCapabilities, EachAnswerCostsOneRunPerProcess) {
  TempFolder dir;
  const fs::path log = dir / "runs.log";
  const fs::path script = write_script(dir / "ffmpeg", "echo \"$*\" >> '" + log.string() +
                                                           "'\nexec /usr/bin/ffmpeg \"$@\"\n");
  FfmpegCapabilities checks([&]() -> Result<platform::Command, MediaError> { return ffmpeg_command_for(script); });

  EXPECT_TRUE(checks.encoder_works("libx264", "yuv420p"));
  EXPECT_EQ(line_count(log), 2);  // the listing and one test encode
  EXPECT_TRUE(checks.encoder_works("libx264", "yuv420p"));
  EXPECT_TRUE(checks.lists(FfmpegListing::Encoders, "libx264"));
  EXPECT_EQ(line_count(log), 2);
  EXPECT_FALSE(checks.encoder_works("libx264", "no-such-format"));
  EXPECT_EQ(line_count(log), 3);  // another pixel format is another test
  EXPECT_FALSE(checks.encoder_works("libx264", "no-such-format"));
  EXPECT_FALSE(checks.encoder_works("no_such_encoder", "yuv420p"));
  EXPECT_EQ(line_count(log), 3);  // a false answer is kept; an unlisted encoder is never tried

  FfmpegCapabilities missing([]() -> Result<platform::Command, MediaError> {
    return fail(MediaError::ffmpeg_not_found());
  });
  EXPECT_FALSE(missing.encoder_works("libx264", "yuv420p"));
  EXPECT_EQ(missing.listing(FfmpegListing::Encoders), "");
  EXPECT_FALSE(missing.lists(FfmpegListing::Filters, "scale"));
}

// An ffmpeg that prints fixture listings: each listing is read by its second
// words, and asked for once, also by concurrent first askers.
TEST(FfmpegCapabilities, ListingsOnFixtureText) {
  TempFolder dir;
  const fs::path log = dir / "runs.log";
  std::ofstream(dir / "listing-filters.txt", std::ios::binary)
      << " ... ddagrab\n TSC ddagrab2  V->V  longer name\n T.. xddagrab V->V\r\n";
  std::ofstream(dir / "listing-devices.txt", std::ios::binary)
      << "Devices:\n D. = Demuxing\n --\n D  x11grab         X11 screen capture\n  E\tgdigrab\n";
  std::ofstream(dir / "listing-encoders.txt", std::ios::binary)
      << "Encoders:\n V....D libx264rgb  libx264 RGB\n V....D h264_nvenc\u2003NVIDIA\n libx264\n";
  const fs::path script = write_script(
      dir / "ffmpeg", "for a in \"$@\"; do case \"$a\" in -encoders|-filters|-devices) echo \"$a\" >> '" +
                          log.string() + "'; cat '" + dir.path().string() + "/listing'\"$a\".txt;; esac; done\n");
  FfmpegCapabilities listings([&]() -> Result<platform::Command, MediaError> { return ffmpeg_command_for(script); });
  struct Case {
    FfmpegListing listing;
    const char* name;
    bool listed;
  };
  const Case cases[] = {
      {FfmpegListing::Filters, "ddagrab", true},    // second word
      {FfmpegListing::Filters, "ddagrab2", true},
      {FfmpegListing::Filters, "xddagrab", true},   // a carriage return ends no word of its own
      {FfmpegListing::Filters, "TSC", false},       // a first word
      {FfmpegListing::Filters, "V->V", false},      // a third word
      {FfmpegListing::Devices, "x11grab", true},
      {FfmpegListing::Devices, "gdigrab", true},    // tabs are white space
      {FfmpegListing::Devices, "X11grab", false},   // case matters
      {FfmpegListing::Encoders, "libx264", false},  // only a longer name has it as second word
      {FfmpegListing::Encoders, "libx264rgb", true},
      {FfmpegListing::Encoders, "h264_nvenc", true},  // Unicode white space separates words
      {FfmpegListing::Encoders, "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(listings.lists(c.listing, c.name), c.listed) << c.name;
  EXPECT_EQ(line_count(log), 3);

  listings.forget();
  fs::remove(log);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] { (void)listings.lists(FfmpegListing::Devices, "x11grab"); });
  for (auto& t : threads) t.join();
  EXPECT_TRUE(listings.lists(FfmpegListing::Devices, "x11grab"));
  std::ifstream runs(log);
  std::string flags((std::istreambuf_iterator<char>(runs)), std::istreambuf_iterator<char>());
  EXPECT_EQ(flags, "-devices\n");
}

TEST(FfmpegCapabilities, InstalledFfmpeg) {
  ScopedEnv no_override("KR_FFMPEG", std::nullopt);
  EXPECT_TRUE(encoder_listed("libx264"));
  EXPECT_TRUE(encoder_works("libx264", "yuv420p"));
  EXPECT_TRUE(ffmpeg_lists(FfmpegListing::Devices, "x11grab"));
  EXPECT_FALSE(ffmpeg_lists(FfmpegListing::Devices, "gdigrab"));
  EXPECT_TRUE(ffmpeg_lists(FfmpegListing::Encoders, "aac"));
  EXPECT_FALSE(ffmpeg_lists(FfmpegListing::Encoders, "libx26"));
  EXPECT_TRUE(ffmpeg_lists(FfmpegListing::Filters, "scale"));
  EXPECT_FALSE(ffmpeg_lists(FfmpegListing::Filters, "ddagrab"));
  EXPECT_NE(process_ffmpeg_capabilities().listing(FfmpegListing::Encoders).find("libx264"), std::string::npos);
}

TEST(MediaInputPath, RefusesWhatIsNotARegularFile) {
  TempFolder dir;
  std::ofstream(dir / "clip.mp4") << "x";
  ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
  EXPECT_EQ(media_input_path(dir / "clip.mp4").value(), dir / "clip.mp4");
  EXPECT_EQ(media_input_path(dir / "missing.mp4").value(), dir / "missing.mp4");
  EXPECT_EQ(media_input_path(dir / "pipe.mp4").error().display(),
            "probe: " + (dir / "pipe.mp4").string() + " is not a regular file");
  EXPECT_FALSE(media_input_path(dir.path()));
  EXPECT_FALSE(media_input_path("/dev/zero"));
  // Relative names become absolute, so no name can pass as an option or a protocol.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_EQ(media_input_path("http:evil.mp4").value(), dir / "http:evil.mp4");
  EXPECT_EQ(media_input_path("-version").value(), dir / "-version");
  fs::current_path(cwd);
}

}  // namespace
}  // namespace kr::media
