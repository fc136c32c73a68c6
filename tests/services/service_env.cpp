// Linked into every test binary. When CTest runs a live test it names the
// environment file of the test services in KR_TEST_SERVICES_ENV: the first
// set's file, the further sets' beside it as <file>.1, <file>.2 and so on
// (tests/services/services.sh). Before any test starts, this claims a set
// that no other live test is using, for the life of the process (a lock on
// <file>.lock, <file>.1.lock, ...; waiting while every set is taken), and
// puts that set's variables (DISPLAY, KR_TEST_WM_DISPLAY, PULSE_SERVER,
// KR_TEST_PULSE_PIPE) into the process environment, so the code under test
// and every child it starts see them. KR_TEST_SERVICES_ENV then names the
// claimed set's file, and KR_TEST_SERVICES=1, which
// platform/testing/services.hpp checks.
//
// When CTest hands out the sets as resources (scripts/test passes the
// resource file that CMake writes, so at most one live test per set starts),
// the set it names is tried first.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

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

bool load_test_services_environment() {
  const char* named = std::getenv("KR_TEST_SERVICES_ENV");
  if (named == nullptr || *named == '\0') return false;
  const std::string file = claim_set(named);
  if (file.empty()) return false;
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  bool any = false;
  while (std::getline(in, line)) {
    const std::size_t equals = line.find('=');
    if (equals == 0 || equals == std::string::npos) continue;
    ::setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
    any = true;
  }
  if (any) {
    ::setenv("KR_TEST_SERVICES_ENV", file.c_str(), 1);
    ::setenv("KR_TEST_SERVICES", "1", 1);
  }
  return any;
}

[[maybe_unused]] const bool loaded = load_test_services_environment();

}  // namespace
