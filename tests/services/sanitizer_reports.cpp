// Linked into every test binary; does something only in the sanitizer build
// (KR_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer).
//
// A finding ends the process that made it (halt_on_error, and nothing built
// to recover), so one in the test binary fails its test run. The program and
// the helpers a test starts are built with the sanitizers too, but their
// status is often not what a test looks at (a program ended with SIGTERM, a
// child killed at the end), so their findings are collected instead: before
// any test runs, this names a reports folder of the process's own in the
// sanitizers' options of the environment (log_path), which every child
// inherits, and each test that ends with a report in it fails with the
// report's text. A child that ends after the last test is caught when the
// binary ends.
//
// The options every process of the build gets unless the environment says
// otherwise come from the functions the sanitizers call at start-up.

#if defined(KR_SANITIZE)

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Leaks are not looked for: the graphics driver, the font and sound
// libraries keep what they allocate until the process ends, and a test
// binary that ends with threads a test left running has no clean end to
// measure against. An allocation too large fails as it does without the
// sanitizer (std::bad_alloc), which the readers of hostile files meet.
extern "C" const char* __asan_default_options() {
  return "halt_on_error=1:detect_leaks=0:allocator_may_return_null=1";
}
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

namespace fs = std::filesystem;

// The folder of the reports of this process's children, or empty.
fs::path& reports_folder() {
  static fs::path folder;
  return folder;
}

// Appends the reports folder to one sanitizer's options in the
// environment, keeping what the variable held (or the build's defaults).
void name_reports_folder(const char* variable, const char* defaults, const fs::path& folder) {
  const char* given = std::getenv(variable);
  std::string options = given != nullptr && *given != '\0' ? given : defaults;
  options.append(":log_path=").append((folder / "report").string());
  ::setenv(variable, options.c_str(), 1);
}

// The text of every report in the folder, each removed once read.
std::vector<std::string> take_reports() {
  std::vector<std::string> reports;
  std::error_code error;
  const fs::path& folder = reports_folder();
  if (folder.empty()) return reports;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    reports.push_back(file.filename().string() + ":\n" + text.str());
    fs::remove(file, error);
  }
  return reports;
}

void fail_on_reports(const char* when) {
  for (const std::string& report : take_reports())
    ADD_FAILURE() << "a child process's sanitizer reported a fault " << when << " (" << report << ")";
}

class ReportsOfEveryTest : public ::testing::EmptyTestEventListener {
  // Called before the result printer's OnTestEnd, so the test shows as failed.
  void OnTestEnd(const ::testing::TestInfo&) override { fail_on_reports("during this test"); }
};

class ReportsAtTheEnd : public ::testing::Environment {
  void TearDown() override { fail_on_reports("after the last test"); }
};

// Removes the folder when the process that made it exits. A test binary
// that a test runs again as its child (a helper role) makes none: its
// findings go to the folder of the test that started it, which its
// options already name (KR_SANITIZER_REPORTS tells it so).
class ReportsFolder {
 public:
  ReportsFolder() {
    std::error_code error;
    if (const char* parents = std::getenv("KR_SANITIZER_REPORTS");
        parents != nullptr && fs::is_directory(parents, error))
      return;
    std::string name = ::testing::TempDir() + "kr-sanitizer-reports.XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return;
    reports_folder() = name;
    owner_ = ::getpid();
    ::setenv("KR_SANITIZER_REPORTS", name.c_str(), 1);
    name_reports_folder("ASAN_OPTIONS", __asan_default_options(), name);
    name_reports_folder("UBSAN_OPTIONS", __ubsan_default_options(), name);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReportsOfEveryTest);
    ::testing::AddGlobalTestEnvironment(new ReportsAtTheEnd);
  }
  ~ReportsFolder() {
    if (reports_folder().empty() || ::getpid() != owner_) return;
    const std::vector<std::string> late = take_reports();
    for (const std::string& report : late) std::fprintf(stderr, "a child process's sanitizer reported a fault: %s\n", report.c_str());
    std::error_code ignored;
    fs::remove_all(reports_folder(), ignored);
    if (!late.empty()) ::_exit(1);
  }
  ReportsFolder(const ReportsFolder&) = delete;
  ReportsFolder& operator=(const ReportsFolder&) = delete;

 private:
  pid_t owner_ = 0;
};

const ReportsFolder reports_folder_of_this_process;

}  // namespace

#endif
