// Packages that reach a user from elsewhere: links into and out of the
// package, named pipes, a sparse 2 GiB file, values nested too deep or
// holding invalid UTF-8. Each case is opened, imported and saved; every step
// ends within ten seconds with a clear outcome, and nothing outside the
// package is opened, read or changed (a bait folder beside it is watched
// with inotify).
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/file_text.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/utf8.hpp"
#include "project/package/import.hpp"
#include "project/package/package_files.hpp"
#include "project/package/save_package.hpp"
#include "project/recording/input_events.hpp"

namespace kr::project {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(KR_SOURCE_DIR) / "tests/fixtures/project/Demo.kestrova";
const fs::path kRecording = fs::path(KR_SOURCE_DIR) / "tests/fixtures/recording/two-recorders";

// A folder of files that a hostile package points at, watched for every
// kind of access (opening and listing included) of it and its sub-folders.
class BaitFolder {
 public:
  explicit BaitFolder(fs::path path) : path_(std::move(path)) {
    test::write_text(path_ / "secret.txt", "-----BEGIN PRIVATE KEY-----\n");
    test::write_text(path_ / "meta.json", test::read_text(kFixture / "meta.json"));
    test::write_text(path_ / "notes.json", "{\"json\": \"outside\"}");
    test::write_text(path_ / "project.json", test::read_text(kFixture / "project.json"));
    fs::copy(kRecording, path_ / "recording", fs::copy_options::recursive);
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const fs::path& folder : {path_, path_ / "recording"})
      ::inotify_add_watch(fd_, folder.c_str(), IN_ALL_EVENTS);
  }
  ~BaitFolder() { ::close(fd_); }
  BaitFolder(const BaitFolder&) = delete;
  BaitFolder& operator=(const BaitFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

  // The names of what was touched since the last call ("." for a watched
  // folder itself).
  std::vector<std::string> touched() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[16384];
    while (true) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        names.push_back(event->len ? std::string(event->name) : ".");
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

// What a case expects of each step: success, or an error whose display
// holds the text.
struct Outcome {
  const char* error = nullptr;
};

struct HostileCase {
  const char* name;
  std::function<void(const fs::path& package, const BaitFolder& bait)> make;
  Outcome open;
  Outcome import;
  Outcome save;
  // What the import leaves out, relative to the package.
  std::vector<std::string> skipped = {};
  // Checks of the opened package, and changes made to it in memory before
  // it is saved.
  std::function<void(PackageFiles&)> opened = nullptr;
  // Checks of the package folder after the save.
  std::function<void(const fs::path& package)> saved = nullptr;
};

void make_fifo(const fs::path& path) {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

void make_sparse(const fs::path& path, std::uintmax_t size) {
  test::write_text(path, "");
  fs::resize_file(path, size);
}

void replace_by_link(const fs::path& path, const fs::path& target) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
  fs::create_symlink(target, path);
}

// Named pipes below `folder`, not through links.
std::vector<fs::path> fifos_below(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->symlink_status(error).type() == fs::file_type::fifo) found.push_back(it->path());
  }
  return found;
}

// Runs `step` and fails the test when it takes more than ten seconds; a step
// stuck on a named pipe is then released by opening the pipes of `folder`.
template <class Step>
auto within_ten_seconds(const char* what, const fs::path& folder, Step step) {
  const auto began = std::chrono::steady_clock::now();
  auto running = std::async(std::launch::async, step);
  if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << what << " took more than ten seconds";
    while (running.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      for (const fs::path& fifo : fifos_below(folder)) {
        for (int mode : {O_RDONLY, O_WRONLY}) {
          const int fd = ::open(fifo.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
          if (fd >= 0) ::close(fd);
        }
      }
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10)) << what;
  return running.get();
}

template <class T>
void expect_outcome(const Result<T, core::ProjectError>& result, const Outcome& expected, const char* step) {
  if (!expected.error) {
    EXPECT_TRUE(result) << step << ": " << result.error().display();
  } else if (result) {
    ADD_FAILURE() << step << " succeeded; expected an error with \"" << expected.error << "\"";
  } else {
    EXPECT_NE(result.error().display().find(expected.error), std::string::npos)
        << step << ": " << result.error().display();
  }
}

// Every entry below `folder` by relative path: its type, a link's target,
// a small regular file's bytes. Nothing is opened but small regular files.
std::map<std::string, std::string> listing(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = fs::relative(it->path(), folder).generic_string();
    const auto status = it->symlink_status(error);
    if (status.type() == fs::file_type::symlink) {
      entries[name] = "link to " + fs::read_symlink(it->path(), error).string();
    } else if (status.type() == fs::file_type::regular) {
      const auto size = it->file_size(error);
      entries[name] = size < (1 << 20) ? test::read_text(it->path()) : "size " + std::to_string(size);
    } else {
      entries[name] = "type " + std::to_string(static_cast<int>(status.type()));
    }
  }
  return entries;
}

fs::file_type type_of(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type();
}

