// Linked into every test binary. When CTest runs a live test it names the
// environment file of the test services in KR_TEST_SERVICES_ENV; this puts
// the file's variables (DISPLAY, KR_TEST_WM_DISPLAY, PULSE_SERVER,
// KR_TEST_PULSE_PIPE) into the process environment before any test starts,
// so the code under test and every child it starts see the test services.
// It then sets KR_TEST_SERVICES=1, which platform/testing/services.hpp checks.

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool load_test_services_environment() {
  const char* file = std::getenv("KR_TEST_SERVICES_ENV");
  if (file == nullptr || *file == '\0') return false;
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
  if (any) ::setenv("KR_TEST_SERVICES", "1", 1);
  return any;
}

[[maybe_unused]] const bool loaded = load_test_services_environment();

}  // namespace
