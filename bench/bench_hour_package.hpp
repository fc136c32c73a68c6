#pragma once
// The one-hour package (tests/fixtures/one_hour_package.hpp) written afresh
// under the temporary folder `folder_name` and opened in an editor as the app
// tests open one, for the benchmarks that edit it. Aborts when it cannot be
// made or opened: nothing could be measured then.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "bench_gpu.hpp"
#include "fixtures/one_hour_package.hpp"
#include "session/edit_session.hpp"
#include "app/testing/quiet_editor.hpp"

namespace kr::bench {

inline app::EditorStatePtr open_hour_package_editor(const char* folder_name) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / folder_name;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  auto package = test::one_hour_package(folder / "Hour.kestrova");
  if (!package) {
    std::fprintf(stderr, "%s\n", package.error().text().c_str());
    std::abort();
  }
  auto session = session::open_package(*package, bench_gpu());
  if (!session) std::abort();
  return app::testing::open_quiet_editor(std::move(*session));
}

}  // namespace kr::bench
