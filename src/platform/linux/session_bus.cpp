#include "platform/linux/session_bus.hpp"

#include <sys/stat.h>

#include <cstdlib>

namespace kr::platform::bus {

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

bool append_string(DBusMessageIter* iter, const std::string& text) {
  const char* data = text.c_str();
  return dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &data);
}

bool append_object_path(DBusMessageIter* iter, const std::string& path) {
  const char* data = path.c_str();
  return dbus_message_iter_append_basic(iter, DBUS_TYPE_OBJECT_PATH, &data);
}

bool append_uint32(DBusMessageIter* iter, std::uint32_t value) {
  return dbus_message_iter_append_basic(iter, DBUS_TYPE_UINT32, &value);
}

bool append_int32(DBusMessageIter* iter, std::int32_t value) {
  return dbus_message_iter_append_basic(iter, DBUS_TYPE_INT32, &value);
}

bool append_bool(DBusMessageIter* iter, bool value) {
  dbus_bool_t flag = value ? TRUE : FALSE;
  return dbus_message_iter_append_basic(iter, DBUS_TYPE_BOOLEAN, &flag);
}

}  // namespace kr::platform::bus