std::string nested_arrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::vector<HostileCase> hostile_cases() {
  const auto regular = [](std::initializer_list<const char*> names) {
    std::vector<std::string> list(names.begin(), names.end());
    return [list](const fs::path& package) {
      for (const std::string& name : list) EXPECT_EQ(type_of(package / name), fs::file_type::regular) << name;
    };
  };
  return {
      {"the data folder links outside",
       [](const fs::path& p, const BaitFolder& bait) { replace_by_link(p / "data", bait.path()); },
       {}, {}, {"I/O error at "}, {"data"},
       [](PackageFiles& package) {
         // The entries of project.json, none from the bait.
         const Json* notes = package.project.data.find_value("notes.json");
         ASSERT_TRUE(notes);
         EXPECT_TRUE(notes->is_object());
       }},
      {"temporary names link outside",
       [](const fs::path& p, const BaitFolder& bait) {
         for (const char* name : {"project.tmp", "project.json.tmp", "meta.tmp", "recording-markers.tmp",
                                  "data/notes.tmp", "data/last-playback-position-source-time-ms.tmp"})
           fs::create_symlink(bait / "secret.txt", p / name);
       },
       {}, {}, {},
       {"data/last-playback-position-source-time-ms.tmp", "data/notes.tmp", "meta.tmp", "project.json.tmp",
        "project.tmp", "recording-markers.tmp"},
       nullptr,
       [regular](const fs::path& p) {
         regular({"project.json", "project.json.bak", "meta.json", "recording-markers.json", "data/notes.json"})(p);
         // The leftovers are gone, the files they led to stay.
         for (const char* name : {"project.tmp", "project.json.tmp", "meta.tmp", "data/notes.tmp"})
           EXPECT_EQ(type_of(p / name), fs::file_type::not_found) << name;
       }},
      {"package files link outside",
       [](const fs::path& p, const BaitFolder& bait) {
         replace_by_link(p / "meta.json", bait / "meta.json");
         replace_by_link(p / "recording-markers.json", bait / "notes.json");
         replace_by_link(p / "data/notes.json", bait / "notes.json");
         fs::create_symlink(bait / "notes.json", p / "data/outside.json");
       },
       {}, {}, {}, {"data/notes.json", "data/outside.json", "meta.json", "recording-markers.json"},
       [](PackageFiles& package) {
         EXPECT_TRUE(package.meta_unreadable);
         EXPECT_TRUE(package.markers_unreadable);
         EXPECT_FALSE(package.project.data.find_value("outside.json"));
         EXPECT_TRUE(package.project.data.find_value("notes.json")->is_object());
       },
       [](const fs::path& p) {
         // Left as they are: not read, not written through.
         EXPECT_EQ(type_of(p / "meta.json"), fs::file_type::symlink);
         EXPECT_EQ(type_of(p / "data/outside.json"), fs::file_type::symlink);
         EXPECT_EQ(type_of(p / "data/notes.json"), fs::file_type::regular);
       }},
      {"project.json links outside",
       [](const fs::path& p, const BaitFolder& bait) { replace_by_link(p / "project.json", bait / "project.json"); },
       {"symbolic link"}, {"not a project package"}, {}},
      {"the recording folder links outside",
       [](const fs::path& p, const BaitFolder& bait) { fs::create_symlink(bait / "recording", p / "recording"); },
       {}, {}, {}, {"recording"},
       [](PackageFiles& package) { EXPECT_FALSE(package.recording); }},
      {"package files are named pipes",
       [](const fs::path& p, const BaitFolder&) {
         for (const char* name : {"meta.json", "recording-markers.json"}) {
           fs::remove(p / name);
           make_fifo(p / name);
         }
         make_fifo(p / "data/pipe.json");
         make_fifo(p / "project.tmp");
         make_fifo(p / "data/notes.tmp");
       },
       {}, {}, {}, {"data/notes.tmp", "data/pipe.json", "meta.json", "project.tmp", "recording-markers.json"},
       [](PackageFiles& package) {
         EXPECT_TRUE(package.meta_unreadable);
         EXPECT_TRUE(package.markers_unreadable);
         EXPECT_FALSE(package.project.data.find_value("pipe.json"));
       },
       [](const fs::path& p) {
         EXPECT_EQ(type_of(p / "data/pipe.json"), fs::file_type::fifo);
         EXPECT_EQ(type_of(p / "project.tmp"), fs::file_type::not_found);
       }},
      {"the recording's metadata is a named pipe",
       [](const fs::path& p, const BaitFolder&) {
         fs::copy(kRecording, p / "recording", fs::copy_options::recursive);
         fs::remove(p / "recording/metadata.json");
         make_fifo(p / "recording/metadata.json");
       },
       {"a named pipe, not a regular file"}, {}, {}, {"recording/metadata.json"}},
      {"an event file is a named pipe",
       [](const fs::path& p, const BaitFolder&) {
         fs::copy(kRecording, p / "recording", fs::copy_options::recursive);
         fs::remove(p / "recording/mousemoves-0.json");
         make_fifo(p / "recording/mousemoves-0.json");
       },
       {"a named pipe, not a regular file"}, {}, {}, {"recording/mousemoves-0.json"}},
      {"an event file links outside",
       [](const fs::path& p, const BaitFolder& bait) {
         fs::copy(kRecording, p / "recording", fs::copy_options::recursive);
         replace_by_link(p / "recording/mousemoves-0.json", bait / "recording/mousemoves-0.json");
       },
       {"symbolic link"}, {}, {}, {"recording/mousemoves-0.json"}},
      {"project.json is a sparse 2 GiB file",
       [](const fs::path& p, const BaitFolder&) { make_sparse(p / "project.json", std::uintmax_t{2} << 30); },
       {"the file holds 2147483648 bytes (2.0 GiB), more than the limit of 256 MiB"}, {}, {}},
      {"meta.json is a sparse 2 GiB file",
       [](const fs::path& p, const BaitFolder&) { make_sparse(p / "meta.json", std::uintmax_t{2} << 30); },
       {}, {}, {}, {},
       [](PackageFiles& package) { EXPECT_TRUE(package.meta_unreadable); },
       [](const fs::path& p) { EXPECT_EQ(fs::file_size(p / "meta.json"), std::uintmax_t{2} << 30); }},
      {"a data entry is a sparse 2 GiB file",
       [](const fs::path& p, const BaitFolder&) { make_sparse(p / "data/huge.json", std::uintmax_t{2} << 30); },
       {}, {}, {}, {},
       [](PackageFiles& package) { EXPECT_FALSE(package.project.data.find_value("huge.json")); },
       [](const fs::path& p) { EXPECT_EQ(fs::file_size(p / "data/huge.json"), std::uintmax_t{2} << 30); }},
      {"a data value nests as deep as a file may",
       // The envelope is the first level, so the value holds 126.
       [](const fs::path& p, const BaitFolder&) {
         test::write_text(p / "data/deep.json", "{\"json\": " + nested_arrays(126) + "}");
       },
       {}, {}, {"nests deeper than 127 levels"}, {},
       [](PackageFiles& package) { EXPECT_TRUE(package.project.data.find_value("deep.json")); }},
      {"a data file's name is not UTF-8",
       [](const fs::path& p, const BaitFolder&) { test::write_text(p / "data/b\xFF.json", "{\"json\": 1}"); },
       {}, {}, {}, {},
       [](PackageFiles& package) {
         for (const auto& [name, value] : package.project.data) EXPECT_TRUE(core::is_valid_utf8(name)) << name;
       },
       [](const fs::path& p) {
         EXPECT_EQ(test::read_text(p / "data/b\xFF.json"), "{\"json\": 1}");
         EXPECT_EQ(type_of(p / "data/b\xEF\xBF\xBD.json"), fs::file_type::not_found);
       }},
      {"a name in memory is not UTF-8",
       [](const fs::path&, const BaitFolder&) {},
       {}, {}, {"is not valid UTF-8"}, {},
       [](PackageFiles& package) { package.project.name = "cut \xE2\x82"; }},
  };
}

