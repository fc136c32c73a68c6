#include "core/jobs.hpp"

#include <algorithm>
#include <pthread.h>
#include <system_error>

#include "core/utf8.hpp"

namespace kr::core {
namespace {
thread_local std::string t_thread_name;
}

double Progress::fraction() const {
  const auto t = total();
  if (t == 0) return 0.0;
  return std::clamp(static_cast<double>(done()) / static_cast<double>(t), 0.0, 1.0);
}

const std::string& current_thread_name() { return t_thread_name; }

void set_current_thread_name(std::string name) {
  const std::string os_name(utf8_prefix(name, 15));
  pthread_setname_np(pthread_self(), os_name.c_str());
  t_thread_name = std::move(name);
}

std::thread spawn_named(std::string name, std::function<void()> body) {
  return std::thread([name = std::move(name), body = std::move(body)]() mutable {
    set_current_thread_name(std::move(name));
    body();
  });
}

bool spawn_detached(std::string name, std::function<void()> body) {
  try {
    spawn_named(std::move(name), std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace kr::core
