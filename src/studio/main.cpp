// The program's start: the process-wide services every later step relies on,
// then the main window's run.

#include <chrono>
#include <cstdio>
#include <span>

#include "core/log.hpp"
#include "net/backend_settings.hpp"
#include "platform/paths.hpp"
#include "recording/recording_config.hpp"
#include "app/host/app_icon.hpp"
#include "app/services/background_work.hpp"
#include "studio/host/run.hpp"

int main(int argc, char** argv) {
  using namespace kr;
  // Without HOME (a service, an emptied environment) the user's home from the
  // passwd database stands in, before any thread reads the environment: the
  // recordings to recover and the projects stay where they always are.
  platform::fill_home_from_passwd();
  // Recorder log times count from the start of the process.
  recording::mark_process_start();
  // Only errors are logged unless KR_LOG asks for more.
  if (!core::init_logging(spdlog::level::err)) {
    std::fprintf(stderr, "Unable to install global subscriber\n");
    return 1;
  }
  // The backend's address and key, read once: a refused setting is logged
  // here, and every feature that needs the backend says why it is missing.
  net::load_program_backend_settings(platform::user_folders().config);
  auto icon = app::decode_app_icon();
  if (!icon) {
    std::fprintf(stderr, "%s\n", icon.error().text().c_str());
    return 1;
  }
  studio::RunOptions options;
  options.icon = &*icon;
  const int status =
      studio::run_kestrova(std::span<const char* const>(argv, static_cast<std::size_t>(argc)), options);
  // A project's preview image may still be rendering (one starts after every
  // save), or its sound decoding; let them finish rather than end the process
  // under them.
  app::wait_for_background_work(std::chrono::seconds(10));
  return status;
}
