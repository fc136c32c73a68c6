#include "platform/linux/session_bus.hpp"

#include <sys/stat.h>

#include <cstdlib>

namespace kr::platform::linux_bus {

std::optional<std::string> session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return std::nullopt;
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  std::unique_ptr<char, decltype(&dbus_free)> escaped(dbus_address_escape_value(socket.c_str()), &dbus_free);
  if (!escaped) return std::nullopt;
  return "unix:path=" + std::string(escaped.get());
}

}  // namespace kr::platform::linux_bus
