// Linked into every test binary. When CTest runs a live test it names the
// environment file of the test services in KR_TEST_SERVICES_ENV: the first
// set's file, the further sets' beside it as <file>.1, <file>.2 and so on
// (tests/services/services.sh). Before any test starts, this claims a set
// that no other live test is using, for the life of the process (a lock on
// <file>.lock, <file>.1.lock, ...; waiting while every set is taken), and
// puts that set's variables (DISPLAY, KR_TEST_WM_DISPLAY, PULSE_SERVER, a refusing
// DBUS_SESSION_BUS_ADDRESS, KR_TEST_PULSE_PIPE) into the process environment, so the code under test
// and every child it starts see them. KR_TEST_SERVICES_ENV then names the
// claimed set's file, and KR_TEST_SERVICES=1, which
// platform/testing/services.hpp checks.
//
// Each test of the process starts with those variables again, so that a test
// that changed or removed one (the headless GPU's opening, a test's own
// sound server) leaves the services in reach of the tests after it.
//
// Every test binary, live or not, waits before it exits for the threads its
// tests left running on their own (core::spawn_detached), for as long as a
// live test waits for an event: the process's own exit waits only a few
// seconds, which a busy machine can exceed.
//
// When CTest hands out the sets as resources (scripts/test passes the
// resource file that CMake writes, so at most one live test per set starts),
// the set it names is tried first.
//
// A process started without XDG_RUNTIME_DIR gets a runtime folder of its own
// under the test temporary folder, removed when the process exits: a sound
// client without one makes a new /tmp/pulse-* folder for every HOME a test
// points elsewhere (and links it from the test's own folder, which goes
// while that one stays), and the code under test and its children would
// leave one per test.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/detached_threads.hpp"
#include "core/testing/watched.hpp"

namespace {

std::string set_file(const std::string& first, int set) {
  return set == 0 ? first : first + "." + std::to_string(set);
}

bool file_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The set CTest allocated to this test ("id:2,slots:1"), or 0.
int allocated_set() {
  const char* value = std::getenv("CTEST_RESOURCE_GROUP_0_KR_TEST_SERVICES");
  if (value == nullptr) return 0;
  const std::string text = value;
  if (!text.starts_with("id:")) return 0;
  return std::atoi(text.c_str() + 3);
}

// Locks a free set's lock file and keeps it open (closed on exec, so the
// children a test starts never hold it); the set's environment file, or
// empty when there is none.
std::string claim_set(const std::string& first) {
  int sets = 0;
  while (file_exists(set_file(first, sets))) ++sets;
  if (sets == 0) return {};
  const int preferred = allocated_set() < sets ? allocated_set() : 0;
  bool told = false;
  for (;;) {
    for (int i = 0; i < sets; ++i) {
      const std::string file = set_file(first, (preferred + i) % sets);
      const int fd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) continue;
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return file;  // held until the process ends
      ::close(fd);
    }
    if (!told) {
      std::fprintf(stderr, "test services: all %d sets are in use; waiting for one\n", sets);
      told = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The claimed set's variables, as the process got them.
std::vector<std::pair<std::string, std::string>>& claimed_variables() {
  static std::vector<std::pair<std::string, std::string>> variables;
  return variables;
}

// Sets only what differs: threads a test left running may read the
// environment, and an unchanged one is never written under them.
void apply_claimed_variables() {
  for (const auto& [name, value] : claimed_variables()) {
    const char* now = std::getenv(name.c_str());
    if (now == nullptr || value != now) ::setenv(name.c_str(), value.c_str(), 1);
  }
}

// Puts the claimed set's variables back before each test.
class ServicesForEveryTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { apply_claimed_variables(); }
};

bool load_test_services_environment() {
  const char* named = std::getenv("KR_TEST_SERVICES_ENV");
  if (named == nullptr || *named == '\0') return false;
  const std::string file = claim_set(named);
  if (file.empty()) return false;
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  auto& variables = claimed_variables();
  while (std::getline(in, line)) {
    const std::size_t equals = line.find('=');
    if (equals == 0 || equals == std::string::npos) continue;
    variables.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  if (variables.empty()) return false;
  variables.emplace_back("KR_TEST_SERVICES_ENV", file);
  variables.emplace_back("KR_TEST_SERVICES", "1");
  apply_claimed_variables();
  ::testing::UnitTest::GetInstance()->listeners().Append(new ServicesForEveryTest);
  return true;
}

[[maybe_unused]] const bool loaded = load_test_services_environment();

// The process's own runtime folder while it runs; removed at exit by the
// process that made it (not by a forked child that exits).
class OwnRuntimeFolder {
 public:
  OwnRuntimeFolder() {
    if (const char* given = std::getenv("XDG_RUNTIME_DIR"); given != nullptr && *given != '\0') return;
    std::string name = ::testing::TempDir() + "kr-runtime.XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return;
    path_ = name;
    owner_ = ::getpid();
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~OwnRuntimeFolder() {
    if (path_.empty() || ::getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  OwnRuntimeFolder(const OwnRuntimeFolder&) = delete;
  OwnRuntimeFolder& operator=(const OwnRuntimeFolder&) = delete;

 private:
  std::string path_;
  pid_t owner_ = 0;
};

const OwnRuntimeFolder own_runtime_folder;

class DetachedThreadsEnd : public ::testing::Environment {
  void TearDown() override {
    if (!kr::core::wait_for_detached_threads(kr::test::kEventWaitLimit)) {
      std::fprintf(stderr, "threads the tests started were still running when the test binary ended\n");
    }
  }
};

[[maybe_unused]] ::testing::Environment* const detached_threads_end =
    ::testing::AddGlobalTestEnvironment(new DetachedThreadsEnd);

}  // namespace