TEST(HostilePackage, OpensImportsAndSavesPromptlyTouchingNothingOutside) {
  // A reader that goes away must not end the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  for (const HostileCase& c : hostile_cases()) {
    SCOPED_TRACE(c.name);
    test::TempFolder temp;
    BaitFolder bait(temp / "bait");
    const fs::path package = temp / "Hostile.kestrova";
    fs::copy(kFixture, package, fs::copy_options::recursive);
    c.make(package, bait);
    if (::testing::Test::HasFatalFailure()) return;
    bait.touched();  // what making the case did

    auto opened = within_ten_seconds("opening", package, [&]() -> Result<PackageFiles, core::ProjectError> {
      KR_TRY_ASSIGN(PackageFiles files, read_package_files(package));
      if (files.recording) {
        for (const Recorder& recorder : files.recording->recorders)
          for (const RecorderSession& session : recorder.sessions)
            KR_TRY(load_input_events(package_recording_dir(files), session));
      }
      return files;
    });
    expect_outcome(opened, c.open, "opening");

    ImportProgress progress;
    auto imported = within_ten_seconds("importing", package,
                                       [&] { return import_package(package, temp / "Projects", progress); });
    expect_outcome(imported, c.import, "importing");
    if (imported) {
      std::vector<std::string> skipped = imported->skipped;
      std::sort(skipped.begin(), skipped.end());
      EXPECT_EQ(skipped, c.skipped);
    }

    if (opened) {
      if (c.opened) c.opened(*opened);
      const auto before = listing(package);
      auto saved = within_ten_seconds("saving", package, [&] { return save_package(*opened); });
      expect_outcome(saved, c.save, "saving");
      // A refused save writes nothing.
      if (!saved && saved.error().kind() == core::ProjectError::Kind::SuperJson) {
        EXPECT_EQ(listing(package), before);
      }
      if (saved && c.saved) c.saved(package);
    }
    EXPECT_EQ(bait.touched(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kr::project
